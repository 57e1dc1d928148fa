// The scales on the piano's keys, chosen in its menu "Tonleiter" for the key selected on the
// circle, and the names written on the keys, on the real windows: marks and names read from
// the keys and their accessible descriptions; under X11 also from the screen (contrast of the
// names, the border between two pressed white keys).
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "main_window/main_window.h"
#include "main_window_fixture.h"
#include "piano_test_support.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/view_choices.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;
using namespace circletest;

namespace {

// WCAG relative luminance and contrast.
double Luminance(QColor c) {
  auto lin = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}
// The order of the colours does not matter, as the lighter one goes on top. Equal colours give 1;
// black and white give 1.05 / 0.05 = 21, the largest value.
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The fixture makes the main window and the piano window anew for each test. Keys are addressed by
// index, where index % 12 is the pitch class with C as 0: key 41 gives 5, an F, and key 46 gives
// 10, the black key below H.
class TestPianoScales : public QObject, protected MainWindowFixture {
  Q_OBJECT

  static QString Description(PianoWindow *p, int key) {
    return QAccessible::queryAccessibleInterface(p->keys[std::size_t(key)])
        ->text(QAccessible::Description);
  }
  // "" when every key is marked as a scale of these pitch classes with this tonic.
  static QString CheckMarks(PianoWindow *p, int tonic, const QString &pcs) {
    QSet<int> in;
    for (const QString &s : pcs.split(u' ')) in << s.toInt();
    for (int i = 0; i < KeyCount; ++i) {
      const int pc = i % 12;
      // The tonic is tested first because it is also in the list of pitch classes and would
      // otherwise count as an ordinary scale note.
      const ScaleMark want = pc == tonic       ? ScaleMark::Tonic
                             : in.contains(pc) ? ScaleMark::Scale
                                               : ScaleMark::None;
      if (p->keys[std::size_t(i)]->scaleMark() != want) return QStringLiteral("key %1").arg(i);
      const QString d = Description(p, i);
      const bool scale = d.contains(QStringLiteral(", Tonleiter"));
      const bool root = d.contains(QStringLiteral(", Grundton"));
      // The tonic's description must contain both words, other scale notes only "Tonleiter", and
      // the remaining keys neither.
      if (scale != (want != ScaleMark::None) || root != (want == ScaleMark::Tonic))
        return QStringLiteral("description of key %1: %2").arg(i).arg(d);
    }
    return {};
  }

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  void init() { SetUp(true); }
  void cleanup() { TearDown(); }

  // The order of the entries matters beyond the menu: the other tests address scaleActions by
  // position, 0 for Dur up to 8 for Lokrisch.
  void scaleMenu() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    QStringList texts;
    for (QAction *a : p->scaleMenu->actions()) texts << a->text();
    QCOMPARE(texts, QString::fromUtf8("Dur|Natürliches Moll|Harmonisches Moll|Melodisches Moll|"
                                      "Dorisch|Phrygisch|Lydisch|Mixolydisch|Lokrisch")
                        .split(u'|'));
    QCOMPARE(p->scaleMenu->menuAction()->text(), QStringLiteral("Tonleiter"));
    QVERIFY(p->keyMenu->actions().contains(p->scaleMenu->menuAction()));
    QVERIFY(p->keyMenu->actions().contains(p->blackKeyNamesAction));
    QCOMPARE(p->blackKeyNamesAction->text(), QStringLiteral("Auch schwarze Tasten"));
    for (int i = 0; i < ScaleKindCount; ++i)
      QCOMPARE(p->scaleActions[std::size_t(i)]->isChecked(), i == 0);
  }

