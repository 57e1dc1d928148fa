#pragma once
// Desktop services that record each request instead of reaching the desktop; installed with
// desktop::InstallServices. Every request succeeds.
#include <QList>
#include <QPair>
#include <QStringList>

#include "desktop/desktop.h"

namespace zan::desktop {

struct Recorder final : Services {
  QStringList started;  // program paths
  QStringList opened;   // document paths
  QList<QPair<int, int>> cursor;

  bool StartProgram(const QString &path, const QStringList &) override {
    started << path;
    return true;
  }
  bool OpenDocument(const QString &path) override {
    opened << path;
    return true;
  }
  void SetCursorPos(int x, int y) override { cursor.append({x, y}); }
};

}  // namespace zan::desktop
