// Project > Export from the menu on the demo runabout after Calc > Working
// Points, in both languages, with the report writers connected as at
// start-up: report.txt with the result sections, and in Russian also
// Motors.txt and the motor list, answered with Enter.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/app_fixture.h"
#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

// Exports through the menu and judges the result by the bytes of the files written, the first
// status line and the message boxes raised. Each test first calls RunWorkingPoints, then starts
// its status recorder, so the calculation's own output stays out of the checks. The file names are
// relative, so the tests depend on the working directory at the time of the export.
constexpr int kProjectMenu = 1;
constexpr int kExportSlot = 6;
constexpr int kCalcMenu = 5;
constexpr int kWorkingPointsSlot = 4;
class ExportReportMenuTest : public apptest::AppFixture {
protected:
    // The demo runabout with its working points computed.
    void RunWorkingPoints(int language)
    {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();

        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kWorkingPointsSlot));
        ASSERT_TRUE(core::WorkingPointsDone);
        // Drops what the calculation left behind, so that a box found later can only come from the
        // export.
        platform::ClearDialogScripts();
        boxes.clear();
    }
    // The literals here are UTF-8 while the report holds Windows-1251 bytes, so Russian text must
    // be converted before it is searched for. Status lines and box texts are compared unconverted.
    static std::string Cp(const char* utf8) { return platform::Utf8ToCp1251(utf8); }
};

TEST_F(ExportReportMenuTest, EnglishExportWritesTheResultSections)
{
    RunWorkingPoints(2);
    testsupport::StatusRecorder status;
    ASSERT_TRUE(platform::ChooseMenuItem(kProjectMenu, kExportSlot));
    ASSERT_FALSE(status.page.empty());
    EXPECT_EQ(status.page[0], "Results saved in report.txt");
    const std::string report = apptest::ReadFileBytes("report.txt");
    // The line breaks on both sides make each heading match only as a whole line, not as part of a
    // longer one.
    for (const char* text : {"\r\n RESULTS\r\n", "\r\n Thrustline Drag:\r\n", "\r\n Working points\r\n",
                             "\r\n Payload chart\r\n", "\r\n Prop Chart\r\n", "\r\n Motor performance chart:\r\n"})
        EXPECT_NE(report.find(text), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists("Motors.txt"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ExportReportMenuTest, RussianExportAlsoListsTheMotorMakers)
{
    RunWorkingPoints(1);
    testsupport::StatusRecorder status;
    {
        // Must exist before the menu choice, since the command itself waits for the key and
        // returns only afterwards.
        apptest::EnterTypedAhead enter;
        ASSERT_TRUE(platform::ChooseMenuItem(kProjectMenu, kExportSlot));
        EXPECT_EQ(enter.Taken(), 1) << "the six demo motors fill one page, which waits for Enter at its end";
    }
    ASSERT_FALSE(status.page.empty());
    EXPECT_EQ(status.page[0], "Результаты сохранены в файле report.txt");
    const std::string report = apptest::ReadFileBytes("report.txt");
    EXPECT_NE(report.find("\r\n" + Cp(" РЕЗУЛЬТАТЫ") + "\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\n" + Cp(" Рабочие точки") + "\r\n"), std::string::npos);
    const std::string motors = apptest::ReadFileBytes("Motors.txt");
    ASSERT_FALSE(motors.empty());
    // The first line break at offset 72 means the first line is exactly 72 bytes long.
    EXPECT_EQ(motors.find("\r\n"), 72u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ExportReportMenuTest, UnwrittenMotorsFileLeavesTheReportsStatusLine)
{
    RunWorkingPoints(1);
    // A directory holding the name makes opening it for writing fail with EISDIR, whatever the
    // user's permissions.
    std::filesystem::create_directory("Motors.txt");
    testsupport::StatusRecorder status;
    {
        apptest::EnterTypedAhead enter;
        ASSERT_TRUE(platform::ChooseMenuItem(kProjectMenu, kExportSlot));
    }
    ASSERT_EQ(boxes.size(), 1u);
    // The box joins the message and the system's reason with a bare carriage return; the 1 asks
    // for the reason in Russian.
    EXPECT_EQ(boxes[0].text, "Файл Motors.txt не записан\r" + platform::SystemErrorText(EISDIR, 1));
    ASSERT_FALSE(status.page.empty());
    EXPECT_EQ(status.page[0], "Результаты сохранены в файле report.txt");
}

}  // namespace
