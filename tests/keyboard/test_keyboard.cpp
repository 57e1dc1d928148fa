// The computer keyboard's window-free logic: key codes by X key code and by label, the
// shift state, and the key tracker, also as a property over random sequences of what a
// user and the desktop do, with key events delivered late, dropped, or after the
// platform's report of what is down.
#include <QtTest>
#include <deque>
#include <map>
#include <random>
#include <set>

#include "keyboard/key_tracker.h"
#include "keyboard/keycodes.h"

using namespace zan;

class KeyboardTest : public QObject {
  Q_OBJECT
 private slots:
  void x11KeyCodes_data() {
    QTest::addColumn<uint>("x11");
    QTest::addColumn<int>("code");
    // The German arrangement by position, whatever the layout labels the keys.
    QTest::newRow("key left of Y") << 94u << 226;
    QTest::newRow("Y position (Z on US)") << 52u << int('Y');
    QTest::newRow("Z position (Y on US)") << 29u << int('Z');
    QTest::newRow("T") << 28u << int('T');
    QTest::newRow("comma") << 59u << 188;
    QTest::newRow("full stop") << 60u << 190;
    QTest::newRow("minus") << 61u << 189;
    QTest::newRow("sz") << 20u << 219;
    QTest::newRow("U umlaut") << 34u << 186;
    QTest::newRow("plus") << 35u << 187;
    QTest::newRow("digit 2") << 11u << int('2');
    QTest::newRow("digit 0") << 19u << int('0');
    QTest::newRow("keypad 7") << 79u << 103;
    QTest::newRow("keypad 1") << 87u << 97;
    QTest::newRow("keypad 5") << 84u << 101;
    QTest::newRow("keypad plus") << 86u << 107;
    QTest::newRow("keypad minus") << 82u << 109;
    QTest::newRow("F1") << 67u << 112;
    QTest::newRow("F10") << 76u << 121;
    QTest::newRow("F11") << 95u << 122;
    QTest::newRow("F12") << 96u << 123;
    QTest::newRow("Escape") << 9u << 27;
    QTest::newRow("left Shift") << 50u << 16;
    QTest::newRow("right Ctrl") << 105u << 17;
    QTest::newRow("unknown") << 250u << 0;
  }
  void x11KeyCodes() {
    QFETCH(uint, x11);
    QFETCH(int, code);
    QCOMPARE(keyboard::FromX11KeyCode(x11), code);
  }

