// Every number field of the dialogs that edit the project's own values (the
// options and the drive layout) at both ends of what it takes: the largest
// and the smallest value typed are taken by Apply and OK, lie inside the
// range the project's commands read them with, show as typed when the
// dialog opens again and are taken again unchanged by Apply and OK with
// nothing typed; the next value beyond either end is refused with the
// field's box and leaves the value as it was.  Prop Data's sizes in
// millimetres and its power range the same, through the packed record.  The additional parameters,
// the LCG dialog and the coaxial composition have no typed number field
// (spins, a slider and lists), so no row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "editors/calc_options_dialog.h"
#include "editors/drives_dialog.h"
#include "editors/lcg_dialog.h"
#include "editors/performance_curve_dialog.h"
#include "editors/prop_data_dialog.h"
#include "editors/slots.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/records_fixture.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/drive_layout.h"
#include "solvers/project_ranges.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"
#include "support/sample_records.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

enum class Editor { Options, Drives };

// One field: the value it edits, the texts of the ends of what it takes and
// of the values one step beyond them, and the boxes that refuse those.
struct FieldCase {
    Editor editor;
    int field;
    double (*value)();
    const char* largest;
    const char* smallest;      // nullptr: the boat decides (a test of its own)
    const char* aboveTop;
    const char* belowBottom;   // nullptr: the field takes no sign (or none is refused)
    const char* refusal;      // the box of a value beyond the top
    const char* lowRefusal;   // of one below the bottom
    // The field takes digits only: the sign below the bottom is pasted past
    // its key filter.
    bool signPasted = false;
};

solvers::CalcOptionsRecord& Options() { return solvers::CalcOptions; }
solvers::Coord3& Hinge() { return solvers::DriveEntry.front().Hinge().Frame; }

const char* const kRange = "Invalid payload range";
const char* const kWeight = "Invalid weight";
const char* const kCg = "Invalid CG coordinates";
const char* const kWater = "Invalid water temperature";
const char* const kPressure = "Invalid atmospheric pressure";
const char* const kAirTemp = "Invalid air temperature";
const char* const kHumidity = "Invalid air rel. humidity";
const char* const kLegXLong = "The number in the field \"Hinge to prop distance X, mm\" is too long: six characters at most";
const char* const kLegZLong = "The number in the field \"Hinge to prop distance Z, mm\" is too long: six characters at most";
const char* const kPlateLong = "The number in the field \"Plate area, sq.cm\" is too long: six characters at most";
const char* const kLegXNegative = "Hinge to prop distance X, mm: the value must lie between 0 and 999999";
const char* const kPlateNegative = "Plate area, sq.cm: the value must lie between 0 and 999999";
const char* const kHingeX = "Hinge coordinates X, mm: the value must lie between -4500 and 4500";
const char* const kHingeY = "Hinge coordinates Y, mm: the value must lie between -2000 and 2000";
const char* const kHingeZ = "Hinge coordinates Z, mm: the value must lie between -2000 and 2000";

