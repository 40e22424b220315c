/*
 * Defines the shared state of the plotters with its start values, and puts those values back when
 * the program is reset. The reset works in place, and the constant pitch ratios stay as they are.
 */
#include "plotters/state.h"

#include "charts/state.h"
#include "platform/state.h"

namespace plotters {

std::int32_t PointLabelKind = 1;
bool ShowRpmLimits = false;
std::vector<std::int32_t> ChartTestList;
float CurrentSpeed = 0.0f;
std::array<bool, 14> PitchRatioShown{};
std::vector<float> SlipWorkingPointX;
std::vector<float> SlipWorkingPointY;
std::array<std::array<std::string, 16>, 3> PropChartTextTable;
std::array<std::array<std::string, 3>, 3> FuelDistanceUnits;
std::array<std::string, 3> FuelRateUnits;
const std::array<float, kPitchRatioCount> PitchRatioSteps = {0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f,
                                                            1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};
std::array<float, kPropCurvePoints> PropCurveAdvance{};
PropCurveTableRecord PropCurveTable;
std::array<std::int32_t, kPitchRatioCount> PropCurveColours{};

// The start values stand both here and in the definitions above, so a changed one must be changed
// in both places, for example the 1 of PointLabelKind.
void ResetPlottersState()
{
    PointLabelKind = 1;
    ShowRpmLimits = false;
    ChartTestList.clear();
    CurrentSpeed = 0.0f;
    PitchRatioShown.fill(false);
    SlipWorkingPointX.clear();
    SlipWorkingPointY.clear();
    // The tables have a fixed size, so their strings are emptied one by one and the indexing by
    // language and row stays valid.
    for (auto& language : PropChartTextTable)
        for (std::string& row : language)
            row.clear();
    for (auto& language : FuelDistanceUnits)
        for (std::string& unit : language)
            unit.clear();
    for (std::string& unit : FuelRateUnits)
        unit.clear();
    PropCurveAdvance.fill(0.0f);
    PropCurveTable = PropCurveTableRecord{};
    PropCurveColours.fill(0);
}

void RegisterResets()
{
    charts::RegisterResets();
    platform::AddProgramReset(ResetPlottersState);
}

}  // namespace plotters
