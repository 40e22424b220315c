// The text report: its lines in both languages, the sections under their
// conditions, the file bytes, and that writing it changes nothing.
#include "results/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "records/state.h"
#include "records/test_selection.h"
#include "results/report_fixture.h"
#include "solvers/state.h"

namespace {

using reporttest::Cp;

// Checks the text report both as lines in memory and as bytes on disk. The tests start from the
// project globals that the base fixture fills, change some of them, build the report again and
// look for expected lines. Has compares whole lines, blanks and field widths included, so a
// shifted column fails a test, while CountStarting looks only at how a line begins. The writer
// tests use report.txt in the current folder and check its bytes, the returned flag and the solver
// state left behind.
class ReportTest : public reporttest::ReportFixture {
protected:
    static std::vector<std::string> Lines(int language)
    {
        return reporttest::SplitCrlf(results::ReportText(language));
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // rfind with position 0 can match only at the start of the line, so this is a prefix test that
    // does not search the rest of the line.
    static int CountStarting(const std::vector<std::string>& lines, const std::string& head)
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(head, 0) == 0; }));
    }
};

TEST_F(ReportTest, EnglishLinesCarryTheFiguresInTheirFields)
{
    const std::vector<std::string> lines = Lines(2);
    // Stops the test before the fixed indexes below could run past a short report.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[0].size(), 25u) << "a blank and the 24-character date";
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], " RESULTS");
    EXPECT_EQ(lines[4], " Hull: Runabout 450*");
    // Each entry is a complete line, so trailing blanks count. Payload 1 is 249.6 kg: the payload
    // line rounds it to 250, while the chart rows keep 249.6. In the speed row, 36.00 km/h stands
    // beside the same speed in metres per second, 36 / 3.6 = 10.00.
    for (const char* expected : {
             " Motor: Orcas DF60 ",
             " Overload, kG:     120.",
             " Payload incl. fuel, kG:    250",
             "   2,  36.00,    10.00,    0.523E+03,  0.200E+02,",
             "  1,    0.356,    0.432,   4037.00,     37.30,",
             "  2,    0.356,    0.432, - no working point",
             "     249.6,    4037.,    37.30",
             "     249.6       N/A,     N/A",
             " Savitsky`s model is selected",
             " Prop models:",
             "  1 Alu 3x14x17 ",
             "   1,  3000.,    30.00",
         })
        EXPECT_TRUE(Has(lines, expected)) << expected;
    // Payload 2 overloads the hull as well, by 270.8 kg.
    EXPECT_TRUE(Has(lines, " Overload, kG:     271."));
}

TEST_F(ReportTest, PropChartShowsAsterisksWithoutFuelFlowAndStopsAtTheWorkingPointRpm)
{
    const std::vector<std::string> lines = Lines(2);
    // Prop 1, payload 1: the first point burns no fuel.
    EXPECT_TRUE(Has(lines, "     1500.,    18.00,  *******"));
    // This row also pins the layout. Without it, the check that the 4500 row is absent would pass
    // after any change of column widths.
    EXPECT_TRUE(Has(lines, "     3000.,    36.00,     4.00"));
    // 4500 rpm lies above the working point's 4037 rpm.
    EXPECT_FALSE(Has(lines, "     4500.,    54.00,     6.00"));
    // Dividing by the zero fuel flow of the first point would give infinity, so every line is
    // searched for it, not just the chart.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Inf"), std::string::npos) << line;
}

// A motor weight or a curve point that is no number, or infinite, fills its
// field with asterisks in both languages; no line shows NaN or Infinity.
TEST_F(ReportTest, AValueThatIsNoNumberShowsAsterisksNotNaNOrInfinity)
{
    records::CurrentMotor.Weight = std::numeric_limits<float>::infinity();
    // The next line writes to element 0, which needs a filled array.
    ASSERT_FALSE(solvers::BalanceWorkArrays.BalancePower.empty());
    solvers::BalanceWorkArrays.BalancePower[0] = std::numeric_limits<float>::quiet_NaN();
    for (int language : {1, 2}) {
        const std::vector<std::string> lines = Lines(language);
        int stars = 0;
        for (const std::string& line : lines) {
            for (const char* shown : {"NaN", "Inf"})
                EXPECT_EQ(line.find(shown), std::string::npos) << line;
            // Counts lines, not fields: a line with two filled fields adds one. The search needs
            // eight asterisks in a row, so the seven-asterisk field that the prop chart shows for
            // a point without fuel flow does not count.
            stars += static_cast<int>(line.find("********") != std::string::npos);
        }
        EXPECT_GE(stars, 2) << "the displacement lines and the curve's first point";
    }
}