// The options' payloads and centre of gravity are digits only: no sign is
// typed.  The demo boat's hull and motor weigh 362 kG, the least weight the
// given-weight field takes.  The hinges lie within the hull's length (4.5 m)
// and its largest beam (2 m, set up below) of the keel.
const FieldCase kCases[] = {
    {Editor::Options, 1051, [] { return double{Options().PayloadMin}; }, "999999", "0", "1000000", nullptr, kRange, nullptr},
    {Editor::Options, 1059, [] { return double{Options().PayloadMax}; }, "999999", "0", "1000000", nullptr, kRange, nullptr},
    {Editor::Options, 1053, [] { return double{solvers::SolverState.BoatMass}; }, "999999", "362", "1000000", "361",
     kWeight, kWeight},
    {Editor::Options, 1006, [] { return double{solvers::SolverState.Xg}; }, "999999", nullptr, "1000000", nullptr, kCg, nullptr},
    {Editor::Options, 1335, [] { return double{solvers::SolverState.Vcg}; }, "999999", "0", "1000000", nullptr, kCg, nullptr},
    {Editor::Options, 1057, [] { return static_cast<double>(solvers::Environment.ProjectWater.Temperature); }, "40", "0", "41", nullptr,
     kWater, nullptr},
    {Editor::Options, 1058, [] { return static_cast<double>(solvers::Environment.ProjectAir.Pressure); }, "800", "700", "801", "699",
     kPressure, kPressure},
    {Editor::Options, 1063, [] { return static_cast<double>(solvers::Environment.ProjectAir.Temperature); }, "50", "-50", "51", "-51",
     kAirTemp, kAirTemp},
    {Editor::Options, 1064, [] { return static_cast<double>(solvers::Environment.ProjectAir.Humidity); }, "100", "0", "101", nullptr,
     kHumidity, nullptr},
    // The leg's X and the plate area take digits only: a sign gets in only
    // pasted past the key filter, and one below 0 is refused.
    {Editor::Drives, 1337, [] { return double{solvers::ProjectLeg.HingePropX}; }, "999999", "0", "1000000", "-1",
     kLegXLong, kLegXNegative, true},
    {Editor::Drives, 1420, [] { return double{solvers::ProjectLeg.LegPropZ[0]}; }, "999999", "-99999", "1000000",
     "-100000", kLegZLong, kLegZLong},
    {Editor::Drives, 1360, [] { return double{Hinge().x}; }, "4500", "-4500", "4501", "-4501", kHingeX, kHingeX},
    {Editor::Drives, 1361, [] { return double{Hinge().y}; }, "2000", "-2000", "2001", "-2001", kHingeY, kHingeY},
    {Editor::Drives, 1362, [] { return double{Hinge().z}; }, "2000", "-2000", "2001", "-2001", kHingeZ, kHingeZ},
    {Editor::Drives, 1366, [] { return double{solvers::ProjectLeg.PlateArea}; }, "999999", "0", "1000000", "-1",
     kPlateLong, kPlateNegative, true},
    // Past 45 degrees either way Apply holds the shaft-keel angle at 45 and
    // shows it so: nothing beyond is refused.
    {Editor::Drives, 1334, [] { return double{solvers::SolverState.ShaftAngle}; }, "45.0", "-45.0", nullptr, nullptr,
     nullptr, nullptr},
};

class ProjectFieldRangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        core::SetLanguage(2);
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "main");
        // OK of the options goes on to the additional parameters unless a
        // correction runs: the options alone.
        core::CorrectionMode = true;
        Options().DragModel = solvers::DragModelSavitsky;
        Options().OptimumCgOn = false;
        Options().PayloadCount = 5;
        auto& hull = records::CurrentHull;
        hull.Length = 4.5f;
        hull.Beam = 2.0f;
        hull.BeamOverall = 2.0f;
        hull.BottomBeam = 1.52f;
        // A surface-piercing prop: OK asks no depth of it, so no size of
        // the leg but the one typed decides.
        if (!records::ProjectProps.empty())
            records::ProjectProps.front().SurfacePiercing = true;
        solvers::LegSize = 1;
    }
    void TearDown() override
    {
        platform::SetDialogShownHook({});
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        core::CorrectionMode = false;
        core::SetLanguage(1);
    }
    // The hinges' y is open to typing with two drives or more: a pair, the
    // first selected, its partner following it.
    static void BeforeOpening(const FieldCase& c)
    {
        if (c.field != 1361)
            return;
        solvers::ResizeDriveArrays(2);
        solvers::DriveEntry[0].Hinge().Frame.y = -0.7f;
        solvers::DriveEntry[1].Hinge().Frame.y = 0.7f;
        solvers::BuildDriveGeometry(records::CurrentMotor.Leg);
    }
    void Run(Editor editor, const DialogScript& script, bool expectOk)
    {
        if (editor == Editor::Options)
            testsupport::RunScriptedDialog(editors::kCalcOptionsDialogEn, script, expectOk,
                                           [] { editors::CalcOptionsDialog(); });
        else
            testsupport::RunScriptedDialog(223, script, expectOk, [] { editors::DrivesDialog(); });
    }
    // The mode a field is open to typing in: the payload range for From and
    // To (typed alike, so that From never passes To), the given weight with
    // the displacement unticked for the weight, the user's choice for the
    // centre of gravity.
    static void Prepared(const FieldCase& c, DialogScript& s)
    {
        if (c.field == 1051 || c.field == 1059)
            s.Click(1551);
        if (c.field == 1053)
            s.Click(1550).Check(1549, false);
        if (c.field == 1006 || c.field == 1335)
            s.Click(1306);
        // With a plate the prop hangs below it (the motor's H); without one
        // it may sit anywhere, above the hinge too.
        if (c.field == 1420)
            s.Set(1366, "0");
    }
    static void Typed(const FieldCase& c, DialogScript& s, const char* text)
    {
        if (c.signPasted && text[0] == '-')
            s.Step([&c, text](Dialog& d) { d.SetText(c.field, text); });
        else
            s.Set(c.field, text);
        if (c.field == 1051)
            s.Set(1059, text);
        if (c.field == 1059)
            s.Set(1051, text);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.boxes)
            texts.push_back(b.text);
        return texts;
    }
    static std::vector<std::string> OutOfRange()
    {
        std::vector<std::string> names;
        for (const auto& v : solvers::ProjectValuesOutOfRange())
            names.push_back(std::string(core::Tr(v.field.field)));
        return names;
    }
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(ProjectFieldRangesTest, EachEndIsTakenShownAndTakenAgainAndTheNextBeyondIsRefused)
{
    for (const FieldCase& c : kCases) {
        for (const bool top : {true, false}) {
            const char* end = top ? c.largest : c.smallest;
            if (end == nullptr)
                continue;
            SCOPED_TRACE(std::to_string(c.field) + " " + end);
            SetUp();
            BeforeOpening(c);
            boxes.boxes.clear();
            DialogScript typed;
            Prepared(c, typed);
            Typed(c, typed, end);
            typed.Click(1011).Click(1);
            Run(c.editor, typed, true);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            // What the commands read the project with holds it.
            EXPECT_EQ(OutOfRange(), std::vector<std::string>{});
            const double stored = c.value();

            // Opened again: shown as typed; taken again unchanged.
            boxes.boxes.clear();
            DialogScript again;
            again.Step([&](Dialog& d) { EXPECT_EQ(d.Text(c.field), end); });
            again.Click(1011).Click(1);
            Run(c.editor, again, true);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            EXPECT_EQ(c.value(), stored);

            // One step beyond: refused, the value kept.
            boxes.boxes.clear();
            const char* beyond = top ? c.aboveTop : c.belowBottom;
            if (beyond == nullptr) {
                TearDown();
                continue;
            }
            DialogScript refused;
            Prepared(c, refused);
            Typed(c, refused, beyond);
            refused.Click(1011)
                .Step([&](Dialog& d) {
                    EXPECT_TRUE(d.IsRunning());
                    EXPECT_EQ(c.value(), stored);
                })
                .Click(2);
            Run(c.editor, refused, false);
            EXPECT_EQ(Texts(), std::vector<std::string>{top ? c.refusal : c.lowRefusal}) << beyond;
            TearDown();
        }
    }
}

// Past 45 degrees the shaft-keel angle is held at the end, shown so and
// stored so: nothing outside the range the project is read with is kept.
TEST_F(ProjectFieldRangesTest, AShaftAngleBeyondFortyFiveIsHeldAtTheEnd)
{
    for (const char* beyond : {"45.1", "-45.1"}) {
        SCOPED_TRACE(beyond);
        SetUp();
        boxes.boxes.clear();
        const std::string end = beyond[0] == '-' ? "-45.0" : "45.0";
        DialogScript s;
        s.Set(1334, beyond).Click(1011).Step([&](Dialog& d) { EXPECT_EQ(d.Text(1334), end); }).Click(1);
        Run(Editor::Drives, s, true);
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        EXPECT_EQ(std::fabs(solvers::SolverState.ShaftAngle), 45.0f);
        EXPECT_EQ(OutOfRange(), std::vector<std::string>{});
        TearDown();
    }
}

