#include "solvers/working_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/status.h"
#include "platform/msgbox.h"
#include "run_fixture.h"
#include "solvers/context.h"
#include "solvers/geometry.h"
#include "solvers/mass_balance.h"
#include "support/message_boxes.h"
#include "support/status_lines.h"

using namespace solvers;

namespace {

class WorkingPointsTest : public ::testing::Test {
protected:
    void WatchResultsPage()
    {
        Slots.WriteResultsText = [this](int payload, int prop) { pages.emplace_back(payload, prop); };
    }

    bool HasLine(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l == text)
                return true;
        return false;
    }
    int CountLinesStarting(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }

    testsupport::StatusRecorder status;
    std::vector<std::string>& lines = status.page;
    testsupport::MessageBoxRecorder boxRecorder;
    std::vector<platform::MessageBoxRequest>& boxes = boxRecorder.boxes;
    std::vector<std::pair<int, int>> pages;
};

}  // namespace

TEST_F(WorkingPointsTest, MatchedAndMismatchedProps)
{
    runfixture::SetUpDemoProject({2, 99});
    WatchResultsPage();
    core::Language = 2;
    WorkingPoint(false);

    // The matched prop: a working point at every payload.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const PointRecord& wp = WorkingPointRecord(i, 1);
        ASSERT_EQ(wp.Status, 0);
        EXPECT_FALSE(wp.NoWorkingPoint);
        EXPECT_GT(wp.SpeedKmh, 20.0f);
        EXPECT_LT(wp.SpeedKmh, 60.0f);
        EXPECT_FLOAT_EQ(wp.SpeedKmh, wp.Speed * 3.6f);
        EXPECT_GT(wp.Rpm, 2000.0f);
        EXPECT_LT(wp.Rpm, 6250.0f);
        // Thrust equals resistance there.
        int k = 1;
        while (ResistanceTable(k + 1, i, 1).Speed < wp.Speed)
            ++k;
        const auto& a = ResistanceTable(k, i, 1);
        const auto& b = ResistanceTable(k + 1, i, 1);
        const double drag = a.Drag + (b.Drag - a.Drag) * (wp.Speed - a.Speed) / (b.Speed - a.Speed);
        EXPECT_NEAR(wp.Thrust, drag, 1e-3 * drag);
        EXPECT_GT(wp.PropEfficiency, 0.3f);
        EXPECT_LT(wp.PropEfficiency, 0.9f);
        EXPECT_GT(wp.FuelRate, 0.0f);
        EXPECT_GT(wp.Trim, 1.0f);
        EXPECT_LT(wp.Trim, 8.0f);
        const AccelerationRecord& acc = AccelRecord(i, 1);
        EXPECT_GT(acc.StepCount, 10);
        EXPECT_LT(std::fabs(1 - wp.Speed / acc.Speed.back()), 0.01);
        EXPECT_LE(acc.TimeToPlane, acc.TimeToMax);
    }
    // Heavier, slower.
    EXPECT_GT(WorkingPointRecord(1, 1).Speed, WorkingPointRecord(3, 1).Speed);
    EXPECT_TRUE(records::ProjectProps[0].HasWorkingPoint);

    // A prop far too small: the motor over-revs at every speed.
    for (int i = 1; i <= 3; ++i) {
        const PointRecord& wp = WorkingPointRecord(i, 2);
        EXPECT_NE(wp.Status, 0);
        EXPECT_TRUE(wp.NoWorkingPoint);
        EXPECT_EQ(wp.SpeedKmh, -1.0f);
        EXPECT_EQ(AccelRecord(i, 2).StepCount, 0);
    }
    EXPECT_FALSE(records::ProjectProps[1].HasWorkingPoint);
    EXPECT_EQ(CountLinesStarting(" Prop: Alu 3x8x4 ; payload: "), 3);
    EXPECT_TRUE(HasLine(" Prop: Alu 3x8x4 ; payload: 100kG - no working point found"));
    int hints = 0;
    for (const auto& l : lines)
        hints += l == "- please increase the upper limit of the speed search range";
    EXPECT_EQ(hints, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No working point found for the prop Alu 3x8x4 . Please change calc options or prop. ");
    EXPECT_EQ(boxes[0].caption, "Error ");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Stop);

    EXPECT_TRUE(core::WorkingPointsDone);
    EXPECT_TRUE(core::DragDone);
    EXPECT_FALSE(core::RunFlag);
    EXPECT_TRUE(SolverState.WorkingPointsComputed);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], std::make_pair(1, 1));
    EXPECT_EQ(lines.back(), " Working points done");
    float lowest = ResistanceTable(1, 1, 1).SpeedKmh;
    EXPECT_GE(CruiseSpeed, lowest);
    EXPECT_LE(CruiseSpeed, WorkingPointRecord(1, 1).SpeedKmh);
    // The low-speed thrust of the last prop handled.
    EXPECT_EQ(LowSpeedCurves[0].Thrust.size(), 11u);
    EXPECT_EQ(BalanceWorkArrays.BalanceRpm.size(), 30u);
}

