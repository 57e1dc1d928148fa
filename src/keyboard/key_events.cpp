#include "keyboard/key_events.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdint>

#include "keyboard/keycodes.h"

namespace zan::keyboard {

namespace {

// X11 and Wayland report the X key code as native scan code.
bool UsesX11KeyCodes() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

int KeyCodeOf(const QKeyEvent *event) {
  const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
#ifdef Q_OS_WIN
  if (event->nativeVirtualKey() != 0) return int(event->nativeVirtualKey());
#endif
  const std::uint32_t scan = UsesX11KeyCodes() ? event->nativeScanCode() : 0;
  return Translate(scan, event->key(), keypad, event->text());
}

int ShiftOf(const QKeyEvent *event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  // AltGr counts as Ctrl and Alt held together.
  const bool altGr = m.testFlag(Qt::GroupSwitchModifier);
  return ShiftState(m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier) || altGr,
                    m.testFlag(Qt::AltModifier) || altGr, KeyCodeOf(event),
                    event->type() == QEvent::KeyRelease);
}

}  // namespace zan::keyboard