  // For the three minor kinds, 1 to 3, the tonic is that of the relative minor, (key + 9) % 12:
  // key 5, F, gives 14 % 12 = 2, d. Kinds 4 to 8 start on the selected key itself.
  void marksOfTheChosenScale_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tonic");
    QTest::addColumn<QString>("pcs");
    QTest::newRow("C natural minor: a") << 0 << 1 << 9 << "9 11 0 2 4 5 7";
    QTest::newRow("C harmonic minor: a with Gis") << 0 << 2 << 9 << "9 11 0 2 4 5 8";
    QTest::newRow("C melodic minor: a with Fis, Gis") << 0 << 3 << 9 << "9 11 0 2 4 6 8";
    QTest::newRow("C Dorisch: Es, B") << 0 << 4 << 0 << "0 2 3 5 7 9 10";
    QTest::newRow("E Phrygisch") << 4 << 5 << 4 << "4 5 7 9 11 0 2";
    QTest::newRow("B Lydisch") << 10 << 6 << 10 << "10 0 2 4 5 7 9";
    QTest::newRow("A Mixolydisch") << 9 << 7 << 9 << "9 11 1 2 4 6 7";
    QTest::newRow("Es Lokrisch") << 3 << 8 << 3 << "3 4 6 8 9 11 1";
    QTest::newRow("F harmonic minor: d with Cis") << 5 << 2 << 2 << "2 4 5 7 9 10 1";
  }
  void marksOfTheChosenScale() {
    QFETCH(int, key);
    QFETCH(int, kind);
    QFETCH(int, tonic);
    QFETCH(QString, pcs);
    PianoWindow *p = Piano();
    QVERIFY(p);
    // Choosing the scale before the key shows that selecting a key keeps the chosen kind and moves
    // its marks. The change back to Dur below tests the other direction, a new kind with the key
    // unchanged.
    p->scaleActions[std::size_t(kind)]->trigger();  // chosen first, then the key
    Select(key);
    QCOMPARE(CheckMarks(p, tonic, pcs), QString());
    QVERIFY(p->scaleActions[std::size_t(kind)]->isChecked());
    QCOMPARE(int(CurrentViewChoices().Scale), kind);
    // Back to Dur: the key's major scale again.
    p->scaleActions[0]->trigger();
    // The steps of the major scale are added to the key and wrapped at 12. Key 10 gives 10 0 2 3 5
    // 7 9.
    QCOMPARE(CheckMarks(p, key,
                        QString::fromLatin1("%1 %2 %3 %4 %5 %6 %7")
                            .arg(key)
                            .arg((key + 2) % 12)
                            .arg((key + 4) % 12)
                            .arg((key + 5) % 12)
                            .arg((key + 7) % 12)
                            .arg((key + 9) % 12)
                            .arg((key + 11) % 12)),
             QString());
  }

  // In "labels" an entry with nothing after the equals sign, such as "42=", expects a key without
  // a name. The order of "keys" counts: 6 is spelled Fis when it comes after 11 and Ges when it
  // comes after 5.
  void namesSpelledForTheScale_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QList<int>>("keys");  // selected in this order
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("black");
    QTest::addColumn<QString>("labels");  // key index=label, ...
    const QString fb = SharpsAndFlatsCaption;
    QTest::newRow("Fis-Dur: Eis, E plain, black keys unnamed")
        << fb << QList<int>{11, 6} << 0 << false << "41=Eis 40=E 42= 36=C4 47=H";
    QTest::newRow("Fis-Dur, black keys: sharps")
        << fb << QList<int>{11, 6} << 0 << true << "42=Fis 44=Gis 46=Ais 37=Cis 39=Dis";
    QTest::newRow("F-Dur: B between A and H, Des and Ges as the key writes them")
        << fb << QList<int>{5} << 0 << true << "46=B 37=Des 42=Ges 41=F 47=H";
    QTest::newRow("Ges-Dur: Ces on the H key")
        << fb << QList<int>{5, 6} << 0 << true << "47=Ces 42=Ges 41=F 36=C4";
    QTest::newRow("C-Dorisch: Es and B; Cis as C writes it")
        << fb << QList<int>{0} << 4 << true << "39=Es 46=B 37=Cis 40=E";
    QTest::newRow("a harmonic minor of C: Gis") << fb << QList<int>{0} << 2 << true << "44=Gis";
    // The relative minor of D is h, whose raised seventh note is Ais. It lies on key 46, the key
    // that carries B in the F-Dur row.
    QTest::newRow("H harmonic minor of D: Ais") << fb << QList<int>{2} << 2 << true << "46=Ais";
    QTest::newRow("Des-Lydisch: the C key written plainly")
        << fb << QList<int>{1} << 6 << true << "36=C4 43=G 38=D";
    QTest::newRow("in #: Fis-Dur without Eis, B on the black key")
        << SharpsOnlyCaption << QList<int>{6} << 0 << true << "41=F 46=B 42=Fis";
  }
  void namesSpelledForTheScale() {
    QFETCH(QString, notation);
    QFETCH(QList<int>, keys);
    QFETCH(int, kind);
    QFETCH(bool, black);
    QFETCH(QString, labels);
    PianoWindow *p = Piano();
    QVERIFY(p);
    // The notation comes before the keys, because changing it on the circle selects C again and
    // would undo the selection.
    SetNotation(notation);
    for (int k : keys) Select(k);
    p->scaleActions[std::size_t(kind)]->trigger();
    p->noteNamesAction->trigger();
    // Must come after noteNamesAction: switching on the black keys also switches on the names, and
    // a later trigger of noteNamesAction would switch them off again.
    if (black) p->blackKeyNamesAction->trigger();
    for (const QString &pair : labels.split(u' ')) {
      const int key = pair.section(u'=', 0, 0).toInt();
      const QString label = pair.section(u'=', 1);
      // key is an index and label the expected text: "36=C4" is split into 36 and "C4", and "42="
      // into 42 and an empty text.
      QCOMPARE(p->keys[std::size_t(key)]->noteLabel(), label);
      // The description says the name written on the key.
      QCOMPARE(Description(p, key).contains(QStringLiteral(", Beschriftung ") + label),
               !label.isEmpty());
    }
  }

  // The two items depend on each other in one direction only: choosing the black keys switches the
  // names on, while switching the names off leaves the black-key item checked, though no key shows
  // a name.
  void blackKeyNamesBringTheNames() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    QVERIFY(!p->noteNamesAction->isChecked());
    p->blackKeyNamesAction->trigger();
    QVERIFY(p->noteNamesAction->isChecked());
    QCOMPARE(p->keys[37]->noteLabel(), QStringLiteral("Cis"));
    QCOMPARE(p->keys[38]->noteLabel(), QStringLiteral("D"));
    p->noteNamesAction->trigger();  // off: no names at all, the other item stays chosen
    QVERIFY(p->blackKeyNamesAction->isChecked());
    for (auto *k : p->keys) QVERIFY(k->noteLabel().isEmpty());
  }

  void choicesKeptForTheNextStart() {
    PianoWindow *p = Piano();
    QVERIFY(p);
    Select(7);
    p->scaleActions[7]->trigger();  // G-Mixolydisch: F instead of Fis
    p->blackKeyNamesAction->trigger();
    p->scaleMarksAction->trigger();  // marks hidden
    // The file is read while the windows are still open, so each choice has to be written when it
    // is made and not only at closing.
    QFile f(dir_.filePath(QStringLiteral("ZANAuswahl.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The line end belongs to the text searched for, so that a longer value beginning the same way
    // does not pass.
    for (const char *line : {"Tonleiter=Mixolydisch\n", "SchwarzeTasten=1\n", "Notennamen=1\n",
                             "TonleiterAnzeigen=0\n"})
      QVERIFY2(text.contains(line), text.constData());
    // The next start: the choices from the file, shown checked and on the keys.
    cleanup();
    ResetProgramState();
    // The choices are read before the new main window is made, in the order of a real start, so
    // the piano window opens with them already in force.
    OpenViewChoices(dir_.filePath(QStringLiteral("ZANAuswahl.ini")));
    main_ = new MainWindow();
    main_->onKeySelected(0);
    main_->show();
    p = Piano();
    QVERIFY(p);
    QVERIFY(p->scaleActions[7]->isChecked());
    QVERIFY(p->blackKeyNamesAction->isChecked() && p->noteNamesAction->isChecked());
    QVERIFY(!p->scaleMarksAction->isChecked());
    QCOMPARE(CheckMarks(p, 0, QStringLiteral("0 2 4 5 7 9 10")), QString());  // C-Mixolydisch
    // Hiding the marks changes only what is drawn. CheckMarks has just passed, so scaleMark() and
    // the descriptions still tell the scale while markShown() is false on every key.
    for (auto *k : p->keys) QVERIFY(!k->markShown());
    // B belongs to C-Mixolydisch, and it stands on a black key, so this one label shows that the
    // scale and both name choices came back.
    QCOMPARE(p->keys[46]->noteLabel(), QStringLiteral("B"));
  }

  // --- Pictures ------------------------------------------------------------------------

  void namesReadableAndPressedKeysApart() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("read back from the X server's screen only");
    PianoWindow *p = Piano();
    QVERIFY(p);
    // H first, so that key 6 is spelled with sharps and the F key bears the name Eis.
    Select(11);
    Select(6);  // Fis-Dur: Eis on the F key
    p->noteNamesAction->trigger();
    p->blackKeyNamesAction->trigger();
    p->PlayKey(40);  // E and F (Eis): neighbouring white keys, both pressed
    p->PlayKey(41);
    p->PlayKey(42);  // Fis, black, pressed
    // Gives the windows time to be painted and to reach the X server's screen, from which the
    // picture is taken.
    QTest::qWait(200);
    const QImage shot = p->screen()->grabWindow(0).toImage();
    QVERIFY(!shot.isNull());
    // Saves the window's part of the picture if ZAN_SHOT_DIR names a folder; the checks do not
    // depend on it.
    if (const QByteArray out = qgetenv("ZAN_SHOT_DIR"); !out.isEmpty())
      shot.copy(p->frameGeometry())
          .save(QString::fromLocal8Bit(out) + QStringLiteral("/scale_names.png"));
    // Reads the colour at a point given in the key's own coordinates. The point is mapped to
    // global ones and then made relative to the screen's corner, where the picture begins.
    auto pixel = [&](int key, QPoint at) {
      const QPoint g = p->keys[std::size_t(key)]->mapToGlobal(at);
      return QColor(shot.pixel(g - p->screen()->geometry().topLeft()));
    };
    // The name's most distinct pixel against the key's face, on raised and pressed keys.
    struct Case {
      int key;
      QColor face;
    };
    // One key for each kind of face: 43 raised white, 41 pressed white, 44 raised black and 42
    // pressed black.
    for (const Case &c : {Case{43, Qt::white}, Case{41, PressedWhiteKeyTint}, Case{44, Qt::black},
                          Case{42, PressedBlackKeyTint}}) {
      PianoKeyFace *k = p->keys[std::size_t(c.key)];
      QVERIFY(!k->noteLabel().isEmpty());
      const QRect box = k->labelRect();
      // Starts at 1.0, the lowest possible contrast. The edges of the letters are blended with the
      // face, so only the most distinct pixel in the label's box tells the colour of the text.
      double best = 1.0;
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
          best = std::max(best, Contrast(pixel(c.key, {x, y}), c.face));
      // 4.5 is the WCAG minimum for text of normal size.
      QVERIFY2(
          best >= 4.5,
          qPrintable(
              QStringLiteral("key %1 (%2): contrast %3").arg(c.key).arg(k->noteLabel()).arg(best)));
    }
    // Between the pressed E and F: the F's left edge, below the black keys, is a border
    // distinct from both tints.
    PianoKeyFace *f = p->keys[41];
    // Four pixels above the lower end of the key, where no black key covers the white ones.
    const int y = f->height() - 4;
    const QColor border = pixel(41, {0, y});
    // 3.0 is the WCAG minimum for graphical parts. Two pressed white keys have the same tint, so
    // without this border they would run into one wide key.
    QVERIFY2(Contrast(border, PressedWhiteKeyTint) >= 3.0, qPrintable(border.name()));
    // Nearly 1 means the same colour: three pixels in, the plain tint must be back on both keys,
    // so the border is a narrow line and not a differently coloured face.
    QVERIFY(Contrast(pixel(41, {3, y}), PressedWhiteKeyTint) < 1.1);  // the face beside it
    QVERIFY(Contrast(pixel(40, {3, y}), PressedWhiteKeyTint) < 1.1);
    p->ReleaseAllNotes();
  }
};

QTEST_MAIN(TestPianoScales)
#include "test_piano_scales.moc"