TEST_F(WorkingPointsTest, ResultsShowTheFirstPropWithAWorkingPoint)
{
    runfixture::SetUpDemoProject({99, 2}, {2, 20, 10});
    WatchResultsPage();
    CruiseSpeed = 500;
    WorkingPoint(false);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], std::make_pair(1, 2));
    const float top = WorkingPointRecord(1, 2).SpeedKmh;
    const float lowest = ResistanceTable(1, 1, 2).SpeedKmh;
    EXPECT_FLOAT_EQ(CruiseSpeed, (lowest + top) / 2);
    EXPECT_GT(CruiseSpeed, 0.0f);
}

TEST_F(WorkingPointsTest, EveryPropWithoutAWorkingPoint)
{
    runfixture::SetUpDemoProject({99}, {2, 20, 10});
    WatchResultsPage();
    WorkingPoint(false);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(core::WorkingPointsDone);
    EXPECT_TRUE(core::DragDone);
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(HasLine(" Рабочие точки рассчитаны"));
    EXPECT_EQ(CruiseSpeed, 0.0f);
}

TEST_F(WorkingPointsTest, PayloadPositionIsNotMatchedToAMissingWorkingPoint)
{
    runfixture::SetUpDemoProject({99}, {2, 12, 10});
    WorkingPoint(false);
    ASSERT_TRUE(WorkingPointRecord(2, 1).NoWorkingPoint);
    // The value the Drag run left for the last payload, not one computed from
    // the empty record's centre of gravity.
    const auto& hull = records::CurrentHull;
    const double expected = PayloadCgFromOverall(PayloadList.back().Payload, SolverState.Xg, hull.Lcg,
                                                 DriveEntry[0].MotorPoint().Frame.x, hull.EmptyWeight,
                                                 records::CurrentMotor.Weight, hull.Length, 0.5);
    EXPECT_NEAR(CalcOptions.PayloadCgFraction, expected, 1e-6);
    EXPECT_GT(CalcOptions.PayloadCgFraction, 0.0f);
}

TEST_F(WorkingPointsTest, OnlyTheSelectedPropIsBalanced)
{
    runfixture::SetUpDemoProject({1, 2}, {2, 20, 10});
    WatchResultsPage();
    records::SelectedProp = 2;
    WorkingPoint(false);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(WorkingPointRecord(i, 1).SpeedKmh, -1.0f);
        EXPECT_FALSE(WorkingPointRecord(i, 1).NoWorkingPoint);
        EXPECT_EQ(WorkingPointRecord(i, 2).Status, 0);
        EXPECT_EQ(AccelRecord(i, 1).StepCount, 0);
    }
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], std::make_pair(1, 2));
    EXPECT_TRUE(core::WorkingPointsDone);
}

