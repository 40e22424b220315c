// The Drives dialog over hull records of every kind: the hinge limits come
// from the hull's length and beams only while these lie within the range of
// their Hull Data fields (0 to 99999.99 m); a record with a size beyond it
// (1e30, infinite, no number, negative) is named once when the dialog opens
// and sets no limit on the hinge coordinates that depend on that size.  The
// tests run under UBSan with recovery off, so an integer overflow while the
// limit is computed or written ends the run.
#include "editors/drives_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/help_viewer.h"
#include "solvers/run_fixture.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

constexpr float kHuge = 1e30f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The demo runabout is 4.5 m long, 1.92 m wide, with a 1.52 m bottom.
const std::string kHullName = "Riveted aluminium runabout 4.5";

std::string SizeMessage(const std::string& field, const std::string& value)
{
    return "The hull record \"" + kHullName + "\": the value of \"" + field + "\" (" + value +
           ") lies outside the range of its Hull Data field, 0 to 99999.99. The hinges are not checked against "
           "it; correct the hull with Hull > Data.";
}

std::string HingeMessage(const char* axis, const char* limit)
{
    return std::string("Hinge coordinates ") + axis + ", mm: the value must lie between -" + limit + " and " + limit;
}

class DrivesDialogHullSizesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "drives");
        platform::SetHelpViewerHook([](const std::string&) {});
        SetUpThreeDrives();
    }
    void TearDown() override
    {
        platform::SetHelpViewerHook(nullptr);
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    // The demo project with three drives (so that the y field is open): on
    // the centre line and at -700 and +700 mm.
    static void SetUpThreeDrives()
    {
        runfixture::SetUpDemoProject({1, 2});
        core::Language = 2;
        solvers::ResizeDriveArrays(3);
        for (solvers::DriveEntryRecord& entry : solvers::DriveEntry)
            entry.Hinge().Frame = {-0.072f, 0.0f, 0.339f};
        solvers::DriveEntry[1].Hinge().Frame.y = -0.7f;
        solvers::DriveEntry[2].Hinge().Frame.y = 0.7f;
        solvers::BuildDriveGeometry(records::CurrentMotor.Leg);
    }
    testsupport::MessageBoxRecorder boxes;
};

