#include "keyboard/program_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "keyboard/key_events.h"
#include "keyboard/keycodes.h"
#include "keyboard/x11_autorepeat.h"
#include "keyboard/x11_key_feed.h"

#if QT_CONFIG(xcb) && defined(ZAN_HAVE_XCB_XKB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace zan::keyboard {
namespace {

// Physical identity: the X key code where the platform gives one, else the key code.
KeyTracker::Key KeyOf(const QKeyEvent *e) {
  const int code = KeyCodeOf(e);
  const std::uint32_t scan = e->nativeScanCode();
  return {scan != 0 ? scan : 0x10000u + std::uint32_t(code), code, e->spontaneous()};
}

class Watcher : public QObject {
 public:
  using QObject::QObject;

  const QKeyEvent *last = nullptr;
  QEvent::Type lastType = QEvent::None;
  quint64 lastTime = 0;
  KeyTracker::Key lastKey;
  QPointer<QObject> lastReceiver;
  bool lastRepeat = false;

  bool SameAsLast(const QObject *receiver, const QKeyEvent *e, const KeyTracker::Key &k) const {
    // A key event that travels up to the parent widgets passes here once per widget; a new
    // event (perhaps at the address of the last one) goes to the focus widget again.
    if (e != last || e->type() != lastType || e->timestamp() != lastTime ||
        k.physical != lastKey.physical || !lastReceiver || receiver == lastReceiver)
      return false;
    for (const QObject *o = lastReceiver->parent(); o; o = o->parent())
      if (o == receiver) return true;
    return false;
  }

 protected:
  bool eventFilter(QObject *receiver, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    // Key events reach a window first and then its focus widget. Only the widget's delivery
    // counts: an accessibility bridge may take the window's and deliver a copy later.
    if (!receiver->isWidgetType()) return false;
    auto *e = static_cast<QKeyEvent *>(event);
    const KeyTracker::Key k = KeyOf(e);
    if (SameAsLast(receiver, e, k)) return false;
    last = e;
    lastType = type;
    lastTime = e->timestamp();
    lastKey = k;
    lastReceiver = receiver;
    KeyTracker &keys = ProgramKeys();
    if (type == QEvent::KeyPress) {
      // The X events are in the tracker already; an event the program made is learnt here.
      if (!TakeX11Press(k.physical)) keys.Press(k);
      lastRepeat = e->isAutoRepeat() || !keys.TakePress(k.physical);
    } else {
      lastRepeat = e->isAutoRepeat();
      if (TakeX11Release(k.physical))
        keys.TakeRelease(k.physical);
      else if (!lastRepeat) {
        keys.Release(k.physical);
        keys.TakeRelease(k.physical);
      }
    }
    return false;
  }
};

Watcher *gWatcher = nullptr;

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

void WatchProgramKeys() {
  if (gWatcher || !qApp) return;
  gWatcher = new Watcher(qApp);
  qApp->installEventFilter(gWatcher);
  // With auto-repeat as presses only, the X events tell what is down as they happen.
  if (RequestDetectableAutoRepeat()) StartX11KeyFeed();
  if (X11KeyFeedRunning()) return;
  // Otherwise the key events do. Within the program every release arrives here, whichever
  // window has the keyboard; while another program has it, they go there.
  static bool away = false;
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, gWatcher, [](QWindow *now) {
    if (!now) {
      away = true;
    } else if (away) {
      away = false;
      // Where the platform cannot be asked, the releases missed count as done.
      if (KeysDownOnServer())
        RereadProgramKeys();
      else
        ProgramKeys().Replace({});
    }
  });
}

bool IsRepeatKey(const QKeyEvent *event) {
  if (gWatcher && gWatcher->last == event && gWatcher->lastType == event->type())
    return gWatcher->lastRepeat;
  return event->isAutoRepeat();
}

int ShiftStateOf(const QKeyEvent *event) {
  int state = ShiftOf(event);
  const KeyTracker &keys = ProgramKeys();
  const int code = KeyCodeOf(event);
  const bool release = event->type() == QEvent::KeyRelease;
  // The event's own modifiers cannot tell which Shift key went up.
  if (keys.ShiftDown() || (!release && code == Shift)) state |= ShiftBit;
  if (keys.CtrlDown()) state |= CtrlBit;
  if (keys.AltDown()) state |= AltBit;
  return state;
}

KeyStroke ClassifyKey(const QKeyEvent *event) {
  KeyStroke k;
  k.code = KeyCodeOf(event);
  k.shift = ShiftStateOf(event);
  k.release = event->type() == QEvent::KeyRelease;
  k.repeat = IsRepeatKey(event);
  return k;
}

std::optional<std::vector<KeyTracker::Key>> KeysDownOnServer() {
#if QT_CONFIG(xcb) && defined(ZAN_HAVE_XCB_XKB)
  if (!OnX11()) return std::nullopt;
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  xcb_generic_error_t *error = nullptr;
  xcb_query_keymap_reply_t *reply =
      xcb_query_keymap_reply(connection, xcb_query_keymap(connection), &error);
  std::free(error);
  if (!reply) return std::nullopt;
  std::vector<KeyTracker::Key> down;
  for (std::uint32_t code = 8; code < 256; ++code)
    if (reply->keys[code / 8] & (1u << (code % 8))) down.push_back({code, FromX11KeyCode(code)});
  std::free(reply);
  return down;
#else
  return std::nullopt;
#endif
}

void RereadProgramKeys() {
  if (auto down = KeysDownOnServer()) ProgramKeys().Replace(*down);
}

}  // namespace zan::keyboard
