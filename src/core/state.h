// Program-wide state shared by every subsystem: the language, the accept and
// run flags, the state flags that the menu-state rules read, the log, the
// main window and the data folders.
//
// A long run's worker (a correction, an optimisation) reads this state while
// the user interface may change it: the flags, the language and the display
// settings (which Window > Display Options changes during a run) are atomic.
// The data folders and the drawing extent are written once, during start-up,
// before any run can start, and only read after that.  The rest is plain
// shared state, kept consistent by the menus, which grey conflicting
// commands while a run is in progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace core {

// 1 Russian, 2 English; every bilingual text is a pair indexed by it.
extern std::atomic<int> Language;
// Sets Language and, with it, the language of the message boxes' standard
// buttons.  Every change of the program's language goes through here.
void SetLanguage(int language);

// The shared accept and success flag: a dialog sets it when accepted and
// clears it when cancelled; a failing step clears it and the command stops.
extern std::atomic<bool> OkFlag;
// A long run is in progress; Stop > Now clears it.
extern std::atomic<bool> RunFlag;
// Set while a propeller correction is prepared and runs.
extern std::atomic<bool> CorrectionMode;

// Inputs of the menu-state rules.
extern std::atomic<bool> ProjectOpen;
extern std::atomic<bool> HullLoaded;
extern std::atomic<bool> MotorLoaded;
extern std::atomic<bool> PropLoaded;
extern std::atomic<bool> HullSaved;
extern std::atomic<bool> MotorSaved;
extern std::atomic<bool> PropSaved;
extern std::atomic<bool> ProjectSaved;
extern std::atomic<bool> DragDone;
extern std::atomic<bool> WorkingPointsDone;
extern std::atomic<bool> PayloadSeriesMode;
extern std::atomic<bool> TestDbOpen;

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
// Fills FolderPaths from the current folder (start-up only).
void ResolveFolderPaths();

// Pixel width - 1 and height - 1 of the main window's drawing area, read
// once at start-up after the frame is maximised and never changed after.
struct Extent {
    int x = 639;
    int y = 479;
};
extern Extent DrawingExtent;

// Display and program settings of duvaro.ini (read at start-up, written at
// exit).  The 8-bit values are held in their stored widths.
extern std::atomic<std::int8_t> Colorscheme;   // colour scheme of the colour table, 1..3
extern std::atomic<float> LineWeight;          // chart line weight in pixels
extern std::atomic<std::int8_t> ScrFontCorr;   // size step added to the text-output font
extern std::atomic<std::int8_t> CapFontCorr;   // size step added to the chart font
extern std::atomic<std::int8_t> SpeedUnits;    // 1 km/h, 2 mph, 3 knots
extern std::atomic<bool> ShowMarkers;          // "Circ=": markers at the data points
extern std::atomic<bool> SmoothCurves;         // "Spline=": smoothed chart curves
extern std::atomic<bool> ShowStdDev;           // "CKO=": standard-deviation tags
extern std::int32_t MonTest;      // kept from the file and written back

// The current project's name without folder and extension (UTF-8, at most
// 128 characters, no trailing blanks; empty for a new project), and the name
// read from the settings file at start-up.
extern std::string ProjectName;
extern std::string StartupProjectName;

// "Zavrion Ver. 2.7" and the two caption lines of every chart: line 1 a
// notice, line 2 the program title.
extern const char* const ProgramTitle;
extern std::string CaptionLines[3];   // [1], [2] used
// Local date and time of the start, "Www Mmm dd hh:mm:ss yyyy".
extern std::string StartStamp;

// The project's link to the sea-trial tests and the selection summary:
// the key of the test the project was made from (stored in the project
// file; 0 = none), the key of the test record the project was loaded from,
// the test picked in the test list (0 = none) and the prop count of the last
// selection summary.
extern std::int32_t UsedTest;
extern std::int32_t SelectedTestKey;
extern int SelectedTestIndex;
extern std::int32_t ShownPropCount;
// The record names typed in the last hull, motor and prop data dialogs
// (UTF-8), one per kind, used by that kind's Save and Save As: with one name
// shared by the three, Motor > Save after Hull > Data would compare the motor
// with the hull's name and could rename the motor record after the hull.
extern std::string EditedHullName;
extern std::string EditedMotorName;
extern std::string EditedPropName;
// The payload-series sample of the project is loaded.
extern bool SeriesSampleLoaded;
// Cleared by New, Open and Exit when the user declines to lose unsaved data.
extern bool UpgradeNeeded;

// False until the start-up steps have finished: the menus stay greyed.
extern bool StartupFinished;

// Resets the settings above to their start values (tests).
void ResetSettingsState();

// Resets every value above to its start value (tests).
void ResetCoreState();

// Registers the program resets of the platform and of core (platform/state.h):
// ResetCoreState, the slots of core/slots.h, the status output's position and
// observer, and the help topic.
void RegisterResets();

}  // namespace core
