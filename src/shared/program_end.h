#pragma once
// The end of the program: after the main window's close sequence, and on a request from
// outside (the session ends, SIGTERM, SIGHUP), which runs that close sequence first.

namespace zan {

// Ends the program: releases the instance lock (its file goes) and leaves every running event
// loop, so that main returns with `code` and the process ends the ordinary way. From here on no
// close handler of any window runs and nothing more is saved. It returns to its caller, which
// goes back to its event loop at once; a start-up step that called it (the terms dialog
// declined) ends the start-up, see ProgramEnded. Tests of the main window may replace it.
void EndProgram(int code);
inline void (*EndProgramOverride)(int code) = nullptr;

// Whether EndProgram has run, and the code it was given (0 before).
bool ProgramEnded();
int ProgramExitCode();

// What a request from outside does: closes the main window, whose close handler runs the close
// sequence (the piano window's unload saves its settings) and ends the program; with no main
// window, ends the program directly. Nothing happens once the program has ended.
void RequestProgramEnd();

// From now on the session's end (commit-data request, application about to quit), SIGTERM and
// SIGHUP call RequestProgramEnd on the user-interface thread. Needs the application object.
void InstallEndRequests();

}  // namespace zan
