#include <QApplication>
#include <QIcon>

#include "main_window/quintenz.h"
#include "shared/paths.h"
#include "threed/palette.h"

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zan-quintenzirkel"));
  zan::UseDesignPalette();
#ifdef ZAN_DESKTOP_FILE_NAME
  QGuiApplication::setDesktopFileName(QStringLiteral(ZAN_DESKTOP_FILE_NAME));
#endif
  QIcon icon;
  for (int size : {16, 32, 64, 128}) icon.addFile(QStringLiteral(":/icon/%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  zan::ProgramDir = QCoreApplication::applicationDirPath();

  zan::Quintzir window;
  if (!window.Load()) return 0;
  return app.exec();
}
