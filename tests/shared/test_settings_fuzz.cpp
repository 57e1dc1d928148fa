// Bounded random-input test of the settings reader, with a fixed seed so that a failure can be
// repeated. Two kinds of input:
//  - files built line by line from a model that knows each line's value, so the expected arrays
//    follow from the reading rules without using the reader;
//  - raw bytes weighted towards digits, signs, points, blanks and line ends, checked against a
//    second, independent reader built on regular expressions.
// Every result must also survive a write and a second read unchanged. Run under AddressSanitizer
// and UndefinedBehaviorSanitizer this also finds out-of-bounds reads and overflows.
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <optional>
#include <vector>

#include "shared/settings.h"

using namespace zan;

namespace {

using Value = std::optional<int>;  // nullopt: conversion error

std::int16_t &Entry(ChannelSettings &s, int k) {
  ChannelArray *arrays[] = {&s.Volume, &s.Instrument, &s.Pan, &s.Octave};
  return (*arrays[k % 4])[static_cast<std::size_t>(k / 4)];
}

Value InRange(long long v) {
  if (v < -32768 || v > 32767) return std::nullopt;
  return static_cast<int>(v);
}

// The reading rules applied to lines whose values are known: the first line goes into the
// buffer, then each entry reads the next line while there is one.
ChannelSettings Expected(const std::vector<Value> &lineValues, ChannelSettings settings) {
  if (lineValues.empty()) return settings;
  std::size_t next = 0;
  Value buffer = lineValues[next++];
  for (int k = 0; k < 64; ++k) {
    if (next < lineValues.size()) buffer = lineValues[next++];
    if (!buffer) break;
    Entry(settings, k) = static_cast<std::int16_t>(*buffer);
  }
  return settings;
}

class Generator {
 public:
  explicit Generator(quint32 seed) : rng_(seed) {}

  int Below(int n) { return int(rng_.bounded(quint32(n))); }
  bool OneIn(int n) { return Below(n) == 0; }
  char Pick(const char *chars) { return chars[Below(int(qstrlen(chars)))]; }
  QByteArray Repeat(const char *chars, int maxCount) {
    QByteArray out;
    for (int n = Below(maxCount + 1); n > 0; --n) out += Pick(chars);
    return out;
  }
  QByteArray Digits(int minCount, int maxCount) {
    QByteArray out;
    for (int n = minCount + Below(maxCount - minCount + 1); n > 0; --n)
      out += char('0' + Below(10));
    return out;
  }

  // One line's text (no CR or LF in it) and its value.
  std::pair<QByteArray, Value> Line() {
    const QByteArray blanks = Repeat(" \t", 3);
    // Text after a number: starts with neither a digit nor a point, so it cannot extend it.
    const QByteArray tail = OneIn(2) ? QByteArray() : Pick(" \tabcxyzE,;#-+") + Garbage(8);
    switch (Below(9)) {
      case 0: {  // plain integer, mostly in range
        const int v = Below(2 * 40000) - 40000;
        QByteArray text = QByteArray::number(v);
        if (v >= 0 && OneIn(3)) text.prepend('+');
        return {blanks + text + tail, InRange(v)};
      }
      case 1: {  // as the program writes it
        const int v = Below(65536) - 32768;
        return {(v >= 0 ? " " : "") + QByteArray::number(v) + " ", v};
      }
      case 2: {  // fraction
        const bool negative = OneIn(2);
        const QByteArray intPart = OneIn(4) ? QByteArray() : Digits(1, 5);
        const QByteArray frac = Digits(1, 6);
        long long magnitude = intPart.isEmpty() ? 0 : intPart.toLongLong();
        if (frac[0] >= '5') ++magnitude;
        return {blanks + (negative ? "-" : "") + intPart + "." + frac + tail,
                InRange(negative ? -magnitude : magnitude)};
      }
      case 3: {  // long digit strings, leading zeros
        const QByteArray zeros = QByteArray(Below(30), '0');
        const QByteArray digits = Digits(1, 25);
        QByteArray stripped = digits;
        while (stripped.size() > 1 && stripped[0] == '0') stripped.remove(0, 1);
        const Value v = stripped.size() > 6 ? std::nullopt : InRange(stripped.toLongLong());
        return {blanks + zeros + digits + tail, v};
      }
      case 4:  // no number at the start
        return {blanks + Pick("abcXYZ[]_#!*/=") + Garbage(20), 0};
      case 5:  // sign or point without digits after it
        return {blanks + Pick("+-.") + Pick(" \tab+-") + Garbage(5), 0};
      case 6:  // empty or blanks only
        return {blanks, 0};
      case 7: {  // a number followed by a second point, an exponent or another number
        const int v = Below(1000);
        return {blanks + QByteArray::number(v) + Pick("eE ") + Digits(1, 3), v};
      }
      default: {  // integer then point without fraction
        const int v = Below(33000);
        return {blanks + QByteArray::number(v) + "." + tail, InRange(v)};
      }
    }
  }

  // Bytes other than CR and LF, ASCII and not.
  QByteArray Garbage(int maxCount) {
    QByteArray out;
    for (int n = Below(maxCount + 1); n > 0; --n) {
      char c = char(Below(256));
      if (c == '\r' || c == '\n') c = 'q';
      out += c;
    }
    return out;
  }

