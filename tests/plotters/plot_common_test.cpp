/*
 * Checks the helpers the plotters share for reading curve arrays, finding value ranges and
 * resampling curves, above all on missing, empty and out-of-range input.
 */
#include <gtest/gtest.h>

#include "plotters/plot_common.h"

namespace {

TEST(PlotCommon, ArrayValueOutsideTheExtentsIsAMissingPoint)
{
    charts::RealArray a;
    EXPECT_EQ(plotters::ArrayValue(a, 1, 1), plotters::kMissing);
    // An array that was never allocated counts as having no points.
    EXPECT_EQ(plotters::CappedCount(5, a, 1), 0);
    a.Allocate(3, 2);
    a(3, 2) = 7.0f;
    EXPECT_EQ(plotters::ArrayValue(a, 3, 2), 7.0f);
    EXPECT_EQ(plotters::ArrayValue(a, 4, 2), plotters::kMissing);
    EXPECT_EQ(plotters::ArrayValue(a, 3, 3), plotters::kMissing);
    EXPECT_EQ(plotters::ArrayValue(a, 0, 1), plotters::kMissing);
    // Five points asked for, three rows present: the smaller number wins, and a negative count
    // becomes 0.
    EXPECT_EQ(plotters::CappedCount(5, a, 1), 3);
    EXPECT_EQ(plotters::CappedCount(-2, a, 2), 0);
}

TEST(PlotCommon, ValueRangeIsEmptyUntilAFiniteValueIsTaken)
{
    plotters::ValueRange r;
    EXPECT_TRUE(r.Empty());
    r.Take(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(r.Empty());
    r.Take(4.0f);
    r.Take(2.0f);
    EXPECT_FALSE(r.Empty());
    EXPECT_EQ(r.min, 2.0f);
    EXPECT_EQ(r.max, 4.0f);
}

TEST(PlotCommon, NearFlatIncludesTheFivePerCentBoundary)
{
    // The difference of 2 is exactly 5 % of the mean 40; from 38 to 41 it is 3 of 39.5, about 7.6
    // %.
    EXPECT_TRUE(plotters::NearFlat(39.0f, 41.0f));
    EXPECT_TRUE(plotters::NearFlat(10.0f, 10.0f));
    EXPECT_FALSE(plotters::NearFlat(38.0f, 41.0f));
    EXPECT_FALSE(plotters::NearFlat(-1.0f, 1.0f));
}

TEST(PlotCommon, SplineResampleRunsFromTheSmallestToTheLargestAbscissa)
{
    std::vector<double> xs, ys;
    ASSERT_TRUE(plotters::SplineResample({1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}, 101, xs, ys));
    ASSERT_EQ(xs.size(), 101u);
    EXPECT_DOUBLE_EQ(xs.front(), 1.0);
    // 101 points make 100 steps over a span of 4, so 0.04 each; index 50 is x = 3.
    EXPECT_NEAR(xs[1], 1.04, 1e-12);
    EXPECT_DOUBLE_EQ(xs.back(), 5.0);
    EXPECT_NEAR(ys[50], 6.0, 1e-9);
}

TEST(PlotCommon, SplineResampleRefusesFewerThanTwoPointsOrEqualAbscissas)
{
    // Filled beforehand to show that a refusal empties the output.
    std::vector<double> xs{9}, ys{9};
    EXPECT_FALSE(plotters::SplineResample({1}, {2}, 101, xs, ys));
    EXPECT_TRUE(xs.empty());
    EXPECT_FALSE(plotters::SplineResample({1, 1}, {2, 3}, 101, xs, ys));
    EXPECT_FALSE(plotters::SplineResample({}, {}, 101, xs, ys));
}

}  // namespace
