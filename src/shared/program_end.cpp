#include "shared/program_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

#include "desktop/desktop.h"
#include "shared/forms.h"

namespace zan {
namespace {

bool ended = false;
int exitCode = 0;

// The signal handler only writes a byte here; the notifier reads it on the UI thread.
int signalPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

void OnSignalPipeReadable() {
  char buffer[64];
  while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
  }
  RequestProgramEnd();
}

}  // namespace

void EndProgram(int code) {
  if (EndProgramOverride) {
    EndProgramOverride(code);
    return;
  }
  if (ended) return;
  ended = true;
  exitCode = code;
  desktop::ReleaseInstanceLock();
  // Every running loop returns, the nested ones of modal windows too; a loop started after this
  // returns at once.
  QCoreApplication::exit(code);
}

bool ProgramEnded() { return ended; }
int ProgramExitCode() { return exitCode; }

void RequestProgramEnd() {
  if (ended) return;
  if (MainWindowWidget) {
    MainWindowWidget->close();
  } else {
    EndProgram(0);
  }
}

void InstallEndRequests() {
  auto *app = QCoreApplication::instance();
  if (!app || signalPipe[0] >= 0) return;
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &OnSignalPipeReadable);
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
  }
  if (auto *gui = qobject_cast<QGuiApplication *>(app)) {
    QObject::connect(gui, &QGuiApplication::commitDataRequest, gui,
                     [](QSessionManager &) { RequestProgramEnd(); });
  }
  // A quit that did not come through the close sequence (the platform ending the application)
  // still runs it.
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, &RequestProgramEnd);
}

}  // namespace zan