  QByteArray Ending() {
    switch (Below(3)) {
      case 0:
        return "\r\n";
      case 1:
        return "\n";
      default:
        return "\r";
    }
  }

  // Raw bytes weighted towards what the reader looks at.
  QByteArray RawBytes() {
    QByteArray out;
    const int length = Below(OneIn(10) ? 4000 : 400);
    for (int i = 0; i < length; ++i) {
      switch (Below(6)) {
        case 0:
          out += Pick("\r\n");
          break;
        case 1:
          out += Pick(" \t+-.");
          break;
        case 2:
          out += char(Below(256));
          break;
        default:
          out += char('0' + Below(10));
      }
    }
    return out;
  }

  ChannelSettings Arrays() {
    ChannelSettings s;
    for (int k = 0; k < 64; ++k) Entry(s, k) = std::int16_t(Below(65536) - 32768);
    return s;
  }

 private:
  QRandomGenerator rng_;
};

// A second reader, written differently: lines split by normalising the line ends, values taken
// with a regular expression.
Value OracleValue(const QString &line) {
  static const QRegularExpression number(R"(^[ \t]*([+-]?)([0-9]*)(?:\.([0-9]))?)");
  const QRegularExpressionMatch m = number.match(line);
  const QString intPart = m.captured(2);
  const QString firstFraction = m.captured(3);
  if (intPart.isEmpty() && firstFraction.isEmpty()) return 0;
  QString digits = intPart;
  while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
  if (digits.size() > 6) return std::nullopt;
  long long magnitude = digits.isEmpty() ? 0 : digits.toLongLong();
  if (!firstFraction.isEmpty() && firstFraction[0] >= u'5') ++magnitude;
  return InRange(m.captured(1) == u"-" ? -magnitude : magnitude);
}

std::vector<Value> OracleLines(const QByteArray &bytes) {
  QString text = QString::fromLatin1(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  // A line end at the very end does not start another line.
  if (text.endsWith(u'\n') || text.isEmpty()) lines.removeLast();
  std::vector<Value> values;
  for (const QString &line : lines) values.push_back(OracleValue(line));
  return values;
}

QString Describe(const QByteArray &text, int k, const ChannelSettings &got,
                 const ChannelSettings &want) {
  ChannelSettings g = got, w = want;
  return QString("entry %1: got %2, expected %3; input (escaped): %4")
      .arg(k)
      .arg(Entry(g, k))
      .arg(Entry(w, k))
      .arg(QString::fromLatin1(text.left(600).toPercentEncoding(" +-.")));
}

bool Check(const QByteArray &text, const ChannelSettings &got, const ChannelSettings &want,
           QString *why) {
  for (int k = 0; k < 64; ++k) {
    ChannelSettings g = got, w = want;
    if (Entry(g, k) != Entry(w, k)) {
      *why = Describe(text, k, got, want);
      return false;
    }
  }
  return true;
}

}  // namespace

class TestSettingsFuzz : public QObject {
  Q_OBJECT

 private slots:
  void modelledFiles() {
    Generator gen(20260101);
    for (int iteration = 0; iteration < 20000; ++iteration) {
      const int lineCount = gen.OneIn(5) ? gen.Below(12) : gen.Below(90);
      QByteArray text;
      std::vector<Value> values;
      QByteArray previousEnding;
      for (int i = 0; i < lineCount; ++i) {
        auto [line, value] = gen.Line();
        QByteArray ending = gen.Ending();
        // A lone CR followed by an empty line ended by LF would read as one CR LF.
        if (previousEnding == "\r" && line.isEmpty() && ending == "\n") ending = "\r\n";
        const bool last = i == lineCount - 1;
        if (last && gen.OneIn(3)) ending.clear();
        // An empty last line without a line end is no line at all.
        if (!(last && line.isEmpty() && ending.isEmpty())) values.push_back(value);
        text += line + ending;
        previousEnding = ending;
      }
      const ChannelSettings before = gen.Arrays();
      ChannelSettings got = before;
      ParseSettings(text, got);
      QString why;
      QVERIFY2(Check(text, got, Expected(values, before), &why), qPrintable(why));
      ChannelSettings again = gen.Arrays();
      ParseSettings(SerializeSettings(got), again);
      QVERIFY(again == got);
    }
  }

  void rawBytes() {
    Generator gen(4242);
    for (int iteration = 0; iteration < 20000; ++iteration) {
      const QByteArray text = gen.RawBytes();
      const ChannelSettings before = gen.Arrays();
      ChannelSettings got = before;
      ParseSettings(text, got);
      QString why;
      QVERIFY2(Check(text, got, Expected(OracleLines(text), before), &why), qPrintable(why));
      // Every entry is the value of some line or kept from before; all are 16-bit by type, and
      // all survive a write and a second read.
      ChannelSettings again = gen.Arrays();
      ParseSettings(SerializeSettings(got), again);
      QVERIFY(again == got);
    }
  }
};

QTEST_GUILESS_MAIN(TestSettingsFuzz)
#include "test_settings_fuzz.moc"
