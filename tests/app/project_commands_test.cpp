#include "app/project_commands.h"
#include "app/slots.h"

#include <cerrno>

#include "app/demo_projects.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "app/window_commands.h"
#include "app_fixture.h"
#include "core/log.h"
#include "core/status.h"
#include "platform/files.h"
#include "plotters/state.h"
#include "records/state.h"
#include "support/status_lines.h"

namespace {

class ProjectCommandsTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app::EndProgramRoutine = [this](int code) { endedWith = code; };
        core::Language = 2;
    }
    std::string ProjectFile(const std::string& name) const { return (Folder() / "Projects" / (name + ".vad")).string(); }
    // Opens a project through the Open dialog by typing its file name.
    void OpenByName(const std::string& fileName)
    {
        platform::DialogScript s;
        s.Set(1045, fileName).Click(1);
        platform::PushDialogScript(166, s);
        app::OpenProject(false);
    }

    testsupport::StatusRecorder status;
    std::vector<std::string>& lines = status.page;
    int endedWith = -1;
};

TEST_F(ProjectCommandsTest, StandardNameFromHullMotorAndDrives)
{
    records::CurrentHull.Name.SetUtf8("Sea Fox 4.2");
    records::CurrentMotor.Name.SetUtf8("Twin/Pro");
    solvers::CalcOptions.DriveCount = 2;
    EXPECT_EQ(app::StandardProjectName(), "Sea Fox 4,2_2xTwin Pro");
    solvers::CalcOptions.DriveCount = 1;
    EXPECT_EQ(app::StandardProjectName(), "Sea Fox 4,2_Twin Pro");
}

TEST_F(ProjectCommandsTest, NewProjectAsksNothingAndResetsTheProject)
{
    core::ProjectName = "Old";
    records::PropCount = 2;
    records::ProjectProps.resize(2);
    records::CurrentHullSpecs.SpecHullCount = 2;
    solvers::Environment.ProjectWater.Sea = true;
    app::NewProject(false);
    EXPECT_EQ(records::CurrentHullSpecs.SpecHullCount, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(core::ProjectOpen);
    EXPECT_TRUE(core::ProjectSaved);
    EXPECT_TRUE(core::ProjectName.empty());
    EXPECT_EQ(records::PropCount, 0);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 0);
    EXPECT_TRUE(solvers::DriveEntry.empty());
    EXPECT_FALSE(solvers::Environment.ProjectWater.Sea);
    EXPECT_FALSE(solvers::Environment.Water.Sea);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], " Select hull, motor, prop...");
}

