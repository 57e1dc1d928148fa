#include <QApplication>
#include <QIcon>
#include <QPixmapCache>

#include "main_window/main_window.h"
#include "shared/paths.h"
#include "shared/program_end.h"
#include "shared/settings.h"
#include "shared/view_choices.h"
#include "threed/palette.h"

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  // The style keeps the pixmaps it drew for controls in this cache, under keys that each new
  // window's palette makes new: up to Qt's 10 MB, every opening of the piano window would
  // leave its set behind. A few windows' worth is plenty to redraw quickly.
  QPixmapCache::setCacheLimit(1024);
  QApplication::setApplicationName(QStringLiteral("zan-quintenzirkel"));
  zan::UseDesignPalette();
#ifdef ZAN_DESKTOP_FILE_NAME
  QGuiApplication::setDesktopFileName(QStringLiteral(ZAN_DESKTOP_FILE_NAME));
#endif
  QIcon icon;
  for (int size : {16, 32, 64, 128}) icon.addFile(QStringLiteral(":/icon/%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  zan::ProgramDir = zan::ProgramDirOf();
  zan::OpenViewChoices(zan::ViewChoicesPath());

  zan::MainWindow window;
  // From here on a SIGTERM, SIGHUP or the session's end runs the main window's close sequence.
  zan::InstallEndRequests();
  // False: a second instance, or the terms of use declined.
  if (!window.Load() || zan::ProgramEnded()) return zan::ProgramExitCode();
  // The instance lock is held: no other save can be running.
  zan::RemoveInterruptedSaves();
  zan::RemoveInterruptedViewChoiceWrites();
  const int code = app.exec();
  return zan::ProgramEnded() ? zan::ProgramExitCode() : code;
}
