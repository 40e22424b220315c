#include "core/state.h"

#include "platform/files.h"

namespace core {

int Language = 1;
std::atomic<bool> OkFlag{false};
std::atomic<bool> RunFlag{false};
bool CorrectionMode = false;

bool ProjectOpen = false;
bool HullLoaded = false;
bool MotorLoaded = false;
bool PropLoaded = false;
bool HullSaved = false;
bool MotorSaved = false;
bool PropSaved = false;
bool ProjectSaved = false;
bool DragDone = false;
bool WorkingPointsDone = false;
bool PayloadSeriesMode = false;
bool TestDbOpen = false;

bool LogEnabled = false;
int LogUnit = 0;

DataFolders FolderPaths;
Extent DrawingExtent;

void ResolveFolderPaths()
{
    std::string base = platform::CurrentFolder();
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
    Language = 1;
    OkFlag = false;
    RunFlag = false;
    CorrectionMode = false;
    ProjectOpen = HullLoaded = MotorLoaded = PropLoaded = false;
    HullSaved = MotorSaved = PropSaved = ProjectSaved = false;
    DragDone = WorkingPointsDone = PayloadSeriesMode = TestDbOpen = false;
    LogEnabled = false;
    LogUnit = 0;
    FolderPaths = DataFolders{};
    DrawingExtent = Extent{};
}

}  // namespace core
