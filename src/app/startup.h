// Start-up: the hook that reads the settings and builds the menu bar before
// the frame window is shown, and the main routine that sets up the main
// window, the welcome line, the data folders, colours, panes and log, and
// opens the databases and the pitch-group file.
//
// The program's main calls, in this order:
//     platform::InitApplication(argc, argv);
//     app::StartProgram();            // creates and shows the frame itself
//     return platform::RunEventLoop();
// StartProgram runs the start-up steps on the user-interface thread before
// the event loop starts; a start-up that fails (a database that cannot be
// opened, or a working folder that another copy of the program holds) ends
// the program through platform::EndProgram, so the event loop then returns
// at once.  A database that fails is named in a last box that says the
// program cannot start and what to do.  The main then gives up the working
// folder's lock.  With the "Log=" setting on, a log that cannot be written
// is named once, in a warning, and the start goes on without it.
#pragma once

#include <functional>
#include <string>

namespace app {

// Reads the settings and builds the menu bar; always true.
bool INITIALSETTINGS();

// The start-up steps of the main routine, the first of them the lock of the
// working folder.  False when the program was ended during start-up (another
// copy works in the folder, or a database or the pitch-group file could not
// be read).
bool MainProgram();

// StartFrame, INITIALSETTINGS, ShowFrame, MainProgram.
void StartProgram();

// Fills the slots through which the lower libraries call the upper ones
// (core/slots.h, records/slots.h, solvers/slots.h, app/slots.h) and the
// platform's dialog-failed handler.  A slot without a routine yet keeps its
// default.  MainProgram calls it first.
void ConnectSlots();

// How the program ends (platform::EndProgram; tests replace it).
extern std::function<void(int exitCode)> EndProgramRoutine;

// The welcome line: "Welcome to Zavrion Ver. 2.7!" in English, the Russian
// greeting for any other language.
std::string WelcomeLine();

}  // namespace app
