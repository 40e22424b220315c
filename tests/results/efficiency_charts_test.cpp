// Results > Prop Efficiency: the series chart of surface-piercing props (its
// left-out points, the prop it loads, its texts), the slip chart's dialog
// and the performance-curves dialog through the scripted backend.
#include "results/efficiency_charts.h"

#include <gtest/gtest.h>

#include <string>

#include "efficiency_fixture.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;
using efficiencyfixture::WindowDrawn;

class PropEfficiencyTest : public efficiencyfixture::EfficiencyChartsBase {
protected:
    // Call this after the base SetUp has filled ProjectProps, since it changes the props already
    // there. With the flag set, ShowPropEfficiency shows the series chart in place of the slip
    // dialog.
    void SurfacePiercingProps()
    {
        for (records::PropRecord& prop : records::ProjectProps)
            prop.SurfacePiercing = true;
    }
};

TEST_F(PropEfficiencyTest, SeriesChartKeepsItsLeftOutPointsBehind)
{
    SurfacePiercingProps();
    // These flags decide which properties the header names. With all three set it lists material,
    // exhaust and blade count; the next test sets only the material and gets only that.
    records::DataSelection.SameMaterial = true;
    records::DataSelection.SameExhaust = true;
    records::DataSelection.SameBlades = true;
    ASSERT_TRUE(results::SeriesEfficiencyChartFill());
    ASSERT_EQ(ChartDescriptor.CurveCount, 5);
    ASSERT_EQ(ChartDescriptor.CurvePointCount, 180);
    int leftOut = 0;
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        int kept = 0;
        // The bound is tested before the array is read, so a curve with all 180 points kept stops
        // at 180 and never asks for point 181.
        while (kept < 180 && ChartCurveArrays.CurveX(kept + 1, c) != -1.0f)
            ++kept;
        EXPECT_GT(kept, 0);
        for (int j = 1; j <= kept; ++j) {
            EXPECT_GT(ChartCurveArrays.CurveY(j, c), 0.0f);
            EXPECT_LT(ChartCurveArrays.CurveY(j, c), 100.0f);
            // X must rise strictly, so two kept points at the same advance would fail as well.
            if (j > 1)
                EXPECT_GT(ChartCurveArrays.CurveX(j, c), ChartCurveArrays.CurveX(j - 1, c));
        }
        // From the first -1 on, the rest must be filler in both X and Y. This shows that the kept
        // points were moved together at the front, with no gap among them.
        for (int j = kept + 1; j <= 180; ++j) {
            EXPECT_EQ(ChartCurveArrays.CurveX(j, c), -1.0f);
            EXPECT_EQ(ChartCurveArrays.CurveY(j, c), -1.0f);
        }
        leftOut += 180 - kept;
    }
    // At least one point must have been left out over the five curves, or the filler checks above
    // would have had nothing to test.
    EXPECT_GT(leftOut, 0);
    const char* names[] = {"P/D=0.80", "P/D=1.00", "P/D=1.20", "P/D=1.40", "P/D=1.60"};
    // CurveNames is used from index 1, while the local list starts at 0.
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(ChartCurveArrays.CurveNames[static_cast<std::size_t>(c)], names[c - 1]);
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "PROP EFFICIENCY");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Relative Advance");
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "Prop- alum.; surface; Z=3;");
    // No pitch group carries the prop's number: a blank group text.
    EXPECT_EQ(platform::TrimRight(ChartDescriptor.TitleLines[2]), "Series");
    // SelectedProp is 0 after the base SetUp, and the first project prop is then the one loaded
    // into the buffer.
    EXPECT_EQ(records::PropBuffer.Name.Utf8(), "Alu 3x12x12");
}