TEST_F(WorkingPointsTest, QuietRuns)
{
    runfixture::SetUpDemoProject({1, 2}, {2, 12, 10});
    WatchResultsPage();
    // The batch runs balance only the selected prop, none without one.
    CalcOptions.QuietBatch = true;
    WorkingPoint(false);
    EXPECT_EQ(WorkingPointRecord(1, 1).SpeedKmh, -1.0f);
    EXPECT_EQ(WorkingPointRecord(1, 2).SpeedKmh, -1.0f);
    EXPECT_TRUE(core::RunFlag);

    // The mounting search balances every prop, quietly.
    CalcOptions.QuietBatch = false;
    CalcOptions.QuietMounting = true;
    WorkingPoint(false);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(WorkingPointRecord(1, p).Status, 0);
        EXPECT_GT(WorkingPointRecord(1, p).SpeedKmh, 0.0f);
        EXPECT_EQ(AccelRecord(1, p).StepCount, 0);
    }
    EXPECT_TRUE(LowSpeedCurves.empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(core::RunFlag);
    EXPECT_FALSE(core::WorkingPointsDone);
}

TEST_F(WorkingPointsTest, TransmissionZeroIsReported)
{
    runfixture::SetUpDemoProject({2}, {1, 10, 10});
    records::CurrentMotor.Transmission = 0;
    WorkingPoint(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Stop);
    EXPECT_TRUE(WorkingPointRecord.Empty());
    EXPECT_FALSE(core::WorkingPointsDone);
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FALSE(core::OkFlag);
}

TEST_F(WorkingPointsTest, FailedDragRunIsNotDeclaredDone)
{
    runfixture::SetUpDemoProject({2}, {1, 6, 10});
    records::CurrentHull.MeanDeadrise = -1e6f;
    WorkingPoint(false);
    EXPECT_GT(DragFailedPoints, 0);
    EXPECT_FALSE(core::DragDone);
}

// The Drag stage's error line, covered by the progress box of the working
// points, is the run's last status line, drawn after that box is gone.
TEST_F(WorkingPointsTest, FailedDragStageEndsWithItsErrorLine)
{
    for (int language : {2, 1}) {
        runfixture::SetUpDemoProject({2}, {1, 6, 10});
        core::Language = language;
        records::CurrentHull.MeanDeadrise = -1e6f;
        status.lines.clear();
        WorkingPoint(false);
        const std::vector<std::string>& events = status.lines;
        ASSERT_GT(DragFailedPoints, 0);
        ASSERT_FALSE(events.empty());
        const std::string expected = language == 2 ? " Errors in drag calculations" : " Ошибки расчёта сопротивления";
        EXPECT_EQ(events.back(), expected);
        int shown = 0;
        for (const auto& e : events)
            if (e == expected)
                ++shown;
        EXPECT_EQ(shown, 2);   // once by the Drag stage, once at the end
    }

    // A Drag stage without errors ends as before.
    runfixture::SetUpDemoProject({2}, {1, 6, 10});
    core::Language = 2;
    status.lines.clear();
    WorkingPoint(false);
    EXPECT_EQ(DragFailedPoints, 0);
    EXPECT_EQ(std::count(status.lines.begin(), status.lines.end(), " Errors in drag calculations"), 0);
}

TEST_F(WorkingPointsTest, SinglePayloadWithAChosenTest)
{
    runfixture::SetUpDemoProject({2}, {1, 20, 10});
    core::Language = 2;
    core::SelectedTestIndex = 1;
    core::SpeedUnits = 3;
    records::TestBuffer.I = 17;
    records::TestBuffer.CalcKMH = 45.5f;
    records::TestBuffer.CalcRPM = 4700;
    WorkingPoint(false);
    ASSERT_EQ(WorkingPointRecord(1, 1).Status, 0);
    EXPECT_TRUE(HasLine(" Test #: 17"));
    EXPECT_TRUE(HasLine(" Prop correction yielded:"));
    EXPECT_TRUE(HasLine(" Speed: 24.6 Knots, RPM: 4700"));
}

