/*
 * Asks the X server to report a held key as repeated presses without a release between them, and
 * says whether it agreed. The request goes out on Qt's own connection, through functions looked up
 * at run time. On another platform, or when the library or a function is not found, the answer is
 * false.
 */
#include "piano/x11_autorepeat.h"

#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

namespace zan {

#if QT_CONFIG(xcb)
namespace {

// The XKB request PerClientFlags on Qt's own XCB connection, through libxcb-xkb, which Qt's
// X11 support has loaded already (declared here, as its headers need not be installed).
struct xcb_connection_t;
struct PerClientFlagsCookie {
  unsigned int sequence;
};
// The fields lie as in the 32-byte reply of the protocol: 4 bytes, five 32-bit values, 8 of
// padding. Their order and sizes must stay.
struct PerClientFlagsReply {
  std::uint8_t response_type, deviceID;
  std::uint16_t sequence;
  std::uint32_t length, supported, value, autoCtrls, autoCtrlsValues;
  std::uint8_t pad[8];
};
using PerClientFlagsFn = PerClientFlagsCookie (*)(xcb_connection_t *, std::uint16_t, std::uint32_t,
                                                  std::uint32_t, std::uint32_t, std::uint32_t,
                                                  std::uint32_t);
using PerClientFlagsReplyFn = PerClientFlagsReply *(*)(xcb_connection_t *, PerClientFlagsCookie,
                                                       void **);
constexpr std::uint16_t UseCoreKeyboard = 0x100;
constexpr std::uint32_t DetectableAutoRepeat = 1;

}  // namespace
#endif

bool RequestDetectableAutoRepeat() {
#if QT_CONFIG(xcb)
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  auto *connection = x11 ? reinterpret_cast<xcb_connection_t *>(x11->connection()) : nullptr;
  if (!connection) return false;
  // RTLD_NOLOAD only finds a copy already in the process; the second call really loads one.
  void *lib = dlopen("libxcb-xkb.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) lib = dlopen("libxcb-xkb.so.1", RTLD_NOW);
  if (!lib) return false;
  auto request = reinterpret_cast<PerClientFlagsFn>(dlsym(lib, "xcb_xkb_per_client_flags"));
  auto reply =
      reinterpret_cast<PerClientFlagsReplyFn>(dlsym(lib, "xcb_xkb_per_client_flags_reply"));
  if (!request || !reply) return false;
  // The first flag selects the bit to change, the second sets it; the zeros leave the automatic
  // controls alone.
  const PerClientFlagsCookie cookie =
      request(connection, UseCoreKeyboard, DetectableAutoRepeat, DetectableAutoRepeat, 0, 0, 0);
  void *error = nullptr;
  // Waits for the server's answer; null means the request failed.
  PerClientFlagsReply *answer = reply(connection, cookie, &error);
  const bool granted = answer && (answer->value & DetectableAutoRepeat) != 0;
  // libxcb allocates both with malloc and leaves them to the caller; free accepts null.
  std::free(answer);
  std::free(error);
  return granted;
#else
  return false;
#endif
}

}  // namespace zan
