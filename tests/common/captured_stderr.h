#pragma once
// What the process writes to standard error while one of these lives: the descriptor is
// pointed at a file of its own and put back on take().
#include <unistd.h>

#include <QString>
#include <QTemporaryFile>
#include <cstdio>

namespace zan::test {

class CapturedStderr {
 public:
  CapturedStderr() {
    if (!file_.open()) return;
    std::fflush(stderr);
    saved_ = dup(2);
    dup2(file_.handle(), 2);
  }
  ~CapturedStderr() { restore(); }
  CapturedStderr(const CapturedStderr &) = delete;
  CapturedStderr &operator=(const CapturedStderr &) = delete;

  // Ends the capture; returns what was written meanwhile.
  QString take() {
    restore();
    file_.seek(0);
    return QString::fromUtf8(file_.readAll());
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

}  // namespace zan::test