TEST_F(PropEfficiencyTest, SeriesChartLoadsTheSelectedProp)
{
    SurfacePiercingProps();
    // The prop's Series and the group's Number are both 2. That match puts the group text
    // "Cleaver" into the title.
    records::ProjectProps[1].Series = 2;
    records::PitchGroupTable.resize(1);
    records::PitchGroupTable[0].Number = 2;
    records::PitchGroupTable[0].Text.SetUtf8("Cleaver");
    // The count is kept apart from the vector, so it has to be set together with the resize.
    records::PitchGroupCount = 1;
    records::DataSelection.SameExhaust = false;
    records::DataSelection.SameBlades = false;
    records::DataSelection.SameMaterial = true;
    // SelectedProp counts from 1: the value 2 means ProjectProps[1], the steel prop, and the
    // header names its material.
    records::SelectedProp = 2;
    core::SetLanguage(1);
    ASSERT_TRUE(results::SeriesEfficiencyChartFill());
    EXPECT_EQ(records::PropBuffer.Name.Utf8(), "Steel 3x12x13");
    EXPECT_EQ(ChartDescriptor.TitleLines[2], "Серия Cleaver");
    EXPECT_EQ(ChartDescriptor.HeaderLines[1], "Винт- сталь;");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[1], "КПД, %");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Отн. поступь");
}

// Surface-piercing props: the series chart until Esc, all five curves
// whatever an earlier chart chose, no dialog.
TEST_F(PropEfficiencyTest, SurfacePiercingPropsShowTheSeriesChartUntilEsc)
{
    SurfacePiercingProps();
    // A choice left by an earlier chart; the command has to return it to 0, which stands for all
    // curves.
    ChartDescriptor.CurveSelector = 3;
    // Esc is posted before the call because the command waits for a key and returns only after it,
    // so nothing in this test could press it later.
    platform::PostKey(27);
    results::ShowPropEfficiency(false);
    EXPECT_EQ(charts::ChartKind, 13);
    EXPECT_EQ(ChartDescriptor.CurveSelector, 0);
    EXPECT_EQ(ChartDescriptor.LastKey, 27);
    EXPECT_TRUE(WindowDrawn(core::MainUnit));
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
    // The curve arrays are released on return, while the picture in the window stays, as the check
    // of the main window shows.
    EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
    EXPECT_TRUE(ChartCurveArrays.CurveNames.empty());
}

TEST_F(PropEfficiencyTest, SlipDialogOfEveryProp)
{
    struct Case {
        int language, dialog;
        const char* all;
    };
    for (const Case& c : {Case{2, results::kEfficiencyChartDialogEn, "All"},
                          Case{1, results::kEfficiencyChartDialogRu, "Все"}}) {
        SCOPED_TRACE(c.language);
        core::SetLanguage(c.language);
        // Both switches start on so that the first step can show that opening the dialog turns
        // them off.
        core::ShowMarkers = true;
        core::SmoothCurves = true;
        platform::DialogScript s;
        s.Step([&](platform::Dialog& d) {
             EXPECT_EQ(d.Int(1142, platform::DlgNumItems), 3);
             EXPECT_EQ(d.Text(1142, 1), "Alu 3x12x12");
             EXPECT_EQ(d.Text(1142, 3), c.all);
             EXPECT_EQ(d.Int(1142), 3);
             EXPECT_EQ(solvers::PropIndex, 0);
             EXPECT_FALSE(d.Logical(1093));
             EXPECT_FALSE(core::ShowMarkers);
             EXPECT_FALSE(core::SmoothCurves);
             // Outside a correction there is no test to choose.
             EXPECT_FALSE(d.Enabled(1143));
             EXPECT_FALSE(d.Enabled(1144));
             EXPECT_FALSE(d.Enabled(1094));
             EXPECT_TRUE(WindowDrawn(core::MainUnit));
         })
            .Select(1142, 2)
            .Step([](platform::Dialog&) {
                // A prop's place in the list is also its curve selector and its PropIndex. The
                // last entry, 3, stands for all props and becomes selector 0.
                EXPECT_EQ(ChartDescriptor.CurveSelector, 2);
                EXPECT_EQ(solvers::PropIndex, 2);
            })
            .Select(1142, 3)
            .Step([](platform::Dialog&) { EXPECT_EQ(ChartDescriptor.CurveSelector, 0); })
            .Click(1093)
            .Step([](platform::Dialog&) { EXPECT_TRUE(core::ShowMarkers); })
            .Click(2);
        auto run = platform::PushDialogScript(c.dialog, s);
        results::ShowPropEfficiency(false);
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(charts::ChartKind, 13);
        // No selected prop: no curves dialog follows.
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
    }
}