TEST_F(WorkingPointsTest, TestLinesNeedASinglePayload)
{
    runfixture::SetUpDemoProject({2}, {2, 20, 10});
    core::SelectedTestIndex = 1;
    WorkingPoint(false);
    EXPECT_FALSE(HasLine(" Замер №: 0"));
    EXPECT_EQ(CountLinesStarting(" Замер"), 0);
}

TEST_F(WorkingPointsTest, CruiseSpeedInsideTheRangeStays)
{
    runfixture::SetUpDemoProject({2}, {1, 20, 10});
    WorkingPoint(false);
    const float top = WorkingPointRecord(1, 1).SpeedKmh;
    CruiseSpeed = top;  // the range includes its ends
    WorkingPoint(false);
    EXPECT_FLOAT_EQ(CruiseSpeed, WorkingPointRecord(1, 1).SpeedKmh);
    EXPECT_FLOAT_EQ(CruiseSpeed, top);
}

TEST_F(WorkingPointsTest, ShortGridRunsEndToEnd)
{
    runfixture::SetUpDemoProject({2}, {1, 3, 10});
    WorkingPoint(false);
    ASSERT_EQ(LowSpeedCurves.size(), 1u);
    EXPECT_EQ(LowSpeedCurves[0].Thrust.size(), 11u);
    for (float t : LowSpeedCurves[0].Thrust)
        EXPECT_TRUE(std::isfinite(t));
}

TEST_F(WorkingPointsTest, DemoRunaboutAgreesWithAHandComputation)
{
    // The demo runabout with 100 kg and the 13 x 13 in prop, moment-balance
    // model, 30 grid speeds, fresh water at 15 deg C, air at 18 deg C, 60 %,
    // 760 mmHg.  The figures were worked out apart from this code, from the
    // formulas of the moment balance, the air drag and the prop balance.
    // The anti-ventilation plate sits 9 cm below the keel: its lift, a
    // quarter to half the boat's weight at speed, acts 1.6 m aft of the
    // centre of gravity and brings the running trim down to about 1 deg at
    // 50 km/h, where the wetted length and the friction grow.  Without the
    // plate the trim stays near 2 deg there and the boat is 5 km/h faster.
    struct Point {
        int k;
        double drag, trim, wetted, thrust, rpm;
    };
    struct Case {
        float plateArea;
        std::vector<Point> points;
        double speedKmh, rpm;
    };
    const std::vector<Case> cases{
        {0.03f,
         {{2, 66.52, 4.973, 4.553, 181.95, 2188.1},
          {9, 93.07, 3.333, 4.245, 151.43, 3140.0},
          {23, 254.53, 1.208, 6.234, 112.69, 5494.0}},
         37.31, 4037.0},
        {0.0f,
         {{2, 64.00, 5.852, 4.041, 180.34, 2165.4},
          {9, 71.97, 4.094, 3.337, 137.93, 3025.9},
          {23, 130.05, 1.926, 3.069, 88.29, 5118.1}},
         42.675, 4354.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plateArea);
        runfixture::SetUpDemoProject({1}, {1, 30, 10});
        CalcOptions.PayloadMin = CalcOptions.PayloadMax = 100;
        ProjectLeg.PlateArea = records::CurrentMotor.Leg.PlateArea = c.plateArea;
        WorkingPoint(false);
        for (const Point& p : c.points) {
            SCOPED_TRACE(p.k);
            const PointRecord& r = ResistanceTable(p.k, 1, 1);
            EXPECT_NEAR(r.Drag, p.drag, 2e-3 * p.drag);
            EXPECT_NEAR(r.Trim, p.trim, 0.01);
            EXPECT_NEAR(r.WettedArea, p.wetted, 2e-3 * p.wetted);
            EXPECT_NEAR(r.ThrustAvailable, p.thrust, 2e-3 * p.thrust);
            EXPECT_NEAR(r.Rpm, p.rpm, 1.0);
        }
        const PointRecord& wp = WorkingPointRecord(1, 1);
        ASSERT_EQ(wp.Status, 0);
        EXPECT_NEAR(wp.SpeedKmh, c.speedKmh, 0.02);
        EXPECT_NEAR(wp.Rpm, c.rpm, 1.0);
    }
}

