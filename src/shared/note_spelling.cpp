#include "shared/note_spelling.h"

namespace zan {
namespace {

bool IsNoteLetter(QChar c) {
  const char16_t u = c.toLower().unicode();
  return u >= u'a' && u <= u'h';
}

// Sharps (positive) or flats (negative) of the ending after the letter, and its length.
struct Ending {
  int alter = 0;
  qsizetype length = 0;
};

Ending EndingAfter(QChar letter, QStringView rest) {
  const char16_t l = letter.toLower().unicode();
  if (rest.startsWith(u"isis")) return {2, 4};
  if (rest.startsWith(u"is")) return {1, 2};
  // "as" and "es" are A flat and E flat: the vowel is the letter's own.
  if (l == u'a' || l == u'e') {
    if (rest.startsWith(u"sus")) return {};  // "Asus4": A with a suspended fourth
    if (rest.startsWith(u"ses") || rest.startsWith(u"sas")) return {-2, 3};  // "Eses", "Asas"
    if (rest.startsWith(u"s")) return {-1, 1};
    return {};
  }
  if (rest.startsWith(u"eses")) return {-2, 4};
  if (rest.startsWith(u"es")) return {-1, 2};
  return {};
}

}  // namespace

qsizetype GermanNoteNameLength(QStringView name) {
  if (name.isEmpty() || !IsNoteLetter(name[0])) return 0;
  const qsizetype length = 1 + EndingAfter(name[0], name.mid(1)).length;
  // A note name is not the start of a longer word ("Ende", "Hilfe"): after it come digits,
  // signs, blanks or a chord symbol ("m", "maj7", "dim", "aug", "sus4", "add9").
  const QStringView rest = name.mid(length);
  if (rest.isEmpty() || rest[0] < u'a' || rest[0] > u'z') return length;
  for (const char16_t *symbol : {u"m", u"dim", u"aug", u"sus", u"add"})
    if (rest.startsWith(symbol)) return length;
  return 0;
}

QString EnglishNoteName(QStringView name) {
  const qsizetype length = GermanNoteNameLength(name);
  if (length == 0) return name.toString();
  const QChar letter = name[0];
  const bool lower = letter.isLower();
  Ending ending = EndingAfter(letter, name.mid(1, length - 1));
  QChar english = letter;
  // H is the English B; the German B is B flat, its endings lower it further.
  if (letter.toLower() == u'h') {
    english = lower ? u'b' : u'B';
  } else if (letter.toLower() == u'b') {
    ending.alter -= 1;
  }
  QString out(english);
  for (int i = 0; i < ending.alter; ++i) out += SharpSign;
  for (int i = 0; i < -ending.alter; ++i) out += FlatSign;
  out += name.mid(length);
  return out;
}

QString NoteNameIn(Language language, QStringView germanName) {
  return language == Language::English ? EnglishNoteName(germanName) : germanName.toString();
}

QString LocalNoteName(QStringView germanName) { return NoteNameIn(CurrentLanguage(), germanName); }

}  // namespace zan
