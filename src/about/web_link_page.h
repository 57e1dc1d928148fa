#pragma once
// The web link page "ZAN-Prod.htm": a small HTML 4.01 page that forwards the browser to
// the maker's web site after two seconds. Window-free, so that its bytes can be checked.
#include <QByteArray>
#include <QPoint>
#include <QString>

#include "shared/paths.h"

namespace zan {

// WebLinkPageName, the page's file name beside the program: shared/paths.h.

// The four lines of the page for the given domain (without "www."), ISO 8859-1, each
// ended by CR LF.
QByteArray WebLinkPageBytes(const QString &domain);

// dir, a separator unless dir already ends with one, and "ZAN-Prod.htm".
QString WebLinkPagePath(const QString &dir);

// Writes the page through a temporary file that replaces the entry at `path` once complete
// (ReplaceFile): a link placed at that name is replaced, never written through. Returns whether
// the page was written; the caller goes on either way, and a failed write leaves the previous
// page (or none) and no partial one.
bool WriteWebLinkPage(const QString &path, const QString &domain);

// Where the About window puts the pointer: over its picture button, given the window's
// outer top-left corner and the button's position in its container, all in twips, and
// the twips per pixel of the screen. The result is in pixels, rounded to the nearest.
QPoint AboutPointerPixel(int windowLeftTwips, int windowTopTwips, int buttonLeftTwips,
                         int buttonTopTwips, double twipsPerPixelX, double twipsPerPixelY);

}  // namespace zan