namespace {

// The thrust at rest of the low-speed thrust curve and the acceleration run
// that starts from it: a boat of 600 kG (a 100 kG motor, a 400 kG hull, a
// 100 kG payload) on a grid of six speeds from 3 m/s, its resistance 50 kG
// at the first and 10 kG more at each next, and its low-speed resistance
// curve resampled from standstill over the same five grid points as the
// thrust.
class StandstillThrustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::ResetAll();
        ResizeDriveArrays(1);
        records::MotorBuffer.Weight = 100;
        records::HullBuffer.EmptyWeight = 5800;
        records::HullBuffer.ChineLength = 4;
        records::HullBuffer.BottomBeam = 1.5f;
        PayloadList = {PayloadEntry{100, 6000}};
        SolverState.PayloadIndex = 1;
        PropIndex = 1;
    }
    void TearDown() override { runfixture::ResetAll(); }

    // The grid with the thrust available (kG) of each point; then the
    // low-speed thrust curve of the Working Points run.
    void Grid(const std::vector<float>& thrust)
    {
        const int n = static_cast<int>(thrust.size());
        ResistanceTable.Allocate(n, 1, 1);
        std::vector<double> x{0.0}, drag{0.0}, trim{0.0};
        for (int k = 1; k <= n; ++k) {
            PointRecord& r = ResistanceTable(k, 1, 1);
            r.Speed = static_cast<float>(2 + k);
            r.ThrustAvailable = thrust[static_cast<std::size_t>(k - 1)];
            r.Drag = static_cast<float>(40 + 10 * k);
            r.Trim = 3;
            if (k <= 5) {
                x.push_back(r.Speed);
                drag.push_back(r.Drag);
                trim.push_back(r.Trim);
            }
        }
        LowSpeedCurve c;
        std::vector<float> xo;
        ResampleEleven(x, drag, c.Speed, c.Drag);
        ResampleEleven(x, trim, xo, c.Trim);
        c.Count = static_cast<int>(std::count_if(c.Speed.begin(), c.Speed.end(), [](float s) { return s < 3; }));
        LowSpeedCurves = {c};
        WorkingPointRecord.Allocate(1, 1, NewWorkingPointRecord());
        WorkingPointRecord(1, 1).Speed = 7;
        AccelRecord.Allocate(1, 1);
        LowSpeedThrust(ProgramContext(), 1, 1);
    }

    // The curve through the standstill thrust and the first five grid
    // points, resampled as the run resamples it.
    static std::vector<float> Resampled(double standstill, const std::vector<float>& thrust)
    {
        std::vector<double> x{0.0}, y{standstill};
        for (std::size_t j = 0; j < 5; ++j) {
            x.push_back(3.0 + static_cast<double>(j));
            y.push_back(thrust[j]);
        }
        std::vector<float> xo, yo;
        ResampleEleven(x, y, xo, yo);
        return yo;
    }
};

}  // namespace

