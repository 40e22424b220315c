/*
 * Defines the storage behind the chart globals and puts it back to start values. Commands and
 * dialogs write these globals and drawers read them later, so the values outlive a single drawing.
 * RealArray keeps up to three indices in one flat vector, and its accessors go through Index.
 * ResetChartsState runs once during static initialisation and is also registered as a program
 * reset.
 */
#include "charts/state.h"

#include <cassert>

#include "platform/state.h"
#include "solvers/state.h"

namespace charts {

std::array<ColorElement, kColorElementCount + 1> ColorTable;

std::unique_lock<std::mutex> LockColorTable()
{
    // A function-local static is built on the first call, so code running during another file's
    // static initialisation can already lock it. The caller owns the returned lock; discarding the
    // result unlocks at once.
    static std::mutex colorTableMutex;
    return std::unique_lock<std::mutex>(colorTableMutex);
}
std::array<std::int32_t, 3> LuminanceBase{};
std::array<ChartPaneBox, 9> ChartPane;
std::int8_t CurrentPane = 0;
UnitScale PaneUnitScale;
ChartDescriptorRecord ChartDescriptor;
ChartCurveArraysRecord ChartCurveArrays;
std::int32_t ChartKind = 0;
TextBoxSettingsRecord TextBoxSettings;
bool ShowPressureMap = false;
std::int32_t SelectedCurvePoint = 0;
std::array<std::array<std::string, kTextBoxMaxLines + 1>, 3> TextBoxLines;
std::int32_t TextBoxLineCount = 0;

ViewStateRecord ViewState;
float DegreesPerStep = 5.0f;
std::int32_t ViewObject = 1;
bool ViewRefresh = false;
std::string NumberLabelText;
float HullSpacing = 0;
solvers::Coord3 PressureCentreTrimmed;
solvers::Coord3 PressureCentreView;
std::vector<PressureCell> PressureCells;
std::int32_t PressureCellCount = 0;
std::array<float, 12> PressureBounds{};
float PressureStep = 0;

void RealArray::Allocate(int n1, int n2, int n3, int lower3)
{
    // Releasing first means a non-positive extent leaves an empty array with zero extents, not the
    // old contents.
    Release();
    if (n1 <= 0 || n2 <= 0 || n3 <= 0)
        return;
    n1_ = n1;
    n2_ = n2;
    n3_ = n3;
    lower3_ = lower3;
    data_.assign(static_cast<std::size_t>(n1) * n2 * n3, 0.0f);
}

void RealArray::Release()
{
    data_.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back.
    data_.shrink_to_fit();
    n1_ = n2_ = n3_ = 0;
    lower3_ = 1;
}

std::size_t RealArray::Index(int i, int j, int k) const
{
    const int kk = k - lower3_;
    assert(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && kk >= 0 && kk < n3_);
    // The first index runs fastest. With extents 3 x 2 and lower3 0, element (2, 1, 1) lands at (1
    // * 2 + 0) * 3 + 1 = 7.
    return (static_cast<std::size_t>(kk) * n2_ + (j - 1)) * n1_ + (i - 1);
}

bool RealArray::Contains(int i, int j, int k) const
{
    const int kk = k - lower3_;
    return !data_.empty() && i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && kk >= 0 && kk < n3_;
}

float& RealArray::operator()(int i, int j, int k)
{
    return data_[Index(i, j, k)];
}

float RealArray::operator()(int i, int j, int k) const
{
    return data_[Index(i, j, k)];
}

void ResetViewState()
{
    ViewState = ViewStateRecord{};
    DegreesPerStep = 5.0f;
    ViewObject = 1;
    ViewRefresh = false;
    NumberLabelText.clear();
    HullSpacing = 0;
    PressureCentreTrimmed = {};
    PressureCentreView = {};
    PressureCells.clear();
    PressureCellCount = 0;
    PressureBounds = {};
    PressureStep = 0;
}

void ResetChartsState()
{
    ColorTable = {};
    for (auto& element : ColorTable) {
        element.RussianName.bytes.fill('\0');
        element.EnglishName.bytes.fill('\0');
    }
    LuminanceBase = {};
    ChartPane = {};
    CurrentPane = 0;
    PaneUnitScale = UnitScale{};
    ChartDescriptor = ChartDescriptorRecord{};
    ChartCurveArrays = ChartCurveArraysRecord{};
    ChartKind = 0;
    TextBoxSettings = TextBoxSettingsRecord{};
    ShowPressureMap = false;
    SelectedCurvePoint = 0;
    TextBoxLines = {};
    TextBoxLineCount = 0;
    ResetViewState();
}

void RegisterResets()
{
    solvers::RegisterResets();
    platform::AddProgramReset(ResetChartsState);
}

namespace {
// The table starts as zero bytes, names included.
struct ZeroNames {
    // Must stay below the globals: within one file they are constructed in order of definition,
    // and the reset assigns to all of them.
    ZeroNames() { ResetChartsState(); }
} zeroNames;
}  // namespace

}  // namespace charts