TEST_F(ProjectCommandsTest, OpenSaveAndSaveAsOnTheDemoProjects)
{
    OpenDemoData();
    std::string error;
    ASSERT_TRUE(app::WriteDemoProjects(Folder().string(), error)) << error;
    const std::string runabout = "Riveted aluminium runabout 4,5_Norvik 40 2T";
    const std::string deepV = "Deep-V cruiser 7,0_2xYamaha F150 XB";
    ASSERT_TRUE(platform::FileExists(ProjectFile(runabout)));
    ASSERT_TRUE(platform::FileExists(ProjectFile(deepV)));

    ResetAll();
    OpenDemoData();
    core::Language = 2;
    // The loaded hull's data sheet becomes the project's, apart from the
    // buffer that pickers overwrite; every pitch-ratio curve is shown again.
    records::HullSpecs.SpecHullCount = 7;
    plotters::PitchRatioShown[3] = false;
    OpenByName(deepV + ".vad");
    EXPECT_TRUE(core::ProjectOpen);
    EXPECT_EQ(records::CurrentHullSpecs.SpecHullCount, 1);
    for (bool shown : plotters::PitchRatioShown)
        EXPECT_TRUE(shown);
    EXPECT_EQ(core::ProjectName, deepV);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 2);
    EXPECT_EQ(records::PropCount, 2);
    EXPECT_EQ(records::SelectedProp, 0);
    EXPECT_TRUE(core::ProjectSaved);
    EXPECT_EQ(platform::GetWindowTitle(platform::GetActiveWindow()), deepV + " ");
    // The selection summary names the hull, the motor and both props.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], " Current hull: Deep-V cruiser 7.0");

    // Save As cancelled: the name stays the project's own.
    platform::DialogScript cancel;
    cancel.Click(2);
    platform::PushDialogScript(172, cancel);
    app::SaveProjectAsCommand(false);
    EXPECT_EQ(core::ProjectName, deepV);

    // Save As under a new name, then Save of the project's own file asks
    // nothing.
    platform::DialogScript saveAs;
    saveAs.Set(1044, "Copy.vad").Click(1);
    platform::PushDialogScript(172, saveAs);
    core::ProjectSaved = false;
    app::SaveProjectAsCommand(false);
    EXPECT_EQ(core::ProjectName, "Copy");
    EXPECT_TRUE(core::ProjectSaved);
    EXPECT_TRUE(platform::FileExists(ProjectFile("Copy")));
    boxes.clear();
    answers = {platform::MsgAnswer::Yes};   // the non-standard name question
    app::SaveProjectCommand(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Non-standard project name. Continue saving?");

    // Save As onto another project's file: No leaves both as they were.
    const std::string runaboutBytes = apptest::ReadFileBytes(ProjectFile(runabout));
    platform::DialogScript onto;
    onto.Set(1044, runabout).Click(1);
    platform::PushDialogScript(172, onto);
    boxes.clear();
    answers = {platform::MsgAnswer::No};
    app::SaveProjectAsCommand(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File with this name exists. Replace?");
    EXPECT_EQ(core::ProjectName, "Copy");
    EXPECT_EQ(apptest::ReadFileBytes(ProjectFile(runabout)), runaboutBytes);

    // Save under a name whose file belongs to another project asks first.
    core::ProjectName = runabout;
    boxes.clear();
    answers = {platform::MsgAnswer::Yes, platform::MsgAnswer::No};
    app::SaveProjectCommand(false);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "File with this name exists. Replace?");
    EXPECT_EQ(apptest::ReadFileBytes(ProjectFile(runabout)), runaboutBytes);
}

TEST_F(ProjectCommandsTest, OpenOfOnePropSelectsItAndAMissingNameOffersRetry)
{
    OpenDemoData();
    core::Language = 2;
    records::CurrentHull.Key = 1;
    records::CurrentMotor.Key = 1;
    records::ProjectProps.assign(1, records::PropRecord{});
    records::ProjectProps[0].Key = 2;
    records::PropCount = 1;
    records::FileNameBuffer = ProjectFile("One");
    ASSERT_TRUE(app::SaveProject());

    platform::DialogScript missing;
    missing.Set(1045, "Nothing.vad").Click(1);
    platform::PushDialogScript(166, missing);
    platform::DialogScript again;
    again.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1045), "Nothing.vad"); }).Set(1045, "One.vad").Click(1);
    platform::PushDialogScript(166, again);
    answers = {platform::MsgAnswer::Retry};
    app::OpenProject(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Wrong file name");
    EXPECT_TRUE(core::ProjectOpen);
    EXPECT_EQ(records::SelectedProp, 1);

    // A name leading out of the Projects folder is refused in the dialog.
    boxes.clear();
    platform::DialogScript escape;
    escape.Set(1045, "../Hulls/AllHulls.hub").Click(1).Click(2);
    auto run = platform::PushDialogScript(166, escape);
    app::OpenProject(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File name must not contain characters \\ / : * ? < > |");
    EXPECT_FALSE(core::ProjectOpen);
}

TEST_F(ProjectCommandsTest, ExportReportsSuccessOnlyForAWrittenReport)
{
    apptest::WriteFileBytes("report.txt", "old report");
    app::Slots = {};
    app::ExportReport(false);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "The report was not written");
    EXPECT_EQ(apptest::ReadFileBytes("report.txt"), "old report");

    // A writer that fails leaves the old report and no success line, even
    // though a report.txt exists.
    app::Slots.WriteReportEn = [] { return false; };
    app::ExportReport(false);
    EXPECT_EQ(lines[0], "The report was not written");
    EXPECT_EQ(apptest::ReadFileBytes("report.txt"), "old report");

    app::Slots.WriteReportEn = [] {
        apptest::WriteFileBytes("report.txt", "new report");
        return true;
    };
    app::ExportReport(false);
    EXPECT_EQ(lines[0], "Results saved in report.txt");
    EXPECT_EQ(apptest::ReadFileBytes("report.txt"), "new report");
    EXPECT_FALSE(platform::FileExists("report.txt.old"));
    app::Slots = {};
}

