/*
 * Checks the string that BuildTermsText returns, without showing a window. Each test builds the
 * text afresh and splits or searches it, so the tests share no state and can run in any order. Two
 * of them pick the disclaimer and the rights paragraph by line index, so a line added or removed
 * ahead of these shifts what they examine.
 */
#include <QRegularExpression>
#include <QTest>

#include "shared/shared.h"
#include "terms/terms_text.h"

using namespace zan;

class TestTermsText : public QObject {
  Q_OBJECT
 private slots:
  void linesAndHeadings();
  void onlyCrLfBreaks();
  void disclaimerPointsInOrder();
  void rightsParagraphFromMakerSettings();
};

// The text reads: empty line, heading, empty line, disclaimer, empty line, heading, empty line,
// rights paragraph, each ended by CR LF.
void TestTermsText::linesAndHeadings() {
  const QString text = BuildTermsText();
  QVERIFY(text.endsWith(QStringLiteral("\r\n")));
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  // QCOMPARE leaves the function when it fails, so the indexes 0 to 8 below are used only when
  // nine entries exist.
  QCOMPARE(lines.size(), 9);  // eight lines and the empty rest after the last CR LF
  QCOMPARE(lines[0], QString());
  QCOMPARE(lines[1], QStringLiteral("  GARANTIE- UND HAFTUNGSAUSSCHLUSS"));
  QCOMPARE(lines[2], QString());
  QVERIFY(lines[3].startsWith(QStringLiteral("  ")));
  // Together with the check above this fixes the indent at exactly two spaces.
  QVERIFY(!lines[3].startsWith(QStringLiteral("   ")));
  QVERIFY(lines[3].size() > 400);
  QCOMPARE(lines[4], QString());
  QCOMPARE(lines[5], QStringLiteral("  COPYRIGHT"));
  QCOMPARE(lines[6], QString());
  QVERIFY(lines[7].startsWith(QStringLiteral("  ")));
  QVERIFY(lines[7].size() > 20);
  QCOMPARE(lines[8], QString());
}

void TestTermsText::onlyCrLfBreaks() {
  QString text = BuildTermsText();
  const int pairs = text.count(QStringLiteral("\r\n"));
  QCOMPARE(pairs, 8);
  // With the pairs taken out, any CR or LF still present was not part of a CR LF pair.
  text.remove(QStringLiteral("\r\n"));
  QVERIFY(!text.contains(u'\r'));
  QVERIFY(!text.contains(u'\n'));
}

void TestTermsText::disclaimerPointsInOrder() {
  const QString disclaimer = BuildTermsText().split(QStringLiteral("\r\n"))[3];
  // One phrase of each point, in the order the points must come.
  const QStringList points = {
      QStringLiteral("Sorgfalt"),
      QStringLiteral("gegenwärtigen Zustand"),
      QStringLiteral("fehlerfrei"),
      QStringLiteral("bestimmten Einsatzzweck"),
      QStringLiteral("keine Haftung"),
      QStringLiteral("Unmöglichkeit ihrer Benutzung"),
      QStringLiteral("Geschäftsgewinne"),
      QStringLiteral("Betriebsunterbrechungen"),
      QStringLiteral("Daten"),
      QStringLiteral("immateriellen"),
      QStringLiteral("ausdrücklich"),
      QStringLiteral("Viren"),
      QStringLiteral("erkennt der Anwender"),
      QStringLiteral("Haftungsausschluss an"),
      QStringLiteral("nichtig, unwirksam oder anfechtbar"),
      QStringLiteral("Gültigkeit"),
      QStringLiteral("Entgelt"),
  };
  int from = 0;
  for (const QString &phrase : points) {
    // The search starts behind the previous match, so a phrase that occurs only earlier gives -1
    // and fails: "Daten" counts only after "Betriebsunterbrechungen".
    const int at = disclaimer.indexOf(phrase, from);
    QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing or out of order: ") + phrase));
    from = at + phrase.size();
  }
  QVERIFY(disclaimer.endsWith(u'.'));
}

void TestTermsText::rightsParagraphFromMakerSettings() {
  const QString rights = BuildTermsText().split(QStringLiteral("\r\n"))[7];
  QVERIFY(rights.contains(QStringLiteral("Copyright")));
  // The expected values come from the named constants, so a changed setting needs no change here.
  QVERIFY(rights.contains(QString::fromUtf8(AuthorName)));
  QVERIFY(rights.contains(QString::fromUtf8(CopyrightYear)));
  QVERIFY(rights.contains(QString::fromUtf8(AuthorCity)));
}

QTEST_APPLESS_MAIN(TestTermsText)
#include "test_terms_text.moc"
