// The report's motor table after a Working Points run on the demo runabout:
// one row per speed point of the last prop balance, its rpm and the power
// all motors give there; a point whose balance ran past the top of the
// motor's curve shows the rpm extrapolated from the points below it and the
// power on the curve's last segment carried on to that rpm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "records/state.h"
#include "results/report.h"
#include "results/report_fixture.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace {

struct MotorRow {
    int number;
    double rpm, power;
};

// The rows under " Motor performance chart:" and its two heading lines.
std::vector<MotorRow> MotorTable(const std::vector<std::string>& lines)
{
    std::vector<MotorRow> rows;
    std::size_t k = 0;
    while (k < lines.size() && lines[k] != " Motor performance chart:")
        ++k;
    for (k += 3; k < lines.size(); ++k) {
        // "number,rpm,power", read with the point whatever the test's locale.
        const std::string& line = lines[k];
        const std::size_t first = line.find(',');
        const std::size_t second = first == std::string::npos ? first : line.find(',', first + 1);
        if (second == std::string::npos || platform::TrimBoth(line.substr(second + 1)).empty())
            break;
        const auto number = platform::ReadI(line.substr(0, first));
        const auto rpm = platform::ReadF(line.substr(first + 1, second - first - 1));
        const auto power = platform::ReadF(line.substr(second + 1));
        if (!number || !rpm || !power)
            break;
        rows.push_back({static_cast<int>(*number), *rpm, *power});
    }
    return rows;
}

TEST(ReportMotorTable, RowsAreTheLastBalanceOverTheSpeedGridAndPastTheCurveTopFollowItsLastSegment)
{
    platform::CloseFrame();
    runfixture::SetUpDemoProject({1});
    chartstest::OpenChartWindow("results");
    solvers::WorkingPoint(false);
    core::WorkingPointsDone = true;
    core::DragDone = true;
    ASSERT_EQ(solvers::BalanceWorkArrays.BalanceRpm.size(), static_cast<std::size_t>(solvers::CalcOptions.SpeedCount));

    const std::vector<MotorRow> rows = MotorTable(reporttest::SplitCrlf(results::ReportText(2)));
    ASSERT_EQ(rows.size(), solvers::BalanceWorkArrays.BalanceRpm.size());
    // The demo motor's curve: 16 points from 1000 rpm in steps of 350, the
    // last two 39.3 hp at 5900 rpm and 37.9 hp at 6250 rpm, for one motor.
    const records::MotorRecord& motor = records::CurrentMotor;
    const double top = motor.CurveStartRpm + 15 * motor.CurveRpmStep;
    const double slope = (motor.CurvePower[15] - motor.CurvePower[14]) / motor.CurveRpmStep;
    int pastTop = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rows[i].number, static_cast<int>(i + 1));
        EXPECT_NEAR(rows[i].rpm, solvers::BalanceWorkArrays.BalanceRpm[i], 0.5);
        EXPECT_NEAR(rows[i].power, solvers::BalanceWorkArrays.BalancePower[i], 0.005);
        if (rows[i].rpm > top) {
            ++pastTop;
            const double onLastSegment = (motor.CurvePower[15] + slope * (solvers::BalanceWorkArrays.BalanceRpm[i] - top)) *
                                         solvers::PowerFactor;
            EXPECT_NEAR(rows[i].power, onLastSegment, 0.01);
        }
    }
    // The rows run past the curve top, as in the demo deep-V's report.
    EXPECT_GT(pastTop, 0);
    EXPECT_LT(pastTop, static_cast<int>(rows.size()));
}

}  // namespace