TEST_F(ProjectCommandsTest, ExitAsksAboutUnsavedDataAndWritesTheFiles)
{
    core::ProjectOpen = true;
    core::MotorLoaded = true;
    core::ProjectSaved = true;
    records::CurrentMotor.Edited = true;
    answers = {platform::MsgAnswer::No};
    app::ExitProgram(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Motor data are not saved. Continue exit?");
    EXPECT_EQ(boxes[0].defaultButton, 2);
    EXPECT_FALSE(core::MotorSaved);
    EXPECT_FALSE(platform::FileExists("duvaro.ini"));
    EXPECT_EQ(endedWith, -1);

    answers = {platform::MsgAnswer::Yes};
    app::ExitProgram(false);
    EXPECT_TRUE(platform::FileExists("duvaro.ini"));
    EXPECT_EQ(platform::FileSize("Color.dat"), 8164);
    EXPECT_TRUE(platform::FileExists("Color.txt"));
    EXPECT_EQ(endedWith, 0);
}

TEST_F(ProjectCommandsTest, ExitThatCannotWriteTheSettingsSaysWhy)
{
    // A folder in the place of each file in turn: the box gives the
    // system's reason of the file that failed.
    for (const char* blocked : {"duvaro.ini", "Color.dat", "Color.txt"}) {
        SCOPED_TRACE(blocked);
        std::filesystem::remove_all(blocked);
        std::filesystem::create_directory(blocked);
        boxes.clear();
        app::ExitProgram(false);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "The settings or colour file could not be written:\r" +
                                     (Folder() / blocked).string() + "\r" + platform::SystemErrorText(EISDIR, 2));
        EXPECT_EQ(endedWith, 0) << "the program ends all the same";
        std::filesystem::remove_all(blocked);
    }
}

// A session whose log could not be written in place (the old log is
// another user's, which this user may not write) wrote it into a new file:
// the exit puts that file in Log.txt's place, so the session's lines are
// there when the program has ended.
TEST_F(ProjectCommandsTest, ExitPutsTheSessionsLogInItsPlace)
{
    apptest::WriteFileBytes("Log.txt", "an earlier session's log\r\n");
    platform::RefuseOpens(core::kLogFile, EACCES);
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());
    core::WriteLog("this session");
    platform::ClearOpenRefusals();
    app::ExitProgram(false);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(apptest::ReadFileBytes("Log.txt"), "this session\r\n");
    EXPECT_EQ(endedWith, 0);
    core::LogEnabled = false;
}

TEST_F(ProjectCommandsTest, AFailedSaveLeavesTheProjectUnsaved)
{
    core::FolderPaths.Projects = (Folder() / "NoSuchFolder").string() + "/";
    records::CurrentHull.Name.SetUtf8("H");
    records::CurrentMotor.Name.SetUtf8("M");
    core::ProjectName = "H_M";
    core::ProjectOpen = true;
    core::ProjectSaved = false;
    app::SaveProjectCommand(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file could not be written. The project was not saved.\r" +
                                 platform::SystemErrorText(ENOENT, 2));
    EXPECT_FALSE(core::ProjectSaved);
}

TEST_F(ProjectCommandsTest, CyrillicToLatin)
{
    EXPECT_EQ(app::CyrillicToLatin("Щука №5 Ъ"), "SCHuka #5 {");
}

}  // namespace