// The least centre of gravity the options take is the boat's: the payload's
// own centre must lie ahead of the transom.  The least whole millimetre that
// puts it there is taken, shown again and taken again; one less is refused
// by OK.
TEST_F(ProjectFieldRangesTest, TheLeastCentreOfGravityIsWhereThePayloadLiesAheadOfTheTransom)
{
    auto& s = solvers::SolverState;
    const float xg = s.Xg;
    long low = 0, high = 999999;   // refused at low, taken at high
    auto taken = [&](long mm) {
        s.Xg = static_cast<float>(0.001 * static_cast<double>(mm));
        return editors::PayloadFractionOfXg() > 0;
    };
    ASSERT_FALSE(taken(low));
    ASSERT_TRUE(taken(high));
    while (high - low > 1) {
        const long mid = (low + high) / 2;
        (taken(mid) ? high : low) = mid;
    }
    s.Xg = xg;
    const std::string least = std::to_string(high);
    const std::string below = std::to_string(low);
    SCOPED_TRACE(least);

    DialogScript typed;
    typed.Click(1306).Set(1006, least).Click(1011).Click(1);
    Run(Editor::Options, typed, true);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(OutOfRange(), std::vector<std::string>{});
    const float stored = s.Xg;

    DialogScript again;
    again.Step([&](Dialog& d) { EXPECT_EQ(d.Text(1006), least); }).Click(1011).Click(1);
    Run(Editor::Options, again, true);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(s.Xg, stored);

    boxes.boxes.clear();
    DialogScript refused;
    refused.Click(1306).Set(1006, below).Click(1011).Click(1).Step([](Dialog& d) {
        EXPECT_TRUE(d.IsRunning());
    }).Click(2);
    Run(Editor::Options, refused, false);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Invalid CG location"});
    EXPECT_EQ(s.Xg, stored);
}

// Prop Data: the sizes in millimetres (diameter and pitch typed alike, so
// that the pitch/diameter ratio asks nothing) and the power range (From and
// To typed alike).  The fields take digits only: below the smallest size
// is 0, no size; no power lies below 0.
struct PropCase {
    int field;
    int partner;
    double (*value)(const records::PropRecord&);
    const char* largest;
    const char* smallest;
    const char* aboveTop;
    const char* belowBottom;   // nullptr: nothing below can be typed
    const char* refusal;
    const char* lowRefusal;
};

const PropCase kPropCases[] = {
    {21, 22, [](const records::PropRecord& p) { return double{p.Diameter}; }, "3251", "1", "3252", "0",
     "Diameter, mm: the value must lie between 1 and 3251", "Enter non-zero diameter"},
    {22, 21, [](const records::PropRecord& p) { return double{p.Pitch}; }, "3251", "1", "3252", "0",
     "Pitch, mm: the value must lie between 1 and 3251", "Enter non-zero pitch"},
    {1315, 1314, [](const records::PropRecord& p) { return static_cast<double>(p.MinMotorPower); }, "32767", "0",
     "32768", nullptr, "Motor power, h.p.: the value must lie between 0 and 32767", nullptr},
    {1314, 1315, [](const records::PropRecord& p) { return static_cast<double>(p.MaxMotorPower); }, "32767", "0",
     "32768", nullptr, "Motor power, h.p.: the value must lie between 0 and 32767", nullptr},
};

class PropFieldRangesTest : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        core::SetLanguage(2);
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        RecordsFixture::TearDown();
        core::SetLanguage(1);
    }
    // A 14 1/2 x 17 in prop for 60..90 hp, record 1 of the database and
    // the project's only prop.
    void SetUpProp()
    {
        records::PropRecord p = testsupport::MakeProp(7, "Alpha", 0.3683f, 0.4318f);
        p.DiameterInches = 14;
        p.DiameterNum = 1;
        p.DiameterDen = 2;
        p.PitchInches = 17;
        p.MinMotorPower = 60;
        p.MaxMotorPower = 90;
        const auto bytes = records::PackProp(p);
        WriteBytes(Path("Props/AllProps.prb"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
        records::ProjectProps = {p};
        records::PropCount = 1;
        solvers::PropIndex = 1;
    }
    void Run(const DialogScript& script, bool expectOk)
    {
        testsupport::RunScriptedDialog(editors::kPropDataDialogEn, script, expectOk, [] { editors::PropDataDialog(); });
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_)
            texts.push_back(b.text);
        return texts;
    }
    static records::PropRecord& Prop() { return records::ProjectProps.front(); }
};

