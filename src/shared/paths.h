#pragma once
// Where the files beside the program live.
#include <QByteArray>
#include <QString>

namespace zan {

// The files the program keeps beside itself (or in its configuration directory): the web
// link page the About window writes; the settings file is shared/settings.h's.
inline constexpr char WebLinkPageName[] = "ZAN-Prod.htm";

// The program's directory. Set from the executable's location at start; tests may point it
// elsewhere.
inline QString ProgramDir;

// The directory of the executable at exePath (the running program's own when empty) as a
// path every file call of the program can use. A directory whose name is not valid UTF-8
// (made on a system with another encoding) has no QString spelling that leads back to it:
// it is held open for the program's life and reached as /proc/<pid>/fd/<n>, which this
// process and the programs it starts (the desktop's document handler) can follow.
QString ProgramDirOf(const QByteArray &exePath = {});

// dir + "/" (unless dir already ends with a separator) + fileName.
QString JoinProgramPath(const QString &dir, const QString &fileName);

// JoinProgramPath(ProgramDir, fileName): the companion program and other files beside the
// executable.
QString ProgramPath(const QString &fileName);

// The directory for the files the program writes: the program directory when it can be
// written (portable use) and is not the "bin" directory of an installed prefix, else the user's
// configuration directory for this application.
QString DataDir();
QString DataPath(const QString &fileName);

// The path of an existing file named fileName in dir, matched without regard to letter case;
// empty when there is none.
QString FindFileNoCase(const QString &dir, const QString &fileName);

}  // namespace zan
