// Results > Prop Efficiency: the efficiency of the project's props.  For
// submerged props the efficiency against slip from each prop's efficiency
// model with its option dialog, then, for a selected prop, the prop's
// performance curves for fourteen pitch ratios with a dialog of their own.
// For surface-piercing props (the kind of the first prop decides) the
// open-water efficiency against relative advance for five pitch ratios,
// held on the screen until Esc.
#pragma once

namespace platform {
class Dialog;
}

namespace results {

// Templates of the two option dialogs: Russian and English twins.
constexpr int kEfficiencyChartDialogRu = 148;
constexpr int kEfficiencyChartDialogEn = 181;
constexpr int kPropCurvesDialogRu = 231;
constexpr int kPropCurvesDialogEn = 232;

// The id of the P/D check box of pitch ratio k (1..14) of the curves dialog.
constexpr int PitchRatioBoxId(int k)
{
    return 106 + k;
}

// The menu routine; the argument (the item's check state) is not used.
void ShowPropEfficiency(bool checked);

// The slip chart's dialog over the chart already filled, and its callback
// (the reason is not used).
void EfficiencyChartDialog();
void EfficiencyChartCallback(platform::Dialog& dialog, int controlId, int reason);

// The series chart of surface-piercing props: fills it from the open-water
// model of the selected prop (else the first), draws it until Esc and
// releases its arrays.
void SeriesEfficiencyChartData();
// Its filling alone: 5 curves (P/D 0.8..1.6) of 180 points (J 0.01..1.80),
// efficiency in %; in each curve the points kept (0 < efficiency < 1) come
// first and the left-out ones follow with -1 in x and y.  False, with
// nothing filled, when the project has no prop.
bool SeriesEfficiencyChartFill();

// The performance-curves dialog of the selected prop, and its callback.
void PropCurvesDialog();
void PropCurvesCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace results
