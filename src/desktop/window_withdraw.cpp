/*
 * Takes a Wayland window's picture away just before it is hidden, by committing an empty surface
 * through Qt's native handles. On other platforms, or built without ZAN_HAVE_WAYLAND_SURFACE, it
 * does nothing.
 */
#include "desktop/window_withdraw.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef ZAN_HAVE_WAYLAND_SURFACE
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>
#endif

namespace zan::desktop {

void WithdrawBeforeHide(QWindow *window) {
#ifdef ZAN_HAVE_WAYLAND_SURFACE
  if (!window || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
  if (!native) return;
  auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
  auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
  if (!surface || !display) return;
  // No buffer: the compositor takes the window off the screen now, not after a fade.
  wl_surface_attach(surface, nullptr, 0, 0);
  // The attach is only pending state until a commit applies it.
  wl_surface_commit(surface);
  // Requests wait in the client's buffer; the flush sends them now.
  wl_display_flush(display);
#else
  (void)window;
#endif
}

}  // namespace zan::desktop