TEST_F(ReportTest, RussianHeadAndTexts)
{
    const std::vector<std::string> lines = Lines(1);
    ASSERT_GT(lines.size(), 8u);
    // The Russian report opens with an empty line, which puts the date at index 1 and the heading
    // at 3, against 0 and 2 in English. The hull line is at index 4 in both.
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].size(), 25u);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], Cp(" РЕЗУЛЬТАТЫ"));
    EXPECT_EQ(lines[4], Cp(" Корпус: Runabout 450*"));
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], Cp(" Длина по скуле, м:    3.850"));
    EXPECT_TRUE(Has(lines, Cp(" Полезная загрузка, вкл. топливо, кГ:    250")));
    EXPECT_TRUE(Has(lines, Cp("  2,    0.356,    0.432, - нет рабочей точки")));
    // The resistance model comes after the humidity line.
    const auto humidity = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.rfind(Cp("          отн."), 0) == 0; });
    // find_if returns end() when no line matches, so this and the next check must pass before the
    // iterator is dereferenced.
    ASSERT_NE(humidity, lines.end());
    ASSERT_LT(humidity + 2, lines.end());
    EXPECT_EQ(*(humidity + 1), "");
    EXPECT_EQ(*(humidity + 2), Cp(" Выбрана модель Савитски"));
}

TEST_F(ReportTest, SectionsFollowTheirConditions)
{
    // The entries of present and absent are whole lines. The counts take line beginnings instead,
    // so a count of 0 rules out a line whatever follows its head, such as either state of the
    // porpoising option.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        std::vector<std::pair<std::string, int>> counts;  // lines starting so, how many
    };
    // An empty setup tests the project as FillProject leaves it. In the selected prop case the
    // blank that ends " Prop Alu 3x14x17 " matters: the comparison is exact, so the line for the B
    // prop does not count as the other one.
    const std::vector<Case> cases = {
        {"optimum CG off", [] {}, {" LCG, m:   0.000", "      Speed      Speed       Drag    Drag Power"},
         {"      Speed      Speed      Drag    Drag Power   X COG"}, {}},
        {"optimum CG on", [] { solvers::CalcOptions.OptimumCgOn = true; },
         {"      Speed      Speed      Drag    Drag Power   X COG",
          "   2,  36.00,    10.00,    0.523E+03,  0.200E+02,  0.145E+01,"},
         {" LCG, m:   0.000"}, {}},
        {"Savitsky", [] {}, {" Porpoising detection is ON", " Consideration of the buoyant force is OFF"}, {},
         {{" Savitsky`s model", 1}, {" Porpoising detection", 1}, {" Consideration of the buoyant", 1}}},
        {"RUZ", [] { solvers::CalcOptions.DragModel = solvers::DragModelRuz; }, {" RUZ model is selected"}, {},
         {{" Savitsky`s model", 0}, {" Porpoising detection", 0}, {" Consideration of the buoyant", 0}}},
        {"selected prop", [] { records::SelectedProp = 2; },
         {"  1 Alu 3x14x17 ", "  2 Alu 3x14x17 B ", " Prop Alu 3x14x17 B "},
         {"  1,    0.356,    0.432,   4037.00,     37.30,", " Prop Alu 3x14x17 "}, {}},
        {"Drag only",
         [] {
             core::WorkingPointsDone = false;
             solvers::SolverState.WorkingPointsComputed = false;
         },
         {" Thrustline Drag:"},
         {" Working points", " Payload chart", " Prop Chart", " Motor performance chart:", " Prop models:"}, {}},
        {"payload series",
         [] {
             core::PayloadSeriesMode = true;
             records::SelectedProp = 1;
             // The expected line shows these as percentages and in another order: 1.0e8 comes
             // first and overflows its field into asterisks, then 0.05 gives 5.00 and 0.1 gives
             // 10.00.
             records::TestSigma = {0.05f, 1.0e8f, 0.1f};
             records::TestSample.assign(1, records::TestRecord{});
             // The comparison row cuts the fraction off and shows 249, unlike the payload line of
             // the report, which rounds the same 249.6 to 250.
             records::TestSample[0].PL = 249.6f;
             records::TestSample[0].RPM = 4100;
             records::TestSample[0].CalcRPM = 4037;
             records::TestSample[0].KMH = 38;
             records::TestSample[0].CalcKMH = 37.3f;
             // Slips are stored as fractions and written as percentages: 0.12 becomes 12.00, and
             // the calculated 0.1 becomes 10.00.
             records::TestSample[0].Slip = 0.12f;
             records::TestSample[0].CalcSlip = 0.1f;
             // More entries counted than loaded: the loaded one is written.
             records::TestSampleCount = 3;
         },
         {" Simulation vs test comparison for the prop Alu 3x14x17 ",
          "    1,    249,    4100.,     4037.,    38.00,    37.30,       12.00,    10.00 ",
          " CKO, %                    *******" + std::string(16, ' ') + "5.00" + std::string(18, ' ') + "10.00 "},
         {}, {{"    2,", 0}}},
        {"series without a selected prop",
         [] {
             core::PayloadSeriesMode = true;
             // With no tests counted, the section heading is still expected, ending at the blank
             // where a prop name would follow.
             records::TestSampleCount = 0;
         },
         {" Simulation vs test comparison for the prop "}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setups write to globals, so the project is filled again before each one. Otherwise
        // the RUZ choice, for example, would carry over into the cases after it.
        FillProject();
        c.setup();
        const std::vector<std::string> lines = Lines(2);
        for (const std::string& line : c.present)
            EXPECT_TRUE(Has(lines, line)) << line;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(Has(lines, line)) << line;
        for (const auto& [head, count] : c.counts)
            EXPECT_EQ(CountStarting(lines, head), count) << head;
    }
}

