/*
 * Defines the state shared across the program and the functions that return it to starting values.
 * ResetCoreLibrary calls ResetCoreState, which calls ResetSettingsState, and RegisterResets hands
 * that chain to the platform layer. Many flags are atomic, so the worker thread and the user
 * interface can both touch them.
 */
#include "core/state.h"

#include "core/help.h"
#include "core/slots.h"
#include "core/status.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/state.h"

namespace core {

std::atomic<int> Language{1};

// Change the language through here: assigning Language directly would leave the message boxes in
// the previous one.
void SetLanguage(int language)
{
    Language = language;
    platform::SetMessageBoxLanguage(language);
}

std::atomic<bool> OkFlag{false};
std::atomic<bool> RunFlag{false};
std::atomic<bool> CorrectionMode{false};

std::atomic<bool> ProjectOpen{false};
std::atomic<bool> HullLoaded{false};
std::atomic<bool> MotorLoaded{false};
std::atomic<bool> PropLoaded{false};
std::atomic<bool> HullSaved{false};
std::atomic<bool> MotorSaved{false};
std::atomic<bool> PropSaved{false};
std::atomic<bool> ProjectSaved{false};
std::atomic<bool> DragDone{false};
std::atomic<bool> WorkingPointsDone{false};
std::atomic<bool> PayloadSeriesMode{false};
std::atomic<bool> TestDbOpen{false};

bool LogEnabled = false;
// Zero means no log is open; WriteLog and CloseLog both test for it.
int LogUnit = 0;

DataFolders FolderPaths;
Extent DrawingExtent;

std::atomic<std::int8_t> Colorscheme{1};
std::atomic<float> LineWeight{2.0f};
std::atomic<std::int8_t> ScrFontCorr{0};
std::atomic<std::int8_t> CapFontCorr{0};
std::atomic<std::int8_t> SpeedUnits{1};
std::atomic<bool> ShowMarkers{false};
std::atomic<bool> SmoothCurves{false};
std::atomic<bool> ShowStdDev{true};
std::int32_t MonTest = 0;

std::string ProjectName;
std::string StartupProjectName;

const char* const ProgramTitle = "Zavrion Ver. 2.7";
std::string CaptionLines[3] = {"", "Planing boat performance simulator", "Zavrion Ver. 2.7"};
std::string StartStamp;
bool StartupFinished = false;

std::int32_t UsedTest = 0;
std::int32_t SelectedTestKey = 0;
int SelectedTestIndex = 0;
std::int32_t ShownPropCount = 0;
std::string EditedHullName;
std::string EditedMotorName;
std::string EditedPropName;
bool SeriesSampleLoaded = false;
bool UpgradeNeeded = false;

// Repeats the initial values given at the definitions above, so a default changed in one place
// must be changed in the other.
void ResetSettingsState()
{
    Colorscheme = 1;
    LineWeight = 2.0f;
    ScrFontCorr = 0;
    CapFontCorr = 0;
    SpeedUnits = 1;
    ShowMarkers = false;
    SmoothCurves = false;
    ShowStdDev = true;
    MonTest = 0;
    ProjectName.clear();
    StartupProjectName.clear();
}

// The paths are fixed from the current folder at the time of the call; a later change of folder
// does not move them until this runs again.
void ResolveFolderPaths()
{
    std::string base = platform::CurrentFolder();
    // The empty test must come first, since back() on an empty string is undefined. A base of
    // "/data" gives "/data/Projects/", while "/" stays as it is and gives "/Projects/".
    if (base.empty() || base.back() != '/')
        base += '/';
    FolderPaths.Projects = base + "Projects/";
    FolderPaths.Hulls = base + "Hulls/";
    FolderPaths.Motors = base + "Motors/";
    FolderPaths.Props = base + "Props/";
    FolderPaths.Test = base + "Test/";
    FolderPaths.Pictures = base + "Pictures/";
    FolderPaths.Help = base + "Help/";
}

void ResetCoreState()
{
    SetLanguage(1);
    OkFlag = false;
    RunFlag = false;
    CorrectionMode = false;
    ProjectOpen = HullLoaded = MotorLoaded = PropLoaded = false;
    HullSaved = MotorSaved = PropSaved = ProjectSaved = false;
    DragDone = WorkingPointsDone = PayloadSeriesMode = TestDbOpen = false;
    LogEnabled = false;
    // Forgets the unit without closing it. The log code compares its temporary file's unit with
    // LogUnit, so after this it no longer treats that file as the current log.
    LogUnit = 0;
    FolderPaths = DataFolders{};
    DrawingExtent = Extent{};
    ResetSettingsState();
    StartStamp.clear();
    StartupFinished = false;
    UsedTest = SelectedTestKey = 0;
    SelectedTestIndex = 0;
    ShownPropCount = 0;
    EditedHullName.clear();
    EditedMotorName.clear();
    EditedPropName.clear();
    SeriesSampleLoaded = false;
    UpgradeNeeded = false;
}

namespace {

// Adds the help, slot and status state to the core reset. A new global of this library needs a
// line here or in ResetCoreState, or its value outlives a reset.
void ResetCoreLibrary()
{
    ResetCoreState();
    // After this, UpdateMenus and ShowSelection do nothing until the slots are filled again.
    Slots = CoreSlots{};
    StatusPosition.x = 5;
    StatusPosition.y = 5;
    StatusLineWidth = 0;
    SetStatusObserver({});
    HelpTopic.clear();
}

}  // namespace

void RegisterResets()
{
    platform::RegisterResets();
    platform::AddProgramReset(ResetCoreLibrary);
}

}  // namespace core