namespace {

class WindowCommandsTest : public apptest::AppFixture {};

TEST_F(WindowCommandsTest, SaveImageProposesTheTitleAndAsksBeforeReplacing)
{
    core::ResolveFolderPaths();
    std::filesystem::create_directories(Folder() / "Pictures");
    core::Language = 2;
    core::DrawingExtent = {199, 99};
    platform::SetWindowTitle(core::MainUnit, "Chart one");
    platform::SetFocusWindow(core::MainUnit);
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1044), "Chart one"); }).Click(1);
    platform::PushDialogScript(172, s);
    app::SaveImageCommand(false);
    const auto picture = Folder() / "Pictures" / "Chart one.bmp";
    ASSERT_TRUE(std::filesystem::exists(picture));
    EXPECT_TRUE(boxes.empty());
    const auto size = std::filesystem::file_size(picture);

    apptest::WriteFileBytes(picture, "keep");
    platform::DialogScript again;
    again.Click(1);
    platform::PushDialogScript(172, again);
    answers = {platform::MsgAnswer::No};
    app::SaveImageCommand(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File exists.\rReplace?");
    EXPECT_EQ(boxes[0].caption, "Chart one ");
    EXPECT_EQ(boxes[0].defaultButton, 2);
    EXPECT_EQ(apptest::ReadFileBytes(picture), "keep");
    EXPECT_GT(size, 100u);
}

TEST_F(WindowCommandsTest, StopClearsTheRunAndClearAllWindowsRewritesTheSummary)
{
    core::RunFlag = true;
    core::OkFlag = true;
    app::StopNow(false);
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FALSE(core::OkFlag);

    platform::OpenChildWindow(12, "histogram");
    platform::SetBackgroundColour(platform::PackRgb(255, 255, 255));
    platform::ClearWindow();
    testsupport::StatusRecorder status;
    core::HullLoaded = true;
    records::CurrentHull.Name.SetUtf8("Hull A");
    core::Language = 2;
    app::ClearAllWindows(false);
    EXPECT_EQ(platform::CanvasPixel(12, 10, 10), platform::PackRgb(0, 0, 0));
    EXPECT_EQ(status.page, (std::vector<std::string>{"", " Current hull: Hull A"}));
    EXPECT_EQ(platform::GetActiveWindow(), core::MainUnit);
}

}  // namespace

namespace {

// The working folder renamed while the program works in it: by its user (a
// file manager), or with another folder put under its old name.  Project >
// Save and Save As, and the hull database's writes, go into the folder the
// program works in, under its new name; nothing goes into the folder that
// took the old one, and no save is refused as if a file had been deleted.
TEST_F(ProjectCommandsTest, SavesAfterTheWorkingFolderWasRenamedGoIntoIt)
{
    platform::KeepWorkingFolder();  // as the start holds the folder it works in
    OpenDemoData();
    std::string error;
    ASSERT_TRUE(app::WriteDemoProjects(Folder().string(), error)) << error;
    const std::string runabout = "Riveted aluminium runabout 4,5_Norvik 40 2T";
    OpenByName(runabout + ".vad");
    ASSERT_TRUE(core::ProjectOpen);
    const std::filesystem::path renamed = Folder().string() + ".renamed";
    std::filesystem::remove_all(renamed);
    ASSERT_EQ(::rename(Folder().c_str(), renamed.c_str()), 0);
    // Another folder, with data folders of its own, under the old name.
    std::filesystem::create_directories(Folder() / "Projects");
    std::filesystem::create_directories(Folder() / "Hulls");
    boxes.clear();
    app::SaveProjectCommand(false);
    platform::DialogScript saveAs;
    saveAs.Set(1044, "Moved.vad").Click(1);
    platform::PushDialogScript(172, saveAs);
    app::SaveProjectAsCommand(false);
    EXPECT_TRUE(boxes.empty()) << boxes.size() << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(std::filesystem::exists(renamed / "Projects" / "Moved.vad"));
    EXPECT_TRUE(std::filesystem::is_empty(Folder() / "Projects"));
    EXPECT_TRUE(std::filesystem::is_empty(Folder() / "Hulls"));
    platform::CloseAllUnits();
    std::filesystem::remove_all(renamed);
}

}  // namespace
