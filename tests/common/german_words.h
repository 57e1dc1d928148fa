#pragma once
// What in a text that should be English is still German: the letters only German has, German
// words of this program's texts, and the German spelling of notes. Shared by the language tests.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "maker_config.h"

namespace zan::test {

// Words of the program's German texts that English never uses, matched as whole words with
// their letter case.
inline const QStringList &GermanWords() {
  static const QStringList words = {
      // prose
      "und", "oder", "der", "die", "das", "dem", "den", "ist", "sind", "nicht", "mit", "auf", "bei",
      "zu", "von", "wird", "werden", "Sie", "kann", "können", "alle", "immer", "bis", "wenn",
      "bitte", "usw", "bzw", "Nr", "Anmerkung", "Ansicht", "Berechnung", "Achtung", "Falls",
      "Weitere", "erhalten", "Dieses", "Programm", "darf", "kostenlos", "benutzt", "Alle", "Rechte",
      "vorbehalten", "Autor", "Anwender", "Haftung", "Garantie", "Bedingungen", "Ich", "akzeptiere",
      "Abbrechen", "Einstellungen", "Datei", "Grund", "Fehler", "Verzeichnis", "Datenträger",
      "Zugriff", "Liste", "Instrumente", "Hilfe", "Über", "Beenden", "Minimieren", "Schließen",
      // music and the piano
      "Quintenzirkel", "Dur", "Moll", "Akkord", "Grundton", "Terz", "Quint", "Quinte", "Septime",
      "Sexte", "Tonleiter", "Ton", "Töne", "Taste", "Tasten", "Tastatur", "Oktave", "Oktaven",
      "Lautstärke", "Kanal", "Midikanal", "Notennamen", "anzeigen", "gedrückt", "Markierung",
      "Schieberegler", "Zahlenblock", "Schlagzeug", "Eingang", "Ausgang", "Keiner", "Eingebauter",
      "Hardware-Quellen", "Verminderter", "verminderter", "übermäßiger", "Übermäßiger", "Vorhalt",
      "Umkehrung", "Stufe", "Tonart", "Tonarten",
      // German note names; "As" and "H" only where notes stand, see GermanNoteName
      "Cis", "Dis", "Fis", "Gis", "Ais", "Des", "Ges", "Es", "Eis", "His", "Ces", "Fes"};
  return words;
}

// The texts that are the same in every language: the maker's settings (names of people and
// places) and the captions of the language menu, which every reader must find.
inline QString WithoutFixedTexts(QString text) {
  for (const char *fixed : {AuthorName, AuthorStreet, AuthorCity, "Sprache / Language", "Deutsch"})
    text.remove(QString::fromUtf8(fixed));
  return text;
}

// The German that `text` still holds: each letter ä ö ü ß (either case) and each German word
// found, in order; empty for a text that is all English.
inline QStringList GermanIn(const QString &text) {
  const QString checked = WithoutFixedTexts(text);
  QStringList found;
  static const QRegularExpression letters(QStringLiteral("[äöüÄÖÜß]"));
  for (auto it = letters.globalMatch(checked); it.hasNext();) found << it.next().captured();
  static const QRegularExpression word(QStringLiteral("[\\w\\-]+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  for (auto it = word.globalMatch(checked); it.hasNext();) {
    const QString w = it.next().captured();
    if (GermanWords().contains(w)) found << w;
    // A hyphenated word is checked in its parts too ("Garantie-").
    else if (w.contains(u'-'))
      for (const QString &part : w.split(u'-', Qt::SkipEmptyParts))
        if (GermanWords().contains(part)) found << part;
  }
  return found;
}

// Whether `name` is spelled as German names notes (H, B for B flat, -is and -es endings) and
// not as English does (B, B♭, F♯, E♭): a check for texts that name notes or chords.
inline bool GermanNoteName(const QString &name) {
  static const QRegularExpression german(
      QStringLiteral("(^|[^A-Za-z])(H|h|[A-Ga-g](is|es)|[AEae]s)(?![a-z])"));
  return german.match(name).hasMatch();
}

}  // namespace zan::test
