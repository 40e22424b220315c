/*
 * Covers two rules of the chart state: an array can tell whether an index may be read, and a reset
 * returns the results settings to their starting values.
 */
#include <gtest/gtest.h>

#include "charts/state.h"

namespace {

TEST(ChartCurveArraysTest, ContainsTellsWhatADrawerMayRead)
{
    charts::RealArray a;
    EXPECT_FALSE(a.Contains(1));
    // The function index of the prop chart's series runs from 0.
    a.Allocate(4, 2, 9, 0);
    // Sizes 4, 2 and 9 with a third index that starts at 0 allow 1..4, 1..2 and 0..8, so 8 is the
    // last valid third index.
    EXPECT_TRUE(a.Contains(1, 1, 0));
    EXPECT_TRUE(a.Contains(4, 2, 8));
    EXPECT_FALSE(a.Contains(0, 1, 0));
    EXPECT_FALSE(a.Contains(5, 1, 0));
    EXPECT_FALSE(a.Contains(1, 3, 0));
    EXPECT_FALSE(a.Contains(1, 1, 9));
    EXPECT_FALSE(a.Contains(1, 1, -1));
    a.Release();
    EXPECT_FALSE(a.Contains(1, 1, 0));
}

TEST(ChartCurveArraysTest, ResultsValuesStartAsARunStarts)
{
    // These values are moved off their defaults first, so the reset has something to undo.
    charts::TextBoxSettings.TextBoxShown = false;
    charts::TextBoxSettings.TextBoxX = 250;
    charts::ShowPressureMap = true;
    charts::SelectedCurvePoint = 4;
    charts::TextBoxLineCount = 3;
    charts::ResetChartsState();
    EXPECT_TRUE(charts::TextBoxSettings.TextBoxShown);
    EXPECT_TRUE(charts::TextBoxSettings.TextBoxLargeFont);
    EXPECT_EQ(charts::TextBoxSettings.TextBoxX, 100);
    EXPECT_EQ(charts::TextBoxSettings.TextBoxY, 100);
    EXPECT_FALSE(charts::ShowPressureMap);
    EXPECT_EQ(charts::SelectedCurvePoint, 0);
    EXPECT_EQ(charts::TextBoxLineCount, 0);
    EXPECT_EQ(charts::ChartDescriptor.TestSelector, 0);
}

}  // namespace
