// Program-wide state shared by every subsystem: the language, the accept and
// run flags, the state flags that the menu-state rules read, the log, the
// main window and the data folders.
//
// Worker threads (corrections, optimisations) poll OkFlag and RunFlag while the
// user interface sets them, so those two are atomic; everything else is plain
// shared state, kept consistent by the menus, which grey conflicting commands
// while a run is in progress.
#pragma once

#include <atomic>
#include <string>

namespace core {

// 1 Russian, 2 English; every bilingual text is a pair indexed by it.
extern int Language;

// The shared accept and success flag: a dialog sets it when accepted and
// clears it when cancelled; a failing step clears it and the command stops.
extern std::atomic<bool> OkFlag;
// A long run is in progress; Stop > Now clears it.
extern std::atomic<bool> RunFlag;
// Set while a propeller correction is prepared and runs.
extern bool CorrectionMode;

// Inputs of the menu-state rules.
extern bool ProjectOpen;
extern bool HullLoaded;
extern bool MotorLoaded;
extern bool PropLoaded;
extern bool HullSaved;
extern bool MotorSaved;
extern bool PropSaved;
extern bool ProjectSaved;
extern bool DragDone;
extern bool WorkingPointsDone;
extern bool PayloadSeriesMode;
extern bool TestDbOpen;

// The "Log=" setting and the unit of the open Log.txt (0: not open).
extern bool LogEnabled;
extern int LogUnit;

// Window number of the main child window (status lines, charts, text page).
constexpr int MainUnit = 10;

// Full paths of the data folders below the current folder, each ending in "/".
struct DataFolders {
    std::string Projects, Hulls, Motors, Props, Test, Pictures, Help;
};
extern DataFolders FolderPaths;
// Fills FolderPaths from the current folder.
void ResolveFolderPaths();

// Pixel width - 1 and height - 1 of the main window's drawing area.
struct Extent {
    int x = 639;
    int y = 479;
};
extern Extent DrawingExtent;

// Resets every value above to its start value (tests).
void ResetCoreState();

}  // namespace core