  void labelsWithoutScanCode_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("<") << int(Qt::Key_Less) << false << "<" << 226;
    QTest::newRow("> (Shift+<)") << int(Qt::Key_Greater) << false << ">" << 226;
    QTest::newRow("Y") << int(Qt::Key_Y) << false << "y" << int('Y');
    QTest::newRow("ß") << int(Qt::Key_ssharp) << false << "ß" << 219;
    QTest::newRow("Ü") << int(Qt::Key_Udiaeresis) << false << "ü" << 186;
    QTest::newRow("+") << int(Qt::Key_Plus) << false << "+" << 187;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << true << "+" << 107;
    QTest::newRow("-") << int(Qt::Key_Minus) << false << "-" << 189;
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << true << "-" << 109;
    QTest::newRow("keypad 8") << int(Qt::Key_8) << true << "8" << 104;
    QTest::newRow("digit 8") << int(Qt::Key_8) << false << "8" << int('8');
    QTest::newRow("\" (Shift+2)") << int(Qt::Key_QuoteDbl) << false << "\"" << int('2');
    QTest::newRow("F5") << int(Qt::Key_F5) << false << "" << 116;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false << "" << 27;
  }
  void labelsWithoutScanCode() {
    QFETCH(int, qtKey);
    QFETCH(bool, keypad);
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(keyboard::Translate(0, qtKey, keypad, text), code);
  }

  void scanCodeWins() {
    // On a US layout the key at the German Z place reports Y; its position decides.
    QCOMPARE(keyboard::Translate(29, Qt::Key_Y, false, QStringLiteral("y")), int('Z'));
    // An unknown scan code falls back to the label.
    QCOMPARE(keyboard::Translate(250, Qt::Key_T, false, QStringLiteral("t")), int('T'));
  }

  void shiftState_data() {
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("release");
    QTest::addColumn<int>("state");
    QTest::newRow("plain") << false << false << false << int('T') << false << 0;
    QTest::newRow("Shift+Ctrl+Alt") << true << true << true << int('T') << false << 7;
    QTest::newRow("Ctrl") << false << true << false << int('T') << false << 2;
    // A modifier key itself: the state after the event.
    QTest::newRow("Shift pressed") << false << false << false << 16 << false << 1;
    QTest::newRow("Shift released") << true << false << false << 16 << true << 0;
    QTest::newRow("Shift released, Ctrl held") << true << true << false << 16 << true << 2;
    QTest::newRow("Alt released") << false << false << true << 18 << true << 0;
    QTest::newRow("AltGr pressed") << false << false << false << 165 << false << 6;
    QTest::newRow("AltGr released") << false << true << true << 165 << true << 0;
  }
  void shiftState() {
    QFETCH(bool, shift);
    QFETCH(bool, ctrl);
    QFETCH(bool, alt);
    QFETCH(int, key);
    QFETCH(bool, release);
    QFETCH(int, state);
    QCOMPARE(keyboard::ShiftState(shift, ctrl, alt, key, release), state);
  }

  // Script: +n / -n press / release of physical key n (50, 62 Shift; 37 Ctrl; 64 Alt;
  // 108 AltGr; 28 T); ! expects the press before it to be a repeat; = replaces what is down
  // by the platform's report (the keys after it, up to the end).
  void keyTracker_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("anyDown");
    QTest::newRow("nothing") << "" << 0 << false;
    QTest::newRow("press and release") << "+28 -28" << 0 << false;
    QTest::newRow("press again is a repeat") << "+28 +28 !" << 0 << true;
    QTest::newRow("either Shift") << "+50 +62 -50" << 1 << true;
    QTest::newRow("both Shift keys up") << "+50 +62 -50 -62" << 0 << false;
    QTest::newRow("AltGr is Ctrl and Alt") << "+108" << 6 << true;
    QTest::newRow("Ctrl and Shift") << "+37 +50" << 3 << true;
    QTest::newRow("platform report replaces") << "+50 +28 = 64" << 4 << true;
    QTest::newRow("platform report of nothing") << "+50 =" << 0 << false;
  }
  void keyTracker() {
    QFETCH(QString, script);
    QFETCH(int, state);
    QFETCH(bool, anyDown);
    auto codeOf = [](std::uint32_t x) {
      return x == 50 || x == 62 ? 16 : x == 37 ? 17 : x == 64 ? 18 : x == 108 ? 165 : 84;
    };
    keyboard::KeyTracker t;
    bool lastNew = true;
    const QStringList steps = script.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < steps.size(); ++i) {
      const QString &step = steps[i];
      if (step == "!") {
        QVERIFY(!lastNew);
      } else if (step == "=") {
        std::vector<keyboard::KeyTracker::Key> down;
        for (int j = i + 1; j < steps.size(); ++j) {
          const std::uint32_t x = steps[j].toUInt();
          down.push_back({x, codeOf(x)});
        }
        t.Replace(down);
        break;
      } else {
        const std::uint32_t x = step.mid(1).toUInt();
        if (step[0] == '+')
          lastNew = t.Press({x, codeOf(x)});
        else
          QVERIFY(t.Release(x));
      }
    }
    QCOMPARE(t.ShiftState(), state);
    QCOMPARE(t.AnyDown(), anyDown);
  }

  // The X events of the program's connection go into the tracker as they come; each key
  // event reaches a window later (an accessibility bridge holds it back), a release
  // perhaps never (a modal box blocks its window). Keys also go down and up while another program
  // has the keyboard, and at each focus-in the platform reports what is down. A new press
  // acts once, at its delivery, however many presses and releases came meanwhile; its
  // repeats never act, nor do those of a key that went down elsewhere. After everything is let go,
  // Escape and F1 act at their first press, and nothing counts as down.
  void trackerUnderLateDelivery() {
    constexpr std::uint32_t EscapeKey = 9, F1Key = 67, TKey = 28, ShiftKey = 50, PKey = 33;
    const std::uint32_t physical[] = {EscapeKey, F1Key, TKey, ShiftKey, PKey};
    auto codeOf = [](std::uint32_t x) { return keyboard::FromX11KeyCode(x); };
    for (unsigned seed = 1; seed <= 300; ++seed) {
      std::mt19937 rng(seed);
      auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
      keyboard::KeyTracker t;
      // The platform's truth, the new presses made so far, and the generation of the new
      // press each key has acted for.
      std::set<std::uint32_t> platformDown;
      std::map<std::uint32_t, int> generation;
      std::set<std::pair<std::uint32_t, int>> acted;  // (key, new press) that have acted
      bool here = true;                               // whether this program has the keyboard
      struct Delivery {
        std::uint32_t key;
        bool press;
        int generation;
      };
      std::deque<Delivery> inFlight;
      auto deliverOne = [&] {
        const Delivery d = inFlight.front();
        inFlight.pop_front();
        if (!d.press) {
          // A release that reaches a window blocked by a modal box is never delivered.
          if (pick(5) != 0) t.TakeRelease(d.key);
          return;
        }
        const bool expected = acted.insert({d.key, d.generation}).second;
        QVERIFY2(
            t.TakePress(d.key) == expected,
            qPrintable(
                QString("seed %1: key %2 generation %3").arg(seed).arg(d.key).arg(d.generation)));
      };
      auto nativeEvent = [&](std::uint32_t key, bool press) {
        if (press) {
          if (!platformDown.count(key)) ++generation[key];
          platformDown.insert(key);
          t.Press({key, codeOf(key)});
        } else {
          platformDown.erase(key);
          t.Release(key);
        }
        inFlight.push_back({key, press, generation[key]});
      };
      auto focusIn = [&] {
        std::vector<keyboard::KeyTracker::Key> down;
        for (std::uint32_t k : platformDown) down.push_back({k, codeOf(k)});
        t.Replace(down);
      };
      for (int step = 0; step < 200; ++step) {
        const std::uint32_t key = physical[pick(5)];
        const int op = pick(10);
        if (op < 4) {
          if (here)
            nativeEvent(key, true);  // a press, or a repeat of a key held
          else if (!platformDown.count(key)) {
            platformDown.insert(key);  // elsewhere: a new press that never acts here
            acted.insert({key, ++generation[key]});
          }
        } else if (op < 7) {
          if (!platformDown.count(key)) continue;
          if (here)
            nativeEvent(key, false);
          else
            platformDown.erase(key);
        } else if (op < 9) {
          if (!inFlight.empty()) deliverOne();
        } else {
          here = !here;
          if (here) focusIn();
        }
      }
      // Everything is let go here and delivered.
      if (!here) focusIn();
      here = true;
      for (std::uint32_t k : std::set<std::uint32_t>(platformDown)) nativeEvent(k, false);
      while (!inFlight.empty()) deliverOne();
      QVERIFY2(!t.AnyDown(), qPrintable(QString("seed %1: a key left down").arg(seed)));
      QCOMPARE(t.ShiftState(), 0);
      for (std::uint32_t k : {EscapeKey, F1Key}) {
        t.Press({k, codeOf(k)});
        QVERIFY2(t.TakePress(k), qPrintable(QString("seed %1: key %2 did not act at its first "
                                                    "press")
                                                .arg(seed)
                                                .arg(k)));
        t.Release(k);
      }
    }
  }
};

QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
