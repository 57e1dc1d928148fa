// The information texts, compared in full: every line, the blanks at line ends, the line feeds
// between lines and none after the last one.
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include "maker_config.h"
#include "shared/info_texts.h"

using namespace zan;

namespace {

// Checks the wording given by InfoMessageText, InfoMessageTitle and RightsLine against literal
// texts held in the tests. An expected text is a list of lines joined by single line feeds, so an
// empty entry stands for a blank line. The year, name, address and mail parts are taken from named
// constants, so changing those leaves the tests valid, while the fixed German wording has to match
// character for character. Kind 0 is the program information, kind 1 the notation note, and the
// other kinds tried here give the piano help.
QString Lines(const QStringList &lines) { return lines.join(u'\n'); }

}  // namespace

class TestInfoTexts : public QObject {
  Q_OBJECT

 private slots:
  void programInformation() {
    const QString expected = Lines({
        "",
        "ZAN Quintenzirkel Version 1.0",
        "",
        QStringLiteral("Copyright © ") + CopyrightYear + " " + AuthorName,
        "Dieses Programm ist Freeware und darf kostenlos benutzt werden.",
        "",
        "Weitere Free- und Sharewaretools erhalten Sie bei :",
        "",
        QStringLiteral("  ") + AuthorName,
        QStringLiteral("  ") + AuthorStreet,
        QStringLiteral("  ") + AuthorCity,
        "",
        QStringLiteral("  http://www.") + MakerDomain,
        QStringLiteral("  E-Mail : ") + MakerEmail,
    });
    QCOMPARE(InfoMessageText(0), expected);
    QCOMPARE(InfoMessageTitle(0), QStringLiteral("ZAN Quintenzirkel"));
    // The 14 list entries make 13 line feeds. This count also catches an address constant that
    // itself holds a line feed, which would appear on both sides of the comparison above and pass
    // there.
    QCOMPARE(InfoMessageText(0).split(u'\n').size(), 14);
    QVERIFY(InfoMessageText(0).startsWith("\nZAN Quintenzirkel Version 1.0\n"));
    // The city line carries the country letter and postcode: "D-", digits, one blank, the town.
    QVERIFY(QString(AuthorCity).contains(QRegularExpression("^D-[0-9]{5} \\S")));
  }

  void rightsLine() {
    QCOMPARE(RightsLine(), QStringLiteral("Copyright © ") + CopyrightYear + " " + AuthorName);
    // An empty name would give equal texts on both sides of the comparison above, so it is ruled
    // out separately.
    QVERIFY(!QString(AuthorName).isEmpty());
  }

  void notationNote() {
    const QString expected = Lines({
        "Anmerkung zu # und # + b",
        "",
        "  # + b bietet die normale Berechnung.",
        "",
        "  # bietet eine vereinfachte Ansicht.",
        "(Für alle, denen b's zu komliziert sind)",
        "Hier wird, bis auf den Ton 'B', immer ",
        "der erhöte Wert (#) angegeben. ",
    });
    QCOMPARE(InfoMessageText(1), expected);
    QCOMPARE(InfoMessageTitle(1), QStringLiteral("ZAN Quintenzirkel"));
    const QStringList lines = InfoMessageText(1).split(u'\n');
    // Entries 6 and 7 end in a blank that belongs to the text. If an editor strips trailing blanks
    // in the source and in the literal above alike, the full comparison still passes, but these
    // two checks fail.
    QVERIFY(lines[6].endsWith("immer "));
    QVERIFY(lines[7].endsWith("angegeben. "));
  }

  void pianoHelp_data() {
    QTest::addColumn<int>("kind");
    // Besides 2, values on both sides of the known kinds and both ends of the signed 16-bit range
    // have to fall through to the piano help.
    for (int kind : {2, 3, -1, 99, 32767, -32768}) QTest::addRow("kind %d", kind) << kind;
  }
  void pianoHelp() {
    QFETCH(int, kind);
    // Literals with no comma between them are joined by the compiler into one long line. A comma
    // added inside a paragraph would put a line feed there.
    const QString expected = Lines({
        "  Sie können das Midi Piano mit der Tastatur bedienen.",
        "",
        "  Der tiefste Ton ist ein C und liegt auf der Taste '<', D liegt auf 'Y' usw. "
        "Die schwarzen Tasten liegen in der Tastenreihe darüber, beginnend mit 'A', das "
        "dem Ton Cis entspricht. Dieses System läuft bis zur Taste '-', die dem Ton F "
        "zugeordnet ist. Mit diesem Ton läuft es weiter auf der Taste 'Q', die '2' ist "
        "das Fis, usw. bis zur Taste '+', die wieder ein 'C' ist.",
        "",
        "  Die Kombination mit der Steuerungstaste erhöht den Ton um 2 Oktaven, mit der "
        "Alttaste spielen Sie 2 Oktaven tiefer. Die Kombination mit der Umschalttaste "
        "läßt den Ton ausklingen.",
        "",
        "  Die Funktionen der Schieberegler finden Sie im Zahlenblock der Tastatur : "
        "Volumen (2 & 8), Midi Kanal (1 & 7), Pan. (4 & 6), Oktaven (3 & 9). Die "
        "Instrumente können Sie mit den Tasten '+' bzw. '-' umschalten, und mit den "
        "Tasten 'F2' bis 'F12' vorauswählen.",
        "",
        "  Achtung ! Wenn die Instrumentenauswahlliste den Focus hat, sind die "
        "Tastaturfunktionen nicht aktiv.",
        "",
        "  Falls Sie Schlagzeug spielen möchten, so wählen Sie bitte den Midikanal 10.",
    });
    QCOMPARE(InfoMessageText(kind), expected);
    QCOMPARE(InfoMessageTitle(kind), QStringLiteral("ZAN Midi Piano"));
    QVERIFY(InfoMessageText(kind).endsWith("Midikanal 10."));
  }

  void noCarriageReturns() {
    for (int kind : {0, 1, 2}) QVERIFY(!InfoMessageText(kind).contains(u'\r'));
  }
};

// Runs without a GUI application, as only strings are compared. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestInfoTexts)
#include "test_info_texts.moc"
