/*
 * Builds a small forwarding page as bytes, derives its path and swaps it into place whole;
 * separately, it turns twip positions into a pointer pixel.
 */
#include "about/web_link_page.h"

#include <cmath>

#include "shared/file_replace.h"
#include "shared/paths.h"

namespace zan {

QByteArray WebLinkPageBytes(const QString &domain) {
  // Latin-1 here matches the charset that the page declares in its head.
  const QByteArray d = domain.toLatin1();
  const QByteArray crlf = "\r\n";
  QByteArray page;
  page +=
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
      "\"http://www.w3.org/TR/html4/strict.dtd\">" +
      crlf;
  page +=
      "<html><head><meta content=\"text/html; charset=ISO-8859-1\" "
      "http-equiv=\"content-type\"><title>Weiterleitung zu ZANProductions</title>" +
      crlf;
  page +=
      "<meta http-equiv=\"refresh\" content=\"2; URL=http://www." + d + "/\"></head><body>" + crlf;
  page += "Falls Sie nicht automatisch zu " + d + " weitergeleitet werden, so klicken Sie bitte " +
          "<a href=\"http://www." + d + "\">hier</a>.<br></body></html>" + crlf;
  return page;
}

QString WebLinkPagePath(const QString &dir) {
  return JoinProgramPath(dir, QString::fromLatin1(WebLinkPageName));
}

bool WriteWebLinkPage(const QString &path, const QString &domain) {
  // ReplaceFile reports success as 0, so the comparison turns its code into the bool.
  return ReplaceFile(path, WebLinkPageBytes(domain)) == 0;
}

QPoint AboutPointerPixel(int windowLeftTwips, int windowTopTwips, int buttonLeftTwips,
                         int buttonTopTwips, double twipsPerPixelX, double twipsPerPixelY) {
  // With the window at 1500, 1500, the button at 1260, 2520 and 15 twips per pixel, x is 4020 / 15
  // = 268 and y is 5028 / 15 = 335.2, rounded to 335.
  const double x = (windowLeftTwips + 2.0 * buttonLeftTwips) / twipsPerPixelX;
  const double y = (windowTopTwips + 1.4 * buttonTopTwips) / twipsPerPixelY;
  return QPoint(int(std::lround(x)), int(std::lround(y)));
}

}  // namespace zan
