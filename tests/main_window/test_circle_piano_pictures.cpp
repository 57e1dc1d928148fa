// The pictures of the circle and the piano, read from the screen under X11: the centre, the
// key marks, a pressed key and the playing marker.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "main_window/circle_playback.h"
#include "main_window/harmony.h"
#include "main_window/main_window.h"
#include "main_window_fixture.h"
#include "midi/midi_input.h"
#include "midi_test_source.h"
#include "piano/held_notes.h"
#include "piano/input_notes.h"
#include "piano_test_support.h"
#include "program_state.h"
#include "shared/forms.h"
#include "shared/paths.h"
#include "shared/settings.h"

using namespace zan;
using namespace zan::piano;
using namespace pianotest;
using namespace circletest;

namespace {

bool Near(QColor a, QColor b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}
QString Rgb(QColor c) { return c.name(); }

}  // namespace

class TestCirclePianoPictures : public QObject, protected MainWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpCase(); }
  void cleanupTestCase() { TearDownCase(); }
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // --- Pictures ------------------------------------------------------------------------

  void centreAndKeyMarksAreVisible_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fits");      // the one key that fits
    QTest::addColumn<int>("unfit");     // a key that does not
    QTest::addColumn<QString>("root");  // the highlighted ring caption's objectName
    QTest::newRow("D7 in C") << 0 << "38 42 45 48"
                             << "D7" << 7 << 2 << "Label1_15";
    QTest::newRow("h dim in C") << 0 << "47 50 53"
                                << "h\u00B0" << 0 << 7 << "Label4_2";
    QTest::newRow("A7 over G in F") << 5 << "43 45 49 52"
                                    << "A7/G" << 2 << 5 << "Label1_14";
  }
  void centreAndKeyMarksAreVisible() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("read back from the X server's screen only");
    QFETCH(int, key);
    QFETCH(QString, keys);
    QFETCH(QString, name);
    QFETCH(int, fits);
    QFETCH(int, unfit);
    QFETCH(QString, root);
    PianoWindow *p = Piano();
    QVERIFY(p);
    Select(key);
    for (const QString &k : keys.split(u' ')) p->PlayKey(k.toInt());
    QCOMPARE(Centre(), name);
    // Beside the piano window, not under it; activating the main window would end the
    // piano's notes (its keyboard left it).
    main_->move(p->frameGeometry().bottomLeft() + QPoint(0, 40));
    QTest::qWait(200);  // let the X server show it
    QCOMPARE(Centre(), name);
    const QImage shot = main_->screen()->grabWindow(0).toImage();
    QVERIFY(!shot.isNull());
    auto pixel = [&](QWidget *w, QPoint at) {
      const QPoint g = w->mapToGlobal(at);
      return QColor(shot.pixel(g - main_->screen()->geometry().topLeft()));
    };
    // On the ring of a mark, left of the selector in its middle.
    auto ring = [&](int key) {
      QWidget *m = main_->keyFitMarks[std::size_t(key)];
      return pixel(m, QPoint(1, m->height() / 2));
    };
    // Somewhere on the text of a label: the darkest pixel in it.
    auto ink = [&](QWidget *w) {
      QColor darkest = Qt::white;
      for (int y = 0; y < w->height(); ++y)
        for (int x = 0; x < w->width(); ++x)
          if (QColor c = pixel(w, {x, y}); c.lightness() < darkest.lightness()) darkest = c;
      return darkest;
    };
    const QColor green(0x00, 0x90, 0x30);
    QLabel *highlighted = main_->findChild<QLabel *>(root);
    QVERIFY(highlighted);
    struct Case {
      const char *what;
      bool ok;
      QColor got;
    };
    const Case cases[] = {
        {"mark around the fitting key", Near(ring(fits), green, 60), ring(fits)},
        {"no mark around a key that does not fit", !Near(ring(unfit), green, 60), ring(unfit)},
        {"highlighted root", Near(pixel(highlighted, {2, 2}), QColor(0xFF, 0xF0, 0x8C)),
         pixel(highlighted, {2, 2})},
        {"name written", ink(main_->soundingName).lightness() < 100, ink(main_->soundingName)},
        {"function written", ink(main_->soundingFunction).lightness() < 100,
         ink(main_->soundingFunction)},
    };
    if (const QByteArray out = qgetenv("ZAN_SHOT_DIR"); !out.isEmpty())
      shot.copy(QRect(main_->mapToGlobal(QPoint(0, 0)) - main_->screen()->geometry().topLeft(),
                      main_->size()))
          .save(QString::fromLocal8Bit(out) + QStringLiteral("/circle_%1.png").arg(name.at(0)));
    for (const Case &c : cases)
      QVERIFY2(c.ok,
               qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.what), Rgb(c.got))));
    p->ReleaseAllNotes();
  }

  void pressedKeyAndMarkAreVisible() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("read back from the X server's screen only");
    PianoWindow *p = Piano();
    QVERIFY(p);
    Select(2);          // D major: Fis (42) and Cis (37) are black scale keys, D (38) the tonic
    p->PlayKey(40);     // E: white, in the scale
    p->PlayKey(42);     // Fis: black, in the scale
    p->PlayKey(39);     // Dis: black, not in the scale
    QTest::qWait(150);  // let the X server show it
    const QImage shot = p->screen()->grabWindow(0).toImage();
    QVERIFY(!shot.isNull());
    auto pixel = [&](int key, QPointF at) {
      const QPoint g = p->keys[std::size_t(key)]->mapToGlobal(at.toPoint());
      return QColor(shot.pixel(g - p->screen()->geometry().topLeft()));
    };
    auto face = [&](int key) {
      // Below the black keys on white keys, the middle on black keys; away from the marks.
      PianoKeyFace *k = p->keys[std::size_t(key)];
      return pixel(key, k->black() ? QPointF(k->width() / 2.0, k->height() / 3.0)
                                   : QPointF(k->width() / 2.0, k->height() - 15));
    };
    auto mark = [&](int key) { return pixel(key, p->keys[std::size_t(key)]->markRect().center()); };
    struct Case {
      const char *what;
      QColor got, want;
    };
    const Case cases[] = {
        {"pressed white key's face", face(40), PressedWhiteKeyTint},
        {"raised white key's face", face(41), Qt::white},
        {"pressed black key's face", face(42), PressedBlackKeyTint},
        {"pressed black key outside the scale", face(39), PressedBlackKeyTint},
        {"raised black key's face", face(44), Qt::black},
        {"mark on the pressed white key", mark(40), ScaleMarkColour},
        {"mark on the pressed black key", mark(42), ScaleMarkColour},
        {"mark on a raised white key", mark(43), ScaleMarkColour},
        {"mark on a raised black key", mark(37), ScaleMarkColour},
        {"tonic's mark", mark(38), TonicMarkColour},
        {"tonic's mark an octave up", mark(50), TonicMarkColour},
        {"no mark outside the scale (F)", mark(41), Qt::white},
        {"no mark on a raised black key outside the scale", mark(46), Qt::black},
        {"no mark on the pressed key outside the scale", mark(39), PressedBlackKeyTint},
    };
    for (const Case &c : cases)
      QVERIFY2(Near(c.got, c.want),
               qPrintable(QStringLiteral("%1: %2, not %3")
                              .arg(QString::fromLatin1(c.what), Rgb(c.got), Rgb(c.want))));
    if (const QByteArray out = qgetenv("ZAN_SHOT_DIR"); !out.isEmpty())
      shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/pressed_keys.png"));
    p->ReleaseAllNotes();
  }
};

QTEST_MAIN(TestCirclePianoPictures)
#include "test_circle_piano_pictures.moc"
