#include "keyboard/x11_autorepeat.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb) && defined(ZAN_HAVE_XCB_XKB)
#include <QtGui/qguiapplication_platform.h>
// The XKB header names a structure member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdint>
#include <cstdlib>
#endif

namespace zan::keyboard {

bool RequestDetectableAutoRepeat() {
#if QT_CONFIG(xcb) && defined(ZAN_HAVE_XCB_XKB)
  // The XKB request PerClientFlags on Qt's own XCB connection, which has set up XKB already.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  const xcb_xkb_per_client_flags_cookie_t cookie = xcb_xkb_per_client_flags(
      connection, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0, 0, 0);
  xcb_generic_error_t *error = nullptr;
  xcb_xkb_per_client_flags_reply_t *answer =
      xcb_xkb_per_client_flags_reply(connection, cookie, &error);
  const bool granted = answer && (answer->value & detectable) != 0;
  std::free(answer);
  std::free(error);
  return granted;
#else
  return false;
#endif
}

}  // namespace zan::keyboard
