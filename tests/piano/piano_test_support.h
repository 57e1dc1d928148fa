#pragma once
// Driving the real piano window in tests: hand-built key events (with the X key code as
// native scan code, as Qt delivers them on X11 and Wayland), mouse on the keys, and the
// messages the recording MIDI backend saw.
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QtTest>
#include <vector>

#include "main_window/note_names.h"
#include "midi/midi_service.h"
#include "midi_recorder.h"
#include "piano/key_geometry.h"
#include "piano/piano_window.h"
#include "piano/sound_controls.h"
#include "shared/twips.h"

namespace pianotest {

// The marks the main window gives the piano for the major scale of a key (0..11).
inline zan::ScaleOnKeys MajorOnKeys(int key) {
  const zan::KeyScale scale = zan::ScaleOfKey(key);
  return {scale.Mask, scale.Tonic};
}

// A key by its German label: Qt key, X key code, text.
struct Key {
  int qt;
  quint32 scan;
  const char *text;
  bool keypad = false;
};
inline const Key T{Qt::Key_T, 28, "t"};
inline const Key Z{Qt::Key_Z, 29, "z"};
inline const Key Less{Qt::Key_Less, 94, "<"};
inline const Key Plus{Qt::Key_Plus, 35, "+"};
inline const Key P{Qt::Key_P, 33, "p"};
inline const Key I{Qt::Key_I, 31, "i"};
inline const Key D{Qt::Key_D, 40, "d"};
inline const Key Escape{Qt::Key_Escape, 9, "\x1b"};
inline const Key ShiftKey{Qt::Key_Shift, 50, ""};
inline const Key CtrlKey{Qt::Key_Control, 37, ""};
inline const Key AltKey{Qt::Key_Alt, 64, ""};
inline const Key RightShiftKey{Qt::Key_Shift, 62, ""};
inline const Key AltGrKey{Qt::Key_AltGr, 108, ""};
inline const Key N{Qt::Key_N, 57, "n"};
inline const Key Pad1{Qt::Key_1, 87, "1", true};
inline const Key Pad3{Qt::Key_3, 89, "3", true};
inline const Key Pad7{Qt::Key_7, 79, "7", true};
inline const Key Pad9{Qt::Key_9, 81, "9", true};
inline const Key PadPlus{Qt::Key_Plus, 86, "+", true};
inline const Key PadMinus{Qt::Key_Minus, 82, "-", true};
inline Key FKey(int n) {  // F1..F12
  const quint32 scan = n <= 10 ? quint32(66 + n) : quint32(n == 11 ? 95 : 96);
  return Key{Qt::Key_F1 + (n - 1), scan, ""};
}

// The note keys with their map index, for random play.
inline const std::vector<std::pair<Key, int>> &NoteKeys() {
  static const std::vector<std::pair<Key, int>> keys = {
      {Less, 0},
      {{Qt::Key_A, 38, "a"}, 1},
      {{Qt::Key_Y, 52, "y"}, 2},
      {{Qt::Key_S, 39, "s"}, 3},
      {{Qt::Key_X, 53, "x"}, 4},
      {{Qt::Key_C, 54, "c"}, 5},
      {{Qt::Key_M, 58, "m"}, 12},
      {{Qt::Key_Comma, 59, ","}, 14},
      {{Qt::Key_Minus, 61, "-"}, 17},
      {{Qt::Key_Q, 24, "q"}, 17},
      {{Qt::Key_2, 11, "2"}, 18},
      {T, 24},
      {Z, 26},
      {{Qt::Key_U, 30, "u"}, 28},
      {I, 29},
      {P, 33},
      {{Qt::Key_ssharp, 20, "ß"}, 34},
      {{Qt::Key_Udiaeresis, 34, "ü"}, 35},
      {Plus, 36},
  };
  return keys;
}

// Modifier flags as Qt reports them while the given modifier keys are down.
inline Qt::KeyboardModifiers Mods(bool shift, bool ctrl, bool alt) {
  Qt::KeyboardModifiers m;
  if (shift) m |= Qt::ShiftModifier;
  if (ctrl) m |= Qt::ControlModifier;
  if (alt) m |= Qt::AltModifier;
  return m;
}

// Keys go where the keyboard is: the focus widget of the program, else the piano.
inline QWidget *KeyTarget() {
  if (QWidget *w = QApplication::focusWidget()) return w;
  zan::PianoWindow *p = zan::LoadedPianoWindow();
  if (!p) return nullptr;
  QWidget *w = p->focusWidget();
  return w ? w : p->helpButton;
}

inline void SendKey(QEvent::Type type, const Key &k, Qt::KeyboardModifiers mods = {},
                    bool autoRepeat = false) {
  QWidget *target = KeyTarget();
  QVERIFY(target);
  if (k.keypad) mods |= Qt::KeypadModifier;
  // A modifier key's own event carries the modifier state before the press / release.
  QKeyEvent ev(type, k.qt, mods, k.scan, 0, 0, QString::fromUtf8(k.text), autoRepeat);
  static quint64 time = 0;  // events of the platform each carry their own time
  ev.setTimestamp(++time);
  QApplication::sendEvent(target, &ev);
}
inline void Press(const Key &k, Qt::KeyboardModifiers mods = {}, bool autoRepeat = false) {
  SendKey(QEvent::KeyPress, k, mods, autoRepeat);
}
inline void Release(const Key &k, Qt::KeyboardModifiers mods = {}, bool autoRepeat = false) {
  SendKey(QEvent::KeyRelease, k, mods, autoRepeat);
}
inline void Tap(const Key &k, Qt::KeyboardModifiers mods = {}) {
  Press(k, mods);
  if (zan::LoadedPianoWindow()) Release(k, mods);
}

// A point on key i in window coordinates: white keys below the black ones.
inline QPoint KeyPoint(zan::PianoWindow *p, int i) {
  using namespace zan::piano;
  const int x = KeyLeft(i) + KeyWidth(i) / 2;
  const int y = IsBlackKey(i) ? KeyTop + KeyHeight(i) / 2 : KeyTop + KeyHeight(i) - 100;
  return p->keyBed->mapTo(p, QPoint(zan::Twips(x), zan::Twips(y)));
}

// Mouse through the window, as the platform delivers it: the widget under the pointer gets
// the press, and the one pressed keeps the pointer until the release.
inline void MousePress(QWidget *w, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos) {
  QTest::mousePress(w->windowHandle(), b, m, pos);
}
inline void MouseRelease(QWidget *w, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos) {
  QTest::mouseRelease(w->windowHandle(), b, m, pos);
}
inline void MouseMove(QWidget *w, QPoint pos) { QTest::mouseMove(w->windowHandle(), pos); }

// The messages the recorder took, in order.
inline std::vector<zan::MidiMessage> Sent(const zan::midi::Recorder &r) { return r.messages(); }
inline QString Fmt(const std::vector<zan::MidiMessage> &v) {
  QStringList parts;
  for (const auto &m : v)
    parts << QStringLiteral("%1 %2 %3").arg(m.status, 2, 16).arg(m.data1).arg(m.data2);
  return parts.join(QStringLiteral(", "));
}

}  // namespace pianotest