TEST_F(PropEfficiencyTest, SelectedPropOpensTheCurvesDialogAfterTheSlipChart)
{
    // At 6000 rpm and gear 2 the prop turns 50 times a second. With a pitch of 0.3 m that is 15
    // m/s, and 43.2 km/h is 12 m/s, so the slip is 1 - 12/15 = 0.2.
    efficiencyfixture::SetUpWorkingPoints();
    efficiencyfixture::SetUpSample();
    records::SelectedProp = 1;
    platform::DialogScript slip;
    slip.Step([](platform::Dialog& d) {
            // With a prop selected, the list offers that prop alone, without an entry for all of
            // them.
            EXPECT_EQ(d.Int(1142, platform::DlgNumItems), 1);
            EXPECT_EQ(d.Int(1142), 1);
            EXPECT_EQ(solvers::PropIndex, 1);
            EXPECT_NEAR(ChartCurveArrays.CurveX(1, 1), 0.79, 1e-6);
        })
        .Click(2);
    platform::DialogScript curves;
    curves
        .Step([](platform::Dialog& d) {
            // The 14 boxes run from 0.7 to 2.0 in steps of 0.1. Their control numbers are 106 + k,
            // so the last box is 120.
            EXPECT_EQ(d.Text(results::PitchRatioBoxId(1)), "0.7");
            EXPECT_EQ(d.Text(results::PitchRatioBoxId(14)), "2.0");
            for (int k = 1; k <= 14; ++k)
                EXPECT_TRUE(d.Logical(106 + k)) << k;
            // The points start switched on because the test sample was set up.
            // CurvesDialogWithoutASampleGreysPoints covers the opposite case.
            EXPECT_TRUE(d.Logical(1093));
            EXPECT_TRUE(d.Enabled(1094));
            EXPECT_TRUE(d.Logical(1454));
            EXPECT_EQ(records::PropBuffer.Name.Utf8(), "Alu 3x12x12");
            EXPECT_TRUE(WindowDrawn(core::MainUnit));
        })
        .Click(1094)
        .Click(1453)
        .Step([](platform::Dialog& d) {
            EXPECT_TRUE(d.Logical(1094));
            EXPECT_TRUE(d.Logical(1453));
        })
        // Clearing "Points" clears "Indices" and returns the scale to full.
        .Click(1093)
        .Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Logical(1094));
            EXPECT_TRUE(d.Logical(1454));
            EXPECT_FALSE(d.Logical(1453));
            for (int id : {1094, 1453, 1454})
                EXPECT_FALSE(d.Enabled(id)) << id;
            // The dialog's controls and the program's own switches are checked separately, since a
            // cleared box alone would not show that the chart state followed.
            EXPECT_FALSE(core::ShowMarkers);
            EXPECT_FALSE(ChartDescriptor.ShowIndexes);
            EXPECT_FALSE(ChartDescriptor.AutoScale);
        });
    // Every P/D box cleared in turn: the last one stays checked.
    for (int k = 1; k <= 14; ++k)
        curves.Check(results::PitchRatioBoxId(k), false);
    curves
        .Step([](platform::Dialog& d) {
            // Control 120 is box 14, the last to be cleared. It refuses because the other 13 are
            // already off, so at least one ratio remains shown.
            EXPECT_TRUE(d.Logical(120));
            // PitchRatioShown counts from 0, so box k is element k - 1 and the remaining box is
            // element 13.
            for (int k = 1; k <= 13; ++k)
                EXPECT_FALSE(plotters::PitchRatioShown[static_cast<std::size_t>(k - 1)]) << k;
            EXPECT_TRUE(plotters::PitchRatioShown[13]);
        })
        .Click(2);
    // Both scripts are queued before the single call, which opens the two dialogs one after the
    // other. Each script is bound to its own dialog number.
    auto slipRun = platform::PushDialogScript(results::kEfficiencyChartDialogEn, slip);
    auto curvesRun = platform::PushDialogScript(results::kPropCurvesDialogEn, curves);
    results::ShowPropEfficiency(false);
    ASSERT_TRUE(slipRun->ran);
    ASSERT_TRUE(curvesRun->ran);
    EXPECT_TRUE(slipRun->errors.empty());
    EXPECT_TRUE(curvesRun->errors.empty());
}

