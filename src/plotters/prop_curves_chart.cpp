/*
 * Draws the thrust coefficient, the torque coefficient and the efficiency of a prop against
 * relative advance, in three panes with one curve per chosen pitch ratio. ComputePropCurves fills
 * a shared table from the solver's slip formulas. DrawPropCurves has that table renewed on
 * request, settles tests, names and colours, then lets PropCurvesRanges scale each pane and
 * PropCurvesWindow add the margins. Measured tests join in when exactly one pitch ratio is chosen
 * and markers are on. A zero in the table means no point, and both scaling and drawing count on
 * that.
 */
#include "plotters/prop_curves_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/page.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "core/bitext.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "plotters/state.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "solvers/environment.h"

namespace plotters {

namespace {

// Pi as the prop model takes it.
constexpr double kPi = 3.14159;

// The prop whose curves are drawn: the selected project prop, or the
// current prop record when none is selected.
const records::PropRecord& ChartProp()
{
    // The selection counts from 1 and must fit both the prop count and the list behind it. The
    // result refers to the record itself, not to a copy.
    const int selected = records::SelectedProp;
    if (selected >= 1 && selected <= std::min(records::PropCount, static_cast<int>(records::ProjectProps.size())))
        return records::ProjectProps[static_cast<std::size_t>(selected - 1)];
    return records::PropBuffer;
}

// Value q (0 Kt, 1 Kq, 2 efficiency in per cent) of curve k (0-based) at
// point i (0-based).
double CurveValue(int q, int k, int i)
{
    const auto kk = static_cast<std::size_t>(k);
    const auto ii = static_cast<std::size_t>(i);
    switch (q) {
    case 0: return PropCurveTable.Kt[kk][ii];
    case 1: return PropCurveTable.Kq[kk][ii];
    // The table holds efficiency as a fraction, so 0.62 comes out as 62. The test points use the
    // same per cent scale, which lets both share an axis.
    default: return 100.0 * PropCurveTable.Efficiency[kk][ii];
    }
}

std::string CurveName(int k)
{
    return "P/D=" + platform::TrimBoth(platform::FormatF(PitchRatioSteps[static_cast<std::size_t>(k)], 9, 2));
}

// "Prop-" and the features the data selection compares.
std::string FeatureLine(const records::PropRecord& prop)
{
    static const core::BiText kMaterial[4] = {
        {" алюм.;", " alum.;"}, {" сталь;", " steel;"}, {" латунь;", " brass;"}, {" пласт.;", " plast.;"}};
    static const core::BiText kExhaust[2] = {{" с выхл.;", " thru hub ex.;"}, {" без выхл.;", " non thru hub ex.;"}};
    std::string line(core::Tr("Винт-", "Prop-"));
    const records::DataSelectionSettings& sel = records::DataSelection;
    // The code is checked against the table before it indexes it; a material or exhaust outside
    // the range is simply left out of the line.
    if (sel.SameMaterial && prop.Material >= 0 && prop.Material <= 3)
        line += std::string(core::Tr(kMaterial[prop.Material]));
    if (sel.SameExhaust && prop.Exhaust >= 0 && prop.Exhaust <= 1)
        line += std::string(core::Tr(kExhaust[prop.Exhaust]));
    if (sel.SameBlades)
        line += " Z=" + std::to_string(prop.Blades) + ";";
    if (sel.SameSeries) {
        // A group missing from the table leaves the series name empty.
        std::string name;
        // The group count is held within 0 and the table size, so a wrong count cannot lead past
        // the end.
        const int groups = std::min(std::max(records::PitchGroupCount, 0), static_cast<int>(records::PitchGroupTable.size()));
        for (int g = 0; g < groups; ++g)
            if (records::PitchGroupTable[static_cast<std::size_t>(g)].Number == prop.Series) {
                name = records::PitchGroupTable[static_cast<std::size_t>(g)].Text.Utf8();
                break;
            }
        line += " " + name;
    }
    // Removes the blank that an empty series name leaves at the end.
    return platform::TrimRight(line);
}

}  // namespace

// Decides whether a measured test belongs to the curve of one pitch ratio, by comparing its own
// H/D with that ratio.
bool PropCurveTestShown(const records::TestRecord& test, float pitchRatio)
{
    // Written as !(x > 0) so that NaN is refused along with zero and negative values. KQ is a
    // divisor in PropCurveTests, which depends on this check.
    if (test.CalcFailed || !(test.KT > 0.0f) || !(test.KQ > 0.0f) || !(test.J > 0.0f))
        return false;
    if (!(test.D > 0.0f) || !(pitchRatio > 0.0f))
        return false;
    const double ratio = static_cast<double>(test.H) / test.D;
    // The deviation is relative to the curve's ratio and must stay under 5 %: against 1.0 a test
    // with H/D of 1.04 is shown and one with 1.06 is not.
    return std::fabs(ratio - pitchRatio) / pitchRatio < 0.05;
}

// The curve index counts from 0; one outside the table gives an empty list, the same answer as a
// curve without matching tests.
std::vector<PropCurveTestPoint> PropCurveTests(int curve)
{
    std::vector<PropCurveTestPoint> tests;
    if (curve < 0 || curve >= kPitchRatioCount)
        return tests;
    const int count = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    for (int t = 0; t < count; ++t) {
        const records::TestRecord& test = records::TestSample[static_cast<std::size_t>(t)];
        if (!PropCurveTestShown(test, PitchRatioSteps[static_cast<std::size_t>(curve)]))
            continue;
        PropCurveTestPoint p;
        p.j = test.J;
        p.value[0] = test.KT;
        p.value[1] = test.KQ;
        // Efficiency follows from the measured coefficients as J / (2 pi) * KT / KQ: J = 0.8, KT =
        // 0.2 and KQ = 0.04 give 0.637, stored as 63.7 per cent.
        p.value[2] = static_cast<double>(test.J) / (2.0 * kPi) * test.KT / test.KQ * 100.0;
        p.key = test.I;
        tests.push_back(p);
    }
    return tests;
}

// Finds the axis ranges and steps of one pane. Auto scaling fits the tests alone; otherwise both
// axes start at 0 and the top covers curves and tests together.
PropCurvesLayout PropCurvesRanges(int q, int single, const std::vector<PropCurveTestPoint>& tests, bool autoScale)
{
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (autoScale && !tests.empty()) {
        ValueRange x, y;
        for (const PropCurveTestPoint& t : tests) {
            x.Take(static_cast<float>(t.j));
            y.Take(static_cast<float>(t.value[q]));
        }
        xmin = x.min;
        xmax = x.max;
        ymin = y.min;
        ymax = y.max;
    } else {
        // With single below 0 all curves are scanned. Those not chosen when the table was computed
        // hold zeros and so cannot raise the top.
        for (int k = 0; k < kPitchRatioCount; ++k) {
            if (single >= 0 && k != single)
                continue;
            for (int i = 0; i < kPropCurvePoints; ++i)
                ymax = std::max(ymax, static_cast<float>(CurveValue(q, k, i)));
        }
        for (const PropCurveTestPoint& t : tests)
            ymax = std::max(ymax, static_cast<float>(t.value[q]));
        if (q == 2)
            ymax = std::min(ymax, 100.0f);
        // A single curve ends its x range a little past its last point with
        // a positive value; one without any keeps the full 0..2.
        xmax = 2.0f;
        // Scans from the right for the last positive value. If that is point 60, its advance is
        // 0.5 + 0.60 = 1.10 and the axis ends at 1.155.
        if (single >= 0)
            for (int i = kPropCurvePoints - 1; i >= 0; --i)
                if (CurveValue(q, single, i) > 0.0) {
                    xmax = 1.05f * PropCurveAdvance[static_cast<std::size_t>(i)];
                    break;
                }
    }
    // A lone test gives equal ends: J = 0.8 is spread to 0.76..0.84. Factors cannot open a range
    // of 0..0, which goes on to ApplyUnitRange unchanged.
    if (NearFlat(xmin, xmax)) {
        xmax *= 1.05f;
        xmin *= 0.95f;
    }
    if (NearFlat(ymin, ymax)) {
        ymax *= 1.05f;
        ymin *= 0.95f;
    }
    ApplyUnitRange(xmin, xmax);
    ApplyUnitRange(ymin, ymax);
    PropCurvesLayout layout;
    // The steps are taken from the ranges before y is rounded, because the rounding below needs
    // the y step.
    layout.xstep = charts::AxisStep(xmax - xmin, layout.xminor);
    layout.ystep = charts::AxisStep(ymax - ymin, layout.yminor);
    // Cut to zero before the rounding, so that the lower end is rounded from 0 and not from a
    // negative number.
    if (ymin < 0.0f)
        ymin = 0.0f;
    ymin = charts::StepFloor(static_cast<float>(layout.ystep), ymin);
    ymax = charts::StepCeil(static_cast<float>(layout.ystep), ymax);
    layout.xmin = xmin;
    layout.xmax = xmax;
    layout.ymin = ymin;
    layout.ymax = ymax;
    return layout;
}

void PropCurvesWindow(int q, const PropCurvesLayout& layout, double& x1, double& y1, double& x2, double& y2)
{
    const double below[3] = {0.20, 0.20, 0.10};
    const double above[3] = {0.02, 0.02, 0.01};
    const int p = std::clamp(q, 0, 2);
    const double dx = static_cast<double>(layout.xmax) - layout.xmin;
    const double dy = static_cast<double>(layout.ymax) - layout.ymin;
    x1 = layout.xmin - 0.15 * dx;
    x2 = layout.xmax + 0.02 * dx;
    y1 = layout.ymin - below[p] * dy;
    y2 = layout.ymax + above[p] * dy;
}

// Computes the curves of the chosen pitch ratios, each ratio multiplied by pitchFactor. A point is
// stored after all its checks have passed, so its three values are either all set or all zero.
void ComputePropCurves(float pitchFactor)
{
    // Wipes the former curves; points skipped below then read as zero, which the drawing takes as
    // no point.
    PropCurveTable = PropCurveTableRecord{};
    // Each advance is worked out from its index, not by adding to the one before, so rounding
    // errors do not pile up.
    for (int i = 0; i < kPropCurvePoints; ++i)
        PropCurveAdvance[static_cast<std::size_t>(i)] = 0.5f + 0.01f * static_cast<float>(i);
    for (int k = 0; k < kPitchRatioCount; ++k) {
        // A ratio that is switched on later has no values until this runs again.
        if (!PitchRatioShown[static_cast<std::size_t>(k)])
            continue;
        const double r = static_cast<double>(PitchRatioSteps[static_cast<std::size_t>(k)]) * pitchFactor;
        for (int i = 0; i < kPropCurvePoints; ++i) {
            const double j = PropCurveAdvance[static_cast<std::size_t>(i)];
            // Slip as the share of the pitch not covered: j = 0.9 at a ratio of 1.2 gives 0.25.
            // From j = 1.2 on there is no slip and no point. A ratio of 0 divides to infinity and
            // is refused by the same test.
            const double s = 1.0 - j / r;
            if (!(s > 0.0))
                continue;
            const double sigma = solvers::ThrustLoadingFromSlip(s, r);
            const double eta = solvers::PropEfficiencyFromSlip(s, r);
            // No efficiency or no thrust loading: the point is left at 0
            // like one without slip.
            if (!(eta > 0.0) || !std::isfinite(eta) || !std::isfinite(sigma))
                continue;
            // With sigma = 0.5, j = 0.8 and eta = 0.64, kt is 3.14159 / 8 * 0.5 * 0.64 = 0.1257
            // and kq is 0.1257 * 0.8 / (2 pi * 0.64) = 0.025. The kq line is the efficiency
            // formula of the tests solved for torque, so curves and tests agree.
            const double kt = kPi / 8.0 * sigma * j * j;
            const double kq = kt * j / (2.0 * kPi * eta);
            if (!std::isfinite(kt) || !std::isfinite(kq))
                continue;
            const auto kk = static_cast<std::size_t>(k);
            const auto ii = static_cast<std::size_t>(i);
            PropCurveTable.Efficiency[kk][ii] = static_cast<float>(eta);
            PropCurveTable.Kt[kk][ii] = static_cast<float>(kt);
            PropCurveTable.Kq[kk][ii] = static_cast<float>(kq);
        }
    }
}

void DrawPropCurves(charts::ChartDescriptorRecord& chart, charts::ChartCurveArraysRecord& arrays, int window)
{
    if (!ActivatePlotWindow(window))
        return;
    const records::PropRecord& prop = ChartProp();
    // Without the refresh flag the table of an earlier call is drawn again, so another prop or
    // another choice of ratios needs the flag set.
    if (charts::ViewRefresh)
        ComputePropCurves(prop.P);

    // 4..6: the chosen curves and the tests shown on a single one.
    int chosen = 0, single = -1;
    for (int k = 0; k < kPitchRatioCount; ++k)
        if (PitchRatioShown[static_cast<std::size_t>(k)]) {
            ++chosen;
            single = k;
        }
    // The loop leaves the last chosen index in single, which has a meaning when it was the sole
    // one. With none chosen, single is also -1 and the panes come out without curves.
    if (chosen != 1)
        single = -1;
    // This changes the shared setting, not a local copy, so markers stay off after the call until
    // someone turns them on again.
    if (chosen > 1)
        core::ShowMarkers = false;
    std::vector<PropCurveTestPoint> tests;
    if (core::ShowMarkers && single >= 0)
        tests = PropCurveTests(single);
    // Labels right-aligned in four places.
    arrays.TestLabels.assign(1, std::string());
    // Labels start at slot 1, so test t of the list has label t + 1; the drawing of the dots
    // depends on that shift.
    for (const PropCurveTestPoint& t : tests)
        arrays.TestLabels.push_back(platform::FormatI(t.key, 4));
    if (records::TestSampleCount > 0 && tests.empty())
        core::ShowMarkers = false;
    const bool showTests = core::ShowMarkers && !tests.empty();
    // Auto scaling fits the tests, so without any it is switched off in the descriptor, and it
    // stays off for later calls.
    if (!showTests)
        chart.AutoScale = false;

    // 7, 8: names and texts.
    const bool english = core::Language == 2;
    chart.CurvePointCount = kPropCurvePoints;
    // With several curves there is one name slot per pitch ratio, blank for those not chosen, so
    // name k + 1 stays in line with colour k.
    chart.CurveCount = single < 0 ? kPitchRatioCount : 1;
    arrays.CurveNames.assign(static_cast<std::size_t>(chart.CurveCount) + 1, std::string());
    for (int k = 0; k < kPitchRatioCount; ++k)
        if (PitchRatioShown[static_cast<std::size_t>(k)])
            arrays.CurveNames[single < 0 ? static_cast<std::size_t>(k + 1) : 1] = CurveName(k);
    chart.TitleLines[1] = english ? "PERFORMANCE CURVES" : "КРИВЫЕ ДЕЙСТВИЯ";
    for (std::string& line : chart.HeaderLines)
        line.clear();
    chart.HeaderLines[1] = FeatureLine(prop);
    if (single >= 0)
        chart.HeaderLines[2] = CurveName(single);
    if (showTests)
        chart.HeaderLines[3] = (english ? "Number of tests " : "Число замеров ") + std::to_string(tests.size());

    // 9, 10: the kept colours and the page.
    const bool noColours = std::all_of(PropCurveColours.begin(), PropCurveColours.end(), [](std::int32_t c) { return c == 0; });
    // For a single curve the colours of an earlier chart are kept, so the curve does not change
    // colour when the others are hidden; they are made anew if all are still zero.
    if (single < 0 || noColours) {
        const std::vector<std::int32_t> made = charts::CurveColours(kPitchRatioCount);
        for (std::size_t k = 0; k < made.size() && k < PropCurveColours.size(); ++k)
            PropCurveColours[k] = made[k];
    }
    // Slot 0 also colours the tests, so a single chart resets it while the curve itself keeps the
    // colour of its own slot.
    if (single >= 0) {
        const std::vector<std::int32_t> first = charts::CurveColours(1);
        if (!first.empty())
            PropCurveColours[0] = first[0];
    }
    // Copied after both updates above, because the stamp and the curves are drawn from this copy.
    const std::vector<std::int32_t> colours(PropCurveColours.begin(), PropCurveColours.end());
    charts::LayoutChartPanes();
    platform::SetBackgroundColour(static_cast<platform::Rgb>(charts::ElementColour(1)));
    platform::ClearWindow();
    charts::DrawChartTitle();
    charts::DrawChartHeader();
    if (single < 0)
        charts::DrawChartStamp(colours, true);
    else
        charts::DrawChartStamp({colours[static_cast<std::size_t>(single)]}, false);
    charts::DrawChartCaption();

    static const core::BiText kYTitles[3] = {{"Кt", "Кt"}, {"Кq", "Кq"}, {"КПД, %", "Etha, %"}};
    const std::int8_t panes[3] = {6, 7, 8};
    const float lineWeight = core::LineWeight;
    const std::int32_t testColour = colours[0];
    for (int q = 0; q < 3; ++q) {
        // 12..14: ranges.
        const PropCurvesLayout layout = PropCurvesRanges(q, single, tests, chart.AutoScale);
        const float xmin = layout.xmin, xmax = layout.xmax, ymin = layout.ymin, ymax = layout.ymax;
        const double xstep = layout.xstep, ystep = layout.ystep;
        chart.MinorDivisions[3] = layout.xminor;
        chart.MinorDivisions[2] = 0;
        chart.MinorDivisions[1] = layout.yminor;

        // 15..18: pane, window, axes, grid.
        float pw = 0, ph = 0;
        charts::SelectChartPane(panes[q], pw, ph);
        charts::CurrentPane = panes[q];
        platform::SetBackgroundColour(static_cast<platform::Rgb>(charts::ElementColour(1)));
        platform::ClearViewport();
        platform::SetBackgroundColour(static_cast<platform::Rgb>(charts::ElementColour(4)));
        std::int16_t fontHeight = 0, fontWidth = 0;
        charts::SetChartFont(5, fontHeight, fontWidth);
        double wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
        PropCurvesWindow(q, layout, wx1, wy1, wx2, wy2);
        platform::SetWindowCoordinates(wx1, wy1, wx2, wy2);
        // Axis units per pane unit: a window 2.34 wide over a pane of 468 gives 0.005. A pane
        // without size would divide by zero, so the former scale is kept.
        if (pw > 0.0f && ph > 0.0f) {
            charts::PaneUnitScale.x = static_cast<float>((wx2 - wx1) / pw);
            charts::PaneUnitScale.y = static_cast<float>((wy2 - wy1) / ph);
        }
        float charHeight = 0.0f;
        charts::DrawXAxisNumbers(english ? "Relative Advance" : "Отн. поступь", xstep, charHeight, xmin, xmax, ymin,
                                 false);
        charts::DrawYAxisNumbers(1, std::string(core::Tr(kYTitles[q])), ystep, charHeight, xmin, xmax, ymin, ymax);
        // Dot radius, three times the line weight and at least 3, turned into axis units for x and
        // y apart because their scales differ.
        const double r = std::max(3.0 * lineWeight, 3.0);
        const double rx = r * charts::PaneUnitScale.x, ry = r * charts::PaneUnitScale.y;
        // Set again after the axis numbers, so that grid, curves and dots are placed in this
        // window's axis units.
        platform::SetWindowCoordinates(wx1, wy1, wx2, wy2);
        charts::DrawChartGrid(xmin, xmax, ymin, ymax, xstep, ystep);

        // 19: curves.
        for (int k = 0; k < kPitchRatioCount; ++k) {
            if (!PitchRatioShown[static_cast<std::size_t>(k)] || (single >= 0 && k != single))
                continue;
            const std::int32_t colour = colours[static_cast<std::size_t>(k)];
            for (int i = 0; i + 1 < kPropCurvePoints; ++i) {
                const double j1 = PropCurveAdvance[static_cast<std::size_t>(i)];
                const double j2 = PropCurveAdvance[static_cast<std::size_t>(i + 1)];
                const double y1 = CurveValue(q, k, i), y2 = CurveValue(q, k, i + 1);
                // Auto scaling can zoom in on part of a curve, which may enter the range further
                // right, so a segment with an end outside is skipped and the walk goes on. On the
                // full range the first zero, or a point past an upper limit, ends the curve.
                if (chart.AutoScale) {
                    if (!(ymin < y1 && y1 <= ymax && ymin < y2 && y2 <= ymax && j1 > xmin && j2 <= xmax))
                        continue;
                } else if (y1 > ymax || j1 > xmax || y1 <= 0.0 || y2 <= 0.0) {
                    break;
                }
                charts::DrawThickLine(colour, lineWeight, j1, y1, j2, y2);
            }
        }

        // 20: tests, a solid dot with a rim in the plot background.
        if (showTests) {
            const std::int32_t rim = charts::ElementColour(3);
            for (std::size_t t = 0; t < tests.size(); ++t) {
                const double x = tests[t].j, y = tests[t].value[q];
                platform::SetDrawingColour(static_cast<platform::Rgb>(testColour));
                platform::EllipseW(true, x - rx, y + ry, x + rx, y - ry);
                platform::SetDrawingColour(static_cast<platform::Rgb>(rim));
                platform::EllipseW(false, x - rx, y + ry, x + rx, y - ry);
                if (chart.ShowIndexes) {
                    platform::SetDrawingColour(static_cast<platform::Rgb>(testColour));
                    // The label starts at the right edge of the dot, level with its centre.
                    platform::MoveToW(x + rx, y);
                    platform::OutText(platform::TrimRight(arrays.TestLabels[t + 1]));
                }
            }
        }
    }

    // 21.
    arrays.CurveNames.clear();
    // Names and labels serve this one drawing; nothing is left in the shared arrays for a later
    // chart to pick up.
    arrays.TestLabels.clear();
}

void PlotPropCurves()
{
    DrawPropCurves(charts::ChartDescriptor, charts::ChartCurveArrays, -1);
}

}  // namespace plotters
