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

void ResetPlottersState()
{
    PointLabelKind = 1;
    ShowRpmLimits = false;
    ChartTestList.clear();
    CurrentSpeed = 0.0f;
    PitchRatioShown.fill(false);
    SlipWorkingPointX.clear();
    SlipWorkingPointY.clear();
}

void RegisterResets()
{
    charts::RegisterResets();
    platform::AddProgramReset(ResetPlottersState);
}

}  // namespace plotters