TEST_F(PropEfficiencyTest, CurvesDialogWithoutASampleGreysPoints)
{
    // Neither a sample nor working points are set up here. The slip dialog still opens, and the
    // curves dialog follows because a prop is selected.
    records::SelectedProp = 2;
    core::SetLanguage(1);
    platform::DialogScript slip;
    slip.Click(2);
    platform::DialogScript curves;
    curves
        .Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Enabled(1093));
            EXPECT_FALSE(d.Logical(1093));
            EXPECT_FALSE(d.Enabled(1094));
            EXPECT_FALSE(d.Enabled(1453));
            EXPECT_EQ(records::PropBuffer.Name.Utf8(), "Steel 3x12x13");
        })
        .Click(2);
    auto slipRun = platform::PushDialogScript(results::kEfficiencyChartDialogRu, slip);
    auto curvesRun = platform::PushDialogScript(results::kPropCurvesDialogRu, curves);
    results::ShowPropEfficiency(false);
    EXPECT_TRUE(slipRun->ran);
    EXPECT_TRUE(curvesRun->ran);
}

// During a correction of a payload series the sample tests can be chosen;
// with no test to show the slip chart is skipped, the curves still follow.
TEST_F(PropEfficiencyTest, CorrectionTests)
{
    core::CorrectionMode = true;
    core::PayloadSeriesMode = true;
    efficiencyfixture::SetUpSample();
    records::SelectedProp = 1;
    platform::DialogScript slip;
    slip.Step([](platform::Dialog& d) {
            // The sample has tests 12, 7 and 31, but test 7 has a calculated slip of 0 and is left
            // out. That leaves two tests and "All". Test 31 is third in the sample but second in
            // the list, and choosing it gives selector 2.
            EXPECT_EQ(d.Int(1143, platform::DlgNumItems), 3);
            EXPECT_EQ(d.Text(1143, 1), "12");
            EXPECT_EQ(d.Text(1143, 2), "31");
            EXPECT_EQ(d.Text(1143, 3), "All");
            EXPECT_EQ(d.Int(1143), 3);
            EXPECT_TRUE(d.Enabled(1094));
        })
        .Select(1143, 2)
        .Step([](platform::Dialog&) { EXPECT_EQ(ChartDescriptor.TestSelector, 2); })
        .Select(1143, 3)
        .Step([](platform::Dialog&) { EXPECT_EQ(ChartDescriptor.TestSelector, 0); })
        .Click(2);
    platform::DialogScript curves;
    curves.Click(2);
    auto slipRun = platform::PushDialogScript(results::kEfficiencyChartDialogEn, slip);
    auto curvesRun = platform::PushDialogScript(results::kPropCurvesDialogEn, curves);
    results::ShowPropEfficiency(false);
    EXPECT_TRUE(slipRun->ran);
    EXPECT_TRUE(slipRun->errors.empty());
    EXPECT_TRUE(curvesRun->ran);

    // With each calculated slip at 0, no test qualifies for the slip chart, which sets up the
    // second call.
    for (records::TestRecord& t : records::TestSample)
        t.CalcSlip = 0;
    platform::DialogScript again;
    again.Click(2);
    // Only the curves dialog gets a script this time. The empty list of unanswered dialogs at the
    // end then shows that no slip dialog was opened.
    curvesRun = platform::PushDialogScript(results::kPropCurvesDialogEn, again);
    results::ShowPropEfficiency(false);
    EXPECT_TRUE(curvesRun->ran);
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
}

}  // namespace
