/*
 * Turns the user's menu choices into "Name=Value" text and back, and holds the one copy of them
 * that the run uses. OpenViewChoices remembers the path and replaces that copy with what the file
 * says; callers then change it through the reference from CurrentViewChoices, and SaveViewChoices
 * writes it whole to the remembered path. One table of German texts per enum serves both
 * directions and the menus, so file and menus share the same source strings, and only the menus
 * translate them.
 */
#include "shared/view_choices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "shared/file_replace.h"
#include "shared/paths.h"
#include "shared/settings.h"

namespace zan {
namespace {

// The German texts are the file's values in every language; the menus show them translated
// (context "ViewChoices").
constexpr std::array<const char *, ScaleKindCount> kScaleTexts = {
    QT_TRANSLATE_NOOP("ViewChoices", "Dur"),
    QT_TRANSLATE_NOOP("ViewChoices", "Natürliches Moll"),
    QT_TRANSLATE_NOOP("ViewChoices", "Harmonisches Moll"),
    QT_TRANSLATE_NOOP("ViewChoices", "Melodisches Moll"),
    QT_TRANSLATE_NOOP("ViewChoices", "Dorisch"),
    QT_TRANSLATE_NOOP("ViewChoices", "Phrygisch"),
    QT_TRANSLATE_NOOP("ViewChoices", "Lydisch"),
    QT_TRANSLATE_NOOP("ViewChoices", "Mixolydisch"),
    QT_TRANSLATE_NOOP("ViewChoices", "Lokrisch")};
// The position of a text is the numeric value of its enumerator, so the order here must follow the
// enum; swapping two entries would change the meaning of files already written.
constexpr std::array<const char *, ChordPlayModeCount> kChordTexts = {
    QT_TRANSLATE_NOOP("ViewChoices", "Dreiklang"), QT_TRANSLATE_NOOP("ViewChoices", "Vierklang"),
    QT_TRANSLATE_NOOP("ViewChoices", "Gebrochen")};
constexpr std::array<const char *, ScaleRowModeCount> kRowTexts = {
    QT_TRANSLATE_NOOP("ViewChoices", "Aufwärts"), QT_TRANSLATE_NOOP("ViewChoices", "Abwärts"),
    QT_TRANSLATE_NOOP("ViewChoices", "Auf und ab")};

// Translates at each call, so the result follows the language in force; without a translation Qt
// returns the German text.
QString Shown(const char *text) { return QCoreApplication::translate("ViewChoices", text); }

// The names of the lines.
constexpr char kScale[] = "Tonleiter";
constexpr char kMarks[] = "TonleiterAnzeigen";
constexpr char kNames[] = "Notennamen";
constexpr char kBlack[] = "SchwarzeTasten";
constexpr char kChord[] = "Akkord";
constexpr char kRow[] = "Tonleiterzeile";
constexpr char kMidiIn[] = "MidiEingang";
constexpr char kMidiOut[] = "MidiAusgang";

// Compares the value with each text and casts the matching index to the enum: "Dorisch" stands at
// index 4, which is ScaleKind::Dorian. Without a match `into` keeps its default.
template <typename E, std::size_t N>
void ReadChoice(const std::array<const char *, N> &texts, const QString &value, E &into) {
  for (std::size_t i = 0; i < N; ++i)
    if (value == QString::fromUtf8(texts[i])) into = static_cast<E>(i);
}

void ReadSwitch(const QString &value, bool &into) {
  if (value == QLatin1String("1")) into = true;
  if (value == QLatin1String("0")) into = false;
}

// The two fixed texts are tested first; other non-empty text is taken as a source name, whether or
// not such a port exists now. An empty value changes nothing.
void ReadMidiIn(const QString &value, MidiInChoice &into) {
  if (value == AllHardwareSourcesText)
    into = {};
  else if (value == NoSourceText)
    into = {MidiInChoice::Kind::None, {}};
  else if (!value.isEmpty())
    into = {MidiInChoice::Kind::Source, value};
}

void ReadMidiOut(const QString &value, QString &into) {
  if (value == BuiltInSynthText)
    into.clear();
  else if (!value.isEmpty())
    into = value;
}

// A name that would break its line or be read back as something else is not kept.
bool Keepable(const QString &name) {
  // The parser trims values, so a name with outer blanks would come back altered. An '=' inside
  // the name does no harm, because the parser splits at the first one only.
  return !name.isEmpty() && name == name.trimmed() && !name.contains(u'\n') &&
         !name.contains(u'\r') && name != AllHardwareSourcesText && name != NoSourceText &&
         name != BuiltInSynthText;
}

QString MidiInText(const MidiInChoice &c) {
  switch (c.kind) {
    case MidiInChoice::Kind::None:
      return NoSourceText;
    case MidiInChoice::Kind::Source:
      if (Keepable(c.source)) return c.source;
      break;
    case MidiInChoice::Kind::Hardware:
      break;
  }
  // Reached for Hardware and also for a source whose name cannot be kept, which therefore reads
  // back as all hardware sources.
  return AllHardwareSourcesText;
}

ViewChoices gChoices;
QString gPath;  // empty until OpenViewChoices

}  // namespace

QString ScaleKindText(ScaleKind kind) {
  return QString::fromUtf8(kScaleTexts[static_cast<std::size_t>(kind)]);
}
QString ChordPlayModeText(ChordPlayMode mode) {
  return QString::fromUtf8(kChordTexts[static_cast<std::size_t>(mode)]);
}
QString ScaleRowModeText(ScaleRowMode mode) {
  return QString::fromUtf8(kRowTexts[static_cast<std::size_t>(mode)]);
}

QString ScaleKindMenuText(ScaleKind kind) {
  return Shown(kScaleTexts[static_cast<std::size_t>(kind)]);
}
QString ChordPlayModeMenuText(ChordPlayMode mode) {
  return Shown(kChordTexts[static_cast<std::size_t>(mode)]);
}
QString ScaleRowModeMenuText(ScaleRowMode mode) {
  return Shown(kRowTexts[static_cast<std::size_t>(mode)]);
}
QString CadenceMenuLabel() { return Shown(CadenceMenuText); }

// Starts from the defaults and lets each recognised line overwrite its field, so of two valid
// lines with the same name the later one wins.
ViewChoices ParseViewChoices(QByteArrayView text) {
  ViewChoices c;
  // Text that is not UTF-8 becomes replacement characters, which match no value.
  const QStringList lines = QString::fromUtf8(text).split(u'\n');
  for (QString line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
    const qsizetype eq = line.indexOf(u'=');
    // Skips lines without '=' (-1), among them the header, and lines with an empty name (0).
    if (eq <= 0) continue;
    const QString name = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (name == QLatin1String(kScale)) ReadChoice(kScaleTexts, value, c.Scale);
    if (name == QLatin1String(kMarks)) ReadSwitch(value, c.ScaleMarks);
    if (name == QLatin1String(kNames)) ReadSwitch(value, c.NoteNames);
    if (name == QLatin1String(kBlack)) ReadSwitch(value, c.BlackKeyNames);
    if (name == QLatin1String(kChord)) ReadChoice(kChordTexts, value, c.Chord);
    if (name == QLatin1String(kRow)) ReadChoice(kRowTexts, value, c.Row);
    if (name == QLatin1String(kMidiIn)) ReadMidiIn(value, c.MidiIn);
    if (name == QLatin1String(kMidiOut)) ReadMidiOut(value, c.MidiOut);
  }
  return c;
}

QByteArray FormatViewChoices(const ViewChoices &c) {
  QString out = QString::fromLatin1(ViewChoicesHeader) + u'\n';
  auto line = [&out](const char *name, const QString &value) {
    out += QLatin1String(name) + u'=' + value + u'\n';
  };
  auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  line(kScale, ScaleKindText(c.Scale));
  line(kMarks, flag(c.ScaleMarks));
  line(kNames, flag(c.NoteNames));
  line(kBlack, flag(c.BlackKeyNames));
  line(kChord, ChordPlayModeText(c.Chord));
  line(kRow, ScaleRowModeText(c.Row));
  line(kMidiIn, MidiInText(c.MidiIn));
  // An empty MidiOut is not keepable, so it is written as the fixed text, which ReadMidiOut turns
  // back into an empty string.
  line(kMidiOut, Keepable(c.MidiOut) ? c.MidiOut : BuiltInSynthText);
  return out.toUtf8();
}

// Changes made through this reference reach the file only with the next SaveViewChoices.
ViewChoices &CurrentViewChoices() { return gChoices; }

QString ViewChoicesPath() {
  return JoinProgramPath(SettingsConfigDir(), QString::fromLatin1(ViewChoicesFileName));
}

void OpenViewChoices(const QString &path) {
  // Kept even if the read below fails, so that a later save can create the file.
  gPath = path;
  const std::optional<QByteArray> text = ReadSmallFile(path, MaxViewChoicesFileSize);
  gChoices = text ? ParseViewChoices(*text) : ViewChoices{};
}

bool SaveViewChoices() {
  if (gPath.isEmpty()) return false;
  // Creates the directory with its parents if needed. The outcome is not checked here; the return
  // value depends on ReplaceFile alone, where 0 counts as success.
  QDir().mkpath(QFileInfo(gPath).absolutePath());
  return ReplaceFile(gPath, FormatViewChoices(gChoices)) == 0;
}

void RemoveInterruptedViewChoiceWrites() {
  // Falls back to the standard place while no file is opened, so this works before or after
  // OpenViewChoices.
  const QString path = gPath.isEmpty() ? ViewChoicesPath() : gPath;
  RemoveInterruptedWrites(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
}

}  // namespace zan