TEST_F(ReportTest, FileIsCrlfInCodePage1251)
{
    ASSERT_TRUE(results::WriteReportEn());
    const std::string bytes = reporttest::ReadFileBytes("report.txt");
    ASSERT_FALSE(bytes.empty());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The index test comes first because a line feed at position 0 has no byte before it to
        // look at.
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // "см2" and "°" as single code page 1251 bytes.
    EXPECT_NE(bytes.find(" Anti vent. plate, \xF1\xEC" "2: "), std::string::npos);
    // The colon is no hexadecimal digit, so this literal can stay in one piece. In the one above,
    // the digit 2 would be read as part of the escape, which is why that string is split.
    EXPECT_NE(bytes.find(" Shaft-keel angle, \xB0:   "), std::string::npos);
}

TEST_F(ReportTest, WritersChangeNoState)
{
    records::MotorList.Clear();  // no maker list, no wait
    ASSERT_TRUE(results::WriteReportEn());
    ASSERT_TRUE(results::WriteReportRu());
    // Going through payloads and props must not move the current selection. The boat mass of 777
    // differs from payload 2's total of 770.8, so a writer that stored a payload's mass there
    // would be noticed.
    EXPECT_EQ(solvers::SolverState.PayloadIndex, 2);
    EXPECT_EQ(solvers::PropIndex, 1);
    EXPECT_EQ(solvers::SolverState.BoatMass, 777.0f);
    EXPECT_EQ(solvers::PayloadList[1].TotalMass, 770.8f);
}

TEST_F(ReportTest, TablesSmallerThanTheOptionsGiveNoFiguresInsteadOfAFault)
{
    // The options count more payloads, speed points and props than the
    // tables hold (a run that stopped early or options changed since).
    solvers::CalcOptions.PayloadCount = 5;
    solvers::CalcOptions.SpeedCount = 50;
    records::PropCount = 3;
    // Only payload 1 with prop 1 has a record. Prop 2 must therefore read as having no working
    // point, and the 400.0 payload as N/A, just like pairs that were calculated without a result.
    solvers::WorkingPointRecord.Allocate(1, 1, solvers::NewWorkingPointRecord());
    solvers::WorkingPointRecord(1, 1).Rpm = 4037;
    solvers::WorkingPointRecord(1, 1).SpeedKmh = 37.3f;
    // Two speed points are held, against the 50 that the options ask for.
    solvers::ResistanceTable.Allocate(2, 1, 1);
    std::vector<std::string> lines;
    // The vector is declared outside the macro because the checks below still need the lines once
    // the call has returned.
    ASSERT_NO_THROW(lines = Lines(2));
    EXPECT_TRUE(Has(lines, "  1,    0.356,    0.432,   4037.00,     37.30,"));
    EXPECT_TRUE(Has(lines, "  2,    0.356,    0.432, - no working point"));
    EXPECT_TRUE(Has(lines, "     400.0       N/A,     N/A"));
    EXPECT_EQ(CountStarting(lines, "  3,"), 0) << "no third prop, no third speed point";
}

TEST_F(ReportTest, FailedWriteReportsFalseAndKeepsWhatWasThere)
{
    // A folder where the report should go cannot be replaced.
    std::filesystem::create_directory("report.txt");
    EXPECT_FALSE(results::WriteReportEn());
    // The folder is empty, so a plain remove would succeed on it. Its survival shows that a failed
    // write did not delete the target first.
    EXPECT_TRUE(std::filesystem::is_directory("report.txt"));
}

}  // namespace