// The straight line through the first two grid points gives the thrust at
// rest where it gives more than the first point; where it gives less (below
// 0 in the first case) the curve starts from the first point's thrust.  The
// boat then accelerates from rest to its working-point speed and no speed of
// the run falls below 0.
TEST_F(StandstillThrustTest, TheRunStartsFromNoLessThanTheFirstPointsThrust)
{
    struct Case {
        const char* name;
        std::vector<float> thrust;   // kG at 3, 4, ... 8 m/s
        bool lineKept;
    } const cases[] = {
        {"line at rest -350 kG", {100, 250, 380, 480, 550, 600}, false},
        {"line at rest 270 kG", {300, 310, 320, 330, 340, 350}, false},
        {"line at rest 460 kG", {400, 380, 360, 350, 345, 340}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid(c.thrust);
        std::vector<double> gs, gt;
        for (std::size_t j = 0; j < 5; ++j) {
            gs.push_back(3.0 + static_cast<double>(j));
            gt.push_back(c.thrust[j]);
        }
        const double extrapolated = QuadLookup(5, gs.data(), gt.data(), 0.0);
        const double standstill = c.lineKept ? extrapolated : c.thrust[0];
        // Where the line is kept the curve is the one the run always made;
        // where it is raised, so is its part past the first grid speed.
        const std::vector<float> spline = Resampled(standstill, c.thrust);
        ASSERT_EQ(LowSpeedCurves[0].Thrust.size(), spline.size());
        for (std::size_t j = 0; j < spline.size(); ++j) {
            if (c.lineKept || LowSpeedCurves[0].Speed[j] > 3) {
                EXPECT_EQ(LowSpeedCurves[0].Thrust[j], spline[j]) << "point " << j;
            }
        }
        EXPECT_FLOAT_EQ(LowSpeedCurves[0].Thrust[0], static_cast<float>(standstill));

        Acceleration();
        const AccelerationRecord& r = AccelRecord(1, 1);
        ASSERT_GE(r.StepCount, 2);
        EXPECT_NEAR(r.Acceleration[0], standstill * 9.81 / 6000, 1e-5);
        EXPECT_GE(*std::min_element(r.Speed.begin(), r.Speed.end()), 0.0f);
        EXPECT_LT(r.StepCount, kAccelerationPointLimit);
        EXPECT_LT(std::fabs(1 - 7 / r.Speed.back()), 0.01);
    }
}

// Where the line to rest gives less than the first grid point, the curve
// holds that point's thrust from rest to the first grid speed.  The spline
// through a level start swings below the level and back (to half of it in
// the first case), and the run's lookup between the resampled points would
// read that dip.  Without resistance the run's acceleration times the mass
// is the thrust it reads: at every step below the first grid speed it is no
// less than the first point's.
TEST_F(StandstillThrustTest, ARaisedCurveNeverFallsBelowTheFirstPointsThrustBeforeItsSpeed)
{
    struct Case {
        const char* name;
        std::vector<float> thrust;  // kG at 3, 4, ... 8 m/s
    } const cases[] = {
        {"steep rise, line at rest -350 kG", {100, 250, 380, 480, 550, 600}},
        {"gentle rise, line at rest 270 kG", {300, 310, 320, 330, 340, 350}},
        {"rise that levels off, line at rest 65 kG", {200, 245, 270, 280, 284, 285}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid(c.thrust);
        const float level = c.thrust[0];
        const LowSpeedCurve& curve = LowSpeedCurves[0];
        for (std::size_t j = 0; j < curve.Thrust.size(); ++j) {
            if (curve.Speed[j] <= 3) {
                EXPECT_GE(curve.Thrust[j], level) << "at " << curve.Speed[j] << " m/s";
            }
        }

        for (float& d : LowSpeedCurves[0].Drag)
            d = 0;
        for (int k = 1; k <= ResistanceTable.SpeedPoints(); ++k)
            ResistanceTable(k, 1, 1).Drag = 0;
        Acceleration();
        const AccelerationRecord& r = AccelRecord(1, 1);
        // The least thrust read (kG) and its speed (m/s).
        double least = 1e30, at = 0;
        int samples = 0;
        for (int i = 1; i < r.StepCount; ++i) {
            const float v = r.Speed[static_cast<std::size_t>(i - 1)];
            if (v >= 3)
                break;
            ++samples;
            const double thrust = r.Acceleration[static_cast<std::size_t>(i)] * SolverState.BoatMass / 9.81;
            if (thrust < least) {
                least = thrust;
                at = v;
            }
        }
        EXPECT_GE(samples, 50);
        EXPECT_GE(least, level * (1 - 1e-6)) << "at " << at << " m/s";
    }
}
