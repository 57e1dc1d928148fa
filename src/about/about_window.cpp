#include "about/about_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "about/web_link_page.h"
#include "desktop/desktop.h"
#include "desktop/window_withdraw.h"
#include "shared/forms.h"
#include "shared/info_texts.h"
#include "shared/paths.h"
#include "shared/shared.h"
#include "shared/twips.h"
#include "threed/threed.h"

namespace zan {

namespace {

// Position of the picture button in the container, in twips.
constexpr int ButtonLeft = 1260, ButtonTop = 2520;

// A panel that shows an ornament picture instead of its glyph; the glyph stays its caption
// (and accessible name) and is drawn when the picture is missing.
class OrnamentPanel : public SSPanel {
 public:
  OrnamentPanel(QWidget *parent, const QString &glyph, const QString &picture)
      : SSPanel(parent, glyph), picture_(picture) {}

 protected:
  void paintEvent(QPaintEvent *event) override {
    if (picture_.isNull()) {
      SSPanel::paintEvent(event);
      return;
    }
    QPainter p(this);
    p.fillRect(rect(), background());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int side = qMin(width(), height());
    p.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side), picture_);
  }

 private:
  QPixmap picture_;
};

QFont SansSerif(double points) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  return font;
}

}  // namespace

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Über"));  // the design name of this window
  setModal(true);
  // The window's own font, used by the panels that name no other.
  setFont(SansSerif(8.25));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WindowGrey);
  setPalette(pal);
  setAutoFillBackground(true);

  struct Place {
    SSPanel *AboutWindow::*panel;
    int index;
    bool inContainer;
    int left, top, width, height;
    QString caption;
    double points;  // 0: the window's default font
  };
  const Place places[] = {
      {&AboutWindow::titleText, 1, true, 120, 120, 3672, 372, QString(), 7.8},
      {&AboutWindow::rightsText, 2, true, 120, 540, 3672, 312, RightsLine(), 7.8},
      {&AboutWindow::authorText, 3, true, 120, 900, 3672, 312, QString::fromUtf8(AuthorName), 7.8},
      {&AboutWindow::streetText, 4, true, 120, 1260, 3672, 252, QString::fromUtf8(AuthorStreet), 0},
      {&AboutWindow::cityText, 5, false, 120, 1500, 3672, 252, QString::fromUtf8(AuthorCity), 0},
      {&AboutWindow::webAddressText, 8, true, 120, 1860, 3672, 252,
       QStringLiteral("http://") + QString::fromUtf8(MakerDomain), 0},
      {&AboutWindow::emailText, 9, false, 120, 2160, 3672, 252, QString(), 0},
  };

  container = new SSPanel(this);
  container->setObjectName(QStringLiteral("Panel_0"));
  container->setGeometry(TwipRect(0, 0, 3912, 3732));
  for (const Place &pl : places) {
    SSPanel *panel =
        new SSPanel(pl.inContainer ? container : static_cast<QWidget *>(this), pl.caption);
    panel->setObjectName(QStringLiteral("Panel_%1").arg(pl.index));
    panel->setGeometry(TwipRect(pl.left, pl.top, pl.width, pl.height));
    panel->setBevel(BevelNone);
    if (pl.points > 0) panel->setFont(SansSerif(pl.points));
    this->*pl.panel = panel;
  }
  // The ornaments beside the button: a leaf turned to the left and one turned to the right.
  leftOrnament = new OrnamentPanel(container, QString(QChar(0x2619)),
                                   QStringLiteral(":/about/ornament_left.png"));
  rightOrnament = new OrnamentPanel(container, QString(QChar(0x2767)),
                                    QStringLiteral(":/about/ornament_right.png"));
  leftOrnament->setGeometry(TwipRect(120, 3000, 615, 615));
  rightOrnament->setGeometry(TwipRect(3180, 3000, 615, 615));
  leftOrnament->setObjectName(QStringLiteral("Panel_6"));
  rightOrnament->setObjectName(QStringLiteral("Panel_7"));
  for (SSPanel *ornament : {leftOrnament, rightOrnament}) ornament->setBevel(BevelNone);
  // The city and e-mail lines lie on the window in front of the container.
  cityText->raise();
  emailText->raise();

  webSiteButton = new SSCommand(container);
  webSiteButton->setObjectName(QStringLiteral("Command3D1"));
  webSiteButton->setGeometry(TwipRect(ButtonLeft, ButtonTop, 1455, 1095));
  webSiteButton->setPicture(LoadPicture(QStringLiteral(":/about/evening_sky.png")));
  webSiteButton->setAccessibleName(QStringLiteral("http://www.") + QString::fromUtf8(MakerDomain));
  webSiteButton->setFocus();
  connect(webSiteButton, &SSCommand::clicked, this, &AboutWindow::onWebSiteClicked);
  connect(webSiteButton, &SSCommand::keyPressed, this, &AboutWindow::onWebSiteKeyDown);

  // Fit: the client area is exactly the container; the border is fixed.
  setFixedSize(container->size());
  RetranslateUi();
}

void AboutWindow::RetranslateUi() {
  setWindowTitle(tr("Über ZAN Quintenzirkel"));
  titleText->setCaption(tr("Z A N  Quintenzirkel Vers. 3.0"));
  emailText->setCaption(tr(" E-Mail : %1").arg(QString::fromUtf8(MakerEmail)));
}

void AboutWindow::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (loaded_) return;
  loaded_ = true;
  Load();
}

void AboutWindow::Load() {
  // Centre the outer window on the screen (on Wayland the compositor places it instead).
  const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect area = scr ? scr->geometry() : QRect(0, 0, 640, 480);
  const QSize outer = frameGeometry().size();
  move(area.x() + (area.width() - outer.width()) / 2,
       area.y() + (area.height() - outer.height()) / 2);
  // Put the pointer over the picture button; positions in twips, 15 to the logical pixel.
  const QPoint at = frameGeometry().topLeft();
  const QPoint pixel = AboutPointerPixel(at.x() * TwipsPerPixel, at.y() * TwipsPerPixel, ButtonLeft,
                                         ButtonTop, TwipsPerPixel, TwipsPerPixel);
  desktop::SetCursorPos(pixel.x(), pixel.y());
}

void AboutWindow::onWebSiteClicked() {
  if (closing_) return;
  closing_ = true;
  const QString path = WebLinkPagePath(DataDir());
  WriteWebLinkPage(path, QString::fromUtf8(MakerDomain));
  desktop::OpenDocument(path);
  accept();
}

void AboutWindow::onWebSiteKeyDown(QKeyEvent *event) {
  // Any key closes the window without the page; the key goes no further.
  event->accept();
  if (closing_) return;
  closing_ = true;
  reject();
}

void AboutWindow::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  if (event->type() != QEvent::WindowStateChange) return;
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
    // Undo it once the state change has been handled by the platform.
    QTimer::singleShot(0, this, [this] { setWindowState(Qt::WindowNoState); });
  }
}

void AboutWindow::done(int result) {
  // The main window below takes the keyboard as this window goes, also where the
  // compositor would first fade it out.
  desktop::WithdrawBeforeHide(windowHandle());
  QDialog::done(result);
}

void ShowAboutWindow() {
  AboutWindow window(MainWindowWidget && MainWindowWidget->isVisible() ? MainWindowWidget
                                                                       : nullptr);
  window.exec();
}

}  // namespace zan