TEST_F(PropFieldRangesTest, EachEndIsStoredShownAndTakenAgainAndTheNextBeyondIsRefused)
{
    for (const PropCase& c : kPropCases) {
        for (const bool top : {true, false}) {
            const char* end = top ? c.largest : c.smallest;
            SCOPED_TRACE(std::to_string(c.field) + " " + end);
            SetUpProp();
            boxes_.clear();
            DialogScript typed;
            typed.Set(c.field, end).Set(c.partner, end).Click(1);
            Run(typed, true);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            // What the database keeps: the record packed and read back.
            records::PropRecord back;
            records::UnpackProp(records::PackProp(Prop()), back);
            Prop() = back;
            const double stored = c.value(Prop());

            boxes_.clear();
            DialogScript again;
            again.Step([&](Dialog& d) { EXPECT_EQ(d.Text(c.field), end); }).Click(1);
            Run(again, true);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            EXPECT_EQ(c.value(Prop()), stored);

            const char* beyond = top ? c.aboveTop : c.belowBottom;
            if (beyond == nullptr)
                continue;
            boxes_.clear();
            DialogScript refused;
            refused.Set(c.field, beyond).Click(1).Step([&](Dialog& d) {
                EXPECT_TRUE(d.IsRunning());
                EXPECT_EQ(c.value(Prop()), stored);
            }).Click(2);
            Run(refused, false);
            EXPECT_EQ(Texts(), std::vector<std::string>{top ? c.refusal : c.lowRefusal}) << beyond;
        }
    }
}

// The performance curve's point: power and rpm with one decimal, from the
// least above 0 to the tops of the motor's curve, shown again as typed when
// the point is selected again (a whole rpm with its ".0") and taken again
// unchanged by Apply; 0 and the next past the top are refused.
TEST(PerformanceCurveFieldRanges, EachEndOfAPointIsShownAndTakenAgainAndTheNextBeyondIsRefused)
{
    struct Case {
        int field;
        float solvers::CurvePoint::*value;
        const char* end;
        const char* shown;
        const char* beyond;
        const char* refusal;
    } const cases[] = {
        {1019, &solvers::CurvePoint::Power, "999999.9", "999999.9", "1000000.0",
         "Performance curve: power, hp: the value must lie between 0 and 999999.9"},
        {1019, &solvers::CurvePoint::Power, "0.1", "0.1", "0.0", "Negative power"},
        {1022, &solvers::CurvePoint::Rpm, "999999", "999999.0", "1000000.0",
         "Rpm: the value must lie between 0 and 999999"},
        {1022, &solvers::CurvePoint::Rpm, "0.1", "0.1", "0.0", "Negative rpm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.end));
        runfixture::SetUpDemoProject({1});
        core::SetLanguage(2);
        platform::ClearDialogScripts();
        editors::Slots.ShowPerformanceChart = [] {};
        testsupport::MessageBoxRecorder boxes;
        auto point = [&c] { return solvers::PerformanceCurvePoints[2].*c.value; };
        float stored = 0;
        DialogScript s;
        s.Move(1256, 3).Set(c.field, c.end).Click(1011).Step([&](Dialog&) { stored = point(); });
        s.Move(1256, 4).Move(1256, 3).Step([&](Dialog& d) { EXPECT_EQ(d.Text(c.field), c.shown); });
        s.Click(1011).Step([&](Dialog&) { EXPECT_EQ(point(), stored); });
        s.Set(c.field, c.beyond).Click(1011).Step([&](Dialog&) { EXPECT_EQ(point(), stored); }).Click(2);
        testsupport::RunScriptedDialog(editors::kPerformanceCurveDialogEn, s, false,
                                       [] { editors::PerformanceCurveDialog(); });
        std::vector<std::string> texts;
        for (const auto& b : boxes.boxes)
            texts.push_back(b.text);
        EXPECT_EQ(texts, std::vector<std::string>{c.refusal});
        editors::Slots = editors::EditorSlots{};
        platform::ClearDialogScripts();
        runfixture::ResetAll();
        core::SetLanguage(1);
    }
}

}  // namespace