// Each hull record opens the dialog, which then applies the same hinge of
// drive 2 twice and is cancelled.  The boxes shown are the whole story: the
// record's size once, whatever Apply does after it; a hinge beyond an
// ordinary size refused with today's range.
TEST_F(DrivesDialogHullSizesTest, AHullSizeOutsideItsFieldsRangeIsNamedOnceAndSetsNoHingeLimit)
{
    struct Case {
        const char* what;
        std::function<void(records::HullRecord&)> change;
        const char* x;
        const char* y;
        const char* z;
        std::vector<std::string> boxes;
        bool applied;   // Apply went through: OK enabled, the hinge taken
    };
    const std::string beamHuge = SizeMessage("Beam, m", "1e+30");
    const std::string lengthHuge = SizeMessage("Length, m", "1e+30");
    const std::string yLimit = HingeMessage("Y", "1920");
    const Case cases[] = {
        {"the demo hull", [](records::HullRecord&) {}, "-72", "1921", "339", {yLimit, yLimit}, false},
        {"the demo hull at its limits", [](records::HullRecord&) {}, "-4500", "-1920", "1920", {}, true},
        {"the demo hull, x beyond", [](records::HullRecord&) {}, "4501", "0", "0",
         {HingeMessage("X", "4500"), HingeMessage("X", "4500")}, false},
        {"beam 1e30", [](records::HullRecord& h) { h.Beam = kHuge; }, "-72", "999999", "-99999", {beamHuge}, true},
        {"length 1e30", [](records::HullRecord& h) { h.Length = kHuge; }, "-99999", "700", "339", {lengthHuge},
         true},
        // The beams still limit y and z when only the length is beyond.
        {"length 1e30, y beyond the beam", [](records::HullRecord& h) { h.Length = kHuge; }, "-99999", "1921",
         "339", {lengthHuge, yLimit, yLimit}, false},
        {"beam overall no number", [](records::HullRecord& h) { h.BeamOverall = kNaN; }, "-72", "-99999", "339",
         {SizeMessage("Beam overall, m", "not a number")}, true},
        {"bottom breadth infinite", [](records::HullRecord& h) { h.BottomBeam = kInf; }, "-72", "999999", "339",
         {SizeMessage("Bottom breadth amidships, m", "inf")}, true},
        {"length minus infinity", [](records::HullRecord& h) { h.Length = -kInf; }, "999999", "700", "339",
         {SizeMessage("Length, m", "-inf")}, true},
        {"negative beam", [](records::HullRecord& h) { h.Beam = -2.5f; }, "-72", "5000", "339",
         {SizeMessage("Beam, m", "-2.5")}, true},
        // The field's largest text, 99999.99, is stored as the float
        // 99999.9921875; the next float, 100000, is beyond it.
        {"length just beyond the field",
         [](records::HullRecord& h) { h.Length = std::nextafter(static_cast<float>(99999.99), 2e6f); }, "-99999",
         "700", "339", {SizeMessage("Length, m", "1e+05")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpThreeDrives();
        c.change(records::CurrentHull);
        boxes.boxes.clear();
        DialogScript s;
        s.Select(1417, 2).Set(1360, c.x).Set(1361, c.y).Set(1362, c.z).Click(1011).Click(1011).Click(2);
        const auto run = testsupport::RunScriptedDialog(223, s, false, [] { editors::DrivesDialog(); });
        std::vector<std::string> shown;
        for (const platform::MessageBoxRequest& box : boxes.boxes)
            shown.push_back(box.text);
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(run->Enabled(1), c.applied);
        if (!c.boxes.empty() && c.boxes.front().rfind("The hull record", 0) == 0) {
            EXPECT_EQ(boxes.boxes.front().caption, "Warning");
            EXPECT_EQ(boxes.boxes.front().icon, platform::MsgIcon::Exclamation);
        }
    }
}

// The hinge taken beyond an absurd beam is the typed one, in metres, and
// stays after OK.
TEST_F(DrivesDialogHullSizesTest, AHingeBeyondAnAbsurdBeamIsTakenAsTyped)
{
    records::CurrentHull.Beam = kHuge;
    DialogScript s;
    s.Select(1417, 3).Set(1361, "999999").Set(1362, "-99999").Click(1011).Click(1);
    testsupport::RunScriptedDialog(223, s, true, [] { editors::DrivesDialog(); });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FLOAT_EQ(solvers::DriveEntry[2].Hinge().Frame.y, 999.999f);
    EXPECT_FLOAT_EQ(solvers::DriveEntry[2].Hinge().Frame.z, -99.999f);
    EXPECT_FLOAT_EQ(solvers::DriveEntry[1].Hinge().Frame.y, -999.999f);   // its partner followed
}

TEST_F(DrivesDialogHullSizesTest, TheHullSizeMessageInRussian)
{
    core::Language = 1;
    records::CurrentHull.Length = kNaN;
    DialogScript s;
    s.Click(2);
    testsupport::RunScriptedDialog(224, s, false, [] { editors::DrivesDialog(); });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Запись корпуса \"" + kHullName +
                                       "\": значение \"Длина, м\" (не число) вне пределов поля параметров корпуса, "
                                       "от 0 до 99999.99. Шарниры по нему не проверяются; исправьте корпус в меню "
                                       "Корпус > Параметры.");
    EXPECT_EQ(boxes.boxes[0].caption, "Предупреждение");
}

// A layout read from a project may hold any real: a hinge too far for an
// integer of millimetres is shown with all its digits, one that is no
// number as 0.  Left as shown, Apply keeps it (the runs name it before any
// dialog); typed again, the text is refused as too long.
TEST_F(DrivesDialogHullSizesTest, AHingeOfAnyRealIsShownWithoutOverflow)
{
    solvers::DriveEntry[1].Hinge().Frame = {kNaN, -kHuge, 0.339f};
    DialogScript s;
    s.Select(1417, 2)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1360), "0");
            EXPECT_EQ(d.Text(1361), "-1000000015047466219876688855040000");   // 1e30f m, exactly, in mm
            EXPECT_EQ(d.Text(1362), "339");
        })
        .Set(1360, "-72")
        .Click(1011)
        .Step([](Dialog&) {
            EXPECT_EQ(solvers::DriveEntry[1].Hinge().Frame.y, -kHuge);
            EXPECT_FLOAT_EQ(solvers::DriveEntry[1].Hinge().Frame.x, -0.072f);
        })
        .Set(1361, "-1000000")
        .Click(1011)
        .Click(2);
    testsupport::RunScriptedDialog(223, s, false, [] { editors::DrivesDialog(); });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "The number in the field \"Hinge coordinates Y, mm\" is too long: six characters at most");
}

}  // namespace
