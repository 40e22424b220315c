// The payload and prop lists and the table extents that the Results chart
// dialogs share, bounded by the run's tables (which throw on an index outside
// them) and the project's props.
#pragma once

#include <string>

namespace platform {
class Dialog;
}

namespace results {

// Payloads of the last run that the payload list holds: the options' count,
// never more than the payload table has.
int ChartPayloadCount();
// The project's props in use, never more than the array holds.
int ChartPropCount();
// The prop chosen with Prop > Select; 0 when none is (or it is not one of
// the project's).
int SelectedChartProp();
// Grid speed points of the first prop that the resistance table holds.
int ChartGridPointCount();
// Tests of TestSample in use: its count, never more than the array holds.
int ChartSampleCount();
// Releases the series, curve names and test arrays of the chart.
void ReleaseChartArrays();
// The name of project prop k without trailing blanks.
std::string ChartPropName(int k);
// "All" in the current language.
const char* AllItemText();

// The buttons every chart option dialog has: Save (the picture as an image;
// `saveArgument` is Save Image's), full screen, "?" at `helpTopic` and Done.
// True when `controlId` was one of them and has been handled.
bool ChartDialogButton(platform::Dialog& dialog, int controlId, const char* helpTopic, bool saveArgument);

// Fills payload list `id`: each payload in kg cut to a whole number, then
// "All".  Nothing is chosen.
void FillChartPayloadList(platform::Dialog& dialog, int id);
// Curve c's name (ChartCurveArrays.CurveNames[c]) without trailing blanks;
// empty when there is none.
std::string ChartCurveName(int c);
// Fills payload list `id` of an every-payload chart: the names of curves
// 1..count, then "All", which is chosen.
void FillCurveNameList(platform::Dialog& dialog, int id, int count);
// The options an every-payload chart dialog opens with: markers off (its
// check box `pointsId` cleared), furniture and curves shown, no smoothing, no
// indexes, every test and curve, the first series.
void SetEveryPayloadChartDefaults(platform::Dialog& dialog, int pointsId);

}  // namespace results
