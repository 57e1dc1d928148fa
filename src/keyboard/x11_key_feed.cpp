/*
 * Feeds the program-wide key tracker from the X events on Qt's own connection, before Qt turns
 * them into key events. Each press and release goes into the tracker and is counted by key code;
 * the widget-side watcher later takes one count per delivered event, and so knows that the tracker
 * has it already. After a focus-in the keys down are replaced as a whole, from a KeymapNotify or
 * by asking the server.
 */
#include "keyboard/x11_key_feed.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <array>

#include "keyboard/key_tracker.h"
#include "keyboard/keycodes.h"
#include "keyboard/program_keys.h"

#if QT_CONFIG(xcb) && defined(ZAN_HAVE_XCB_XKB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#define ZAN_X11_KEY_FEED 1
#endif

namespace zan::keyboard {
namespace {

// X events not yet delivered as key events, by X key code.
std::array<std::uint32_t, 256> gPendingPresses{}, gPendingReleases{};
bool gRunning = false;

// Uses up one counted event. Keys without an X key code have identities from 0x10000 up, past the
// table, so they give false and the caller reports them to the tracker itself.
bool Take(std::array<std::uint32_t, 256> &pending, std::uint32_t code) {
  if (!gRunning || code >= pending.size() || pending[code] == 0) return false;
  --pending[code];
  return true;
}

#ifdef ZAN_X11_KEY_FEED
class Feed : public QAbstractNativeEventFilter {
 public:
  explicit Feed(xcb_connection_t *connection) : connection_(connection) {}

  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (type != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client.
    const std::uint8_t kind = event->response_type & 0x7F;
    // The keyboard's state follows a focus-in at once, where the window asked for it.
    if (awaitingKeymap_ && kind != XCB_KEYMAP_NOTIFY) {
      // KeymapNotify comes directly after FocusIn; another event here means the window had not
      // selected it, so the server is asked.
      awaitingKeymap_ = false;
      RereadProgramKeys();
    }
    switch (kind) {
      case XCB_KEY_PRESS: {
        const std::uint8_t code = reinterpret_cast<const xcb_key_press_event_t *>(event)->detail;
        ProgramKeys().Press({code, FromX11KeyCode(code)});
        // Repeats count too, as each is delivered: a key held for three presses leaves 3 here.
        ++gPendingPresses[code];
        break;
      }
      case XCB_KEY_RELEASE: {
        const std::uint8_t code = reinterpret_cast<const xcb_key_release_event_t *>(event)->detail;
        ProgramKeys().Release(code);
        ++gPendingReleases[code];
        break;
      }
      case XCB_FOCUS_IN:
        awaitingKeymap_ = true;
        break;
      case XCB_KEYMAP_NOTIFY:
        awaitingKeymap_ = false;
        Keymap(reinterpret_cast<const xcb_keymap_notify_event_t *>(event)->keys);
        break;
      case XCB_MAP_NOTIFY:
        AskForKeymap(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
        break;
      default:
        break;
    }
    // Qt must still handle the event, or the delivery that uses up the count never comes.
    return false;
  }

 private:
  // The key vector of a KeymapNotify covers key codes 8 to 255.
  static void Keymap(const std::uint8_t (&keys)[31]) {
    std::vector<KeyTracker::Key> down;
    // The vector lacks the byte for codes 0 to 7, hence the - 1: code 38 is bit 6 of keys[3].
    for (std::uint32_t code = 8; code < 256; ++code)
      if (keys[code / 8 - 1] & (1u << (code % 8))) down.push_back({code, FromX11KeyCode(code)});
    ProgramKeys().Replace(down);
  }

  // Adds the keyboard's state after a focus-in to what the window already receives.
  void AskForKeymap(xcb_window_t window) {
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    if (!attributes) return;
    // The request replaces this client's whole mask, so the bits Qt selected are kept.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_KEYMAP_STATE;
    std::free(attributes);
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }

  xcb_connection_t *connection_;
  bool awaitingKeymap_ = false;
};
#endif

}  // namespace

bool StartX11KeyFeed() {
#ifdef ZAN_X11_KEY_FEED
  if (gRunning) return true;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  static Feed feed(connection);
  qApp->installNativeEventFilter(&feed);
  gRunning = true;
  return true;
#else
  return false;
#endif
}

bool X11KeyFeedRunning() { return gRunning; }

bool TakeX11Press(std::uint32_t code) { return Take(gPendingPresses, code); }
bool TakeX11Release(std::uint32_t code) { return Take(gPendingReleases, code); }

}  // namespace zan::keyboard
