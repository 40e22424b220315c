// Program-wide state of the chart framework: the colour table, the chart
// page panes, the shared chart descriptor with its curve arrays, and the kind
// of the picture now in the graphics window.
//
// A chart is drawn in two steps by different hands: a command fills the
// descriptor and the arrays, then a plotter draws the page from them alone.
// The state persists between drawings because the chart dialogs redraw on
// every change of their controls.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text.h"
#include "solvers/geometry.h"

namespace charts {

// ---- Colour table -------------------------------------------------------

// One graphic element: its names (code page 1251, 64 bytes; the unnamed
// elements hold zero bytes), its colour in schemes 1..3 packed as 0x00BBGGRR,
// and whether a drawer has used it since the marks were last cleared.
struct ColorElement {
    platform::FixedText<64> RussianName;
    platform::FixedText<64> EnglishName;
    std::array<std::int32_t, 4> SchemeRgb{};   // [1..3]
    bool DrawnMark = false;
};

constexpr int kColorElementCount = 40;
// Elements 1..40 ([0] unused).
extern std::array<ColorElement, kColorElementCount + 1> ColorTable;
// A run's worker draws (ElementColour) while the Colors and Display Options
// dialogs or the colour files may change the table: every reader and writer
// of ColorTable outside a single-threaded start-up holds this lock, so a
// colour is never read half changed.
std::unique_lock<std::mutex> LockColorTable();
// The colour from which SetLuminance works (R, G, B); written by the Colors
// dialog.
extern std::array<std::int32_t, 3> LuminanceBase;

// ---- Chart page panes ---------------------------------------------------

// A pane's box in pixels of the graphics window, truncated and unrounded.
struct ChartPaneBox {
    std::int16_t PixelLeft = 0;
    std::int16_t PixelRight = 0;
    std::int16_t PixelTop = 0;
    std::int16_t PixelBottom = 0;
    float Left = 0.0f;
    float Right = 0.0f;
    float Top = 0.0f;
    float Bottom = 0.0f;
};
// Panes 1..8 ([0] unused): 1 title, 2 header lines, 3 plot, 4 stamp and
// legend, 5 caption, 6..8 the quarters of the performance-curves chart.
extern std::array<ChartPaneBox, 9> ChartPane;
// The pane the last drawing routine selected.
extern std::int8_t CurrentPane;
// Window units per pixel across (x) and vertically (y) of the area drawn in.
struct UnitScale {
    float x = 1.0f;
    float y = 1.0f;
};
extern UnitScale PaneUnitScale;

// ---- Chart descriptor and curve arrays ----------------------------------

// Texts are UTF-8 in the current language; drawing strips trailing blanks.
struct ChartDescriptorRecord {
    bool ArgumentIsSpeed = false;
    std::array<std::int8_t, 4> MinorDivisions{};   // [1] y of series 1, [2] y of series 2, [3] x
    bool AutoScale = false;
    bool ShowIndexes = false;
    bool ShowCurves = false;
    std::int32_t TagIndex = 0;
    std::int32_t TagAlignment = 0;   // -1 left, 0 centred, 1 right
    std::int32_t CurveSelector = 0;  // 0 = all curves
    std::int32_t SeriesSelector = 0; // 0 = all series
    std::string ChartCode;
    bool NoFurniture = false;
    std::array<std::string, 3> CurveTags;     // [1..2]
    std::int8_t LastKey = 0;
    std::array<std::string, 6> HeaderLines;   // [1..5]
    std::array<std::string, 9> YAxisTitles;   // [0..8]
    std::string XAxisTitle;
    std::array<std::string, 3> TitleLines;    // [1..2]
    std::int32_t TestSelector = 0;
    std::int32_t TestCount = 0;
    std::int32_t CurvePointCount = 0;
    std::int32_t CurveCount = 0;
    std::int32_t SeriesPointCount = 0;
};
extern ChartDescriptorRecord ChartDescriptor;

// A growable real array of up to three indices, each with its own lower
// bound (1 normally; the function index of SeriesY in the prop chart runs
// from 0).  Allocate releases the previous contents; out-of-range indices
// are a programming error caught by the debug check.
class RealArray {
public:
    void Allocate(int n1, int n2 = 1, int n3 = 1, int lower3 = 1);
    void Release();
    bool Allocated() const { return !data_.empty(); }
    int Extent(int dim) const { return dim == 1 ? n1_ : dim == 2 ? n2_ : n3_; }
    // Whether (i, j, k) lies inside the allocated extents.  The element
    // access checks its indices only in debug builds: a drawer reading counts
    // that some writer set tests them here first.
    bool Contains(int i, int j = 1, int k = 1) const;
    float& operator()(int i, int j = 1, int k = 1);
    float operator()(int i, int j = 1, int k = 1) const;
private:
    std::size_t Index(int i, int j, int k) const;
    int n1_ = 0, n2_ = 0, n3_ = 0, lower3_ = 1;
    std::vector<float> data_;
};

struct ChartCurveArraysRecord {
    std::vector<std::string> TestLabels;   // [1..TestCount], 4 characters, [0] unused
    RealArray TestY;    // (test, series)
    RealArray TestX;    // (test)
    RealArray CurveX;   // (point, curve): the curve family
    std::vector<std::string> CurveNames;   // [1..CurveCount], [0] unused
    RealArray SeriesY;  // (point, curve, series): the series family
    RealArray SeriesX;  // (point, curve)
    RealArray CurveY;   // (point, curve)
};
extern ChartCurveArraysRecord ChartCurveArrays;

// The kind of the picture now in the graphics window (0 none): 1 boat view,
// 2 thrustline drag, 3 attitude, 4 working-points map, 5 thrust and drag,
// 6 engine power with prop loads, 7/8/9/15 acceleration, 10 payload chart,
// 11 slip, 12 prop chart, 13 prop efficiency, 14 engine power.
extern std::int32_t ChartKind;

// ---- 3-D views: view state, pressure map -------------------------------

// One axis-line point of a 3-D view: model position and view position, m.
struct AxisLinePoint {
    float ModelX = 0, ModelY = 0, ModelZ = 0;
    float ViewX = 0, ViewY = 0, ViewZ = 0;
};

// The state shared by the boat and motor views and the View dialog.  Angles
// in degrees; lengths in the model's unit (m); "view frame" is the plane of
// the first two rotated coordinates; window units are those of pane 3
// (100 across its height).
struct ViewStateRecord {
    bool ShowViewGrid = false;
    // [axis 0..2 = x, y, z][point 0..3]: points 1 and 4 span the object's
    // extent along the axis (10 % wider each side), 2 and 3 the origin.
    std::array<std::array<AxisLinePoint, 4>, 3> AxisLinePoints{};
    bool ShiftPending = false;
    bool ZoomPending = false;
    std::int32_t ZoomExponent = 0;   // -16..16; -3 after each first fit
    std::int32_t ShiftCountY = 0;
    std::int32_t ShiftCountX = 0;
    float FitCentreY = 0, FitCentreX = 0;   // view-frame point the shifts count from
    float ViewOriginY = 0, ViewOriginX = 0; // view-frame point at the pane's centre
    float ShiftStepY = 0, ShiftStepX = 0;   // view-frame length of one shift step
    float ZoomBase = 1.2f;
    float ZoomFactor = 0;            // ZoomBase ^ ZoomExponent
    float FitScale = 0;              // window units per view-frame unit at zoom 1; 0 before the first fit
    float ViewScale = 0;             // FitScale x ZoomFactor
    float FitExtent = 0;             // the larger extent of the box at the first fit
    // Preset orientation: 1..4 axonometric, 11/12 along x, 21/22 along y,
    // 31..34 along z; 0 at start (no preset).
    std::int8_t ViewCode = 0;
    float PaneAspect = 0;            // width / height of the pane being drawn
    solvers::Rotation ViewMatrix{};  // the rotation last built
    float UserRoll = 0, UserPitch = 0, UserYaw = 0;
    float PresetRoll = 0, PresetPitch = 0, PresetYaw = 0;
};
extern ViewStateRecord ViewState;
// Degrees per step of the View dialog's rotation sliders (1..10).
extern float DegreesPerStep;
// The view the View dialog redraws: 1 boat, 2 motor.
extern std::int32_t ViewObject;
// The model, the drives or the colours changed: the next view refits and the
// boat view recomputes its pressure colours.
extern bool ViewRefresh;
// The grid label last formatted by NumberLabelWidth (9 characters).
extern std::string NumberLabelText;

// Lateral spacing of the hull bodies of a multi-hull boat, m.
extern float HullSpacing;
// The centre of pressure turned by the running trim, and its view position.
extern solvers::Coord3 PressureCentreTrimmed;
extern solvers::Coord3 PressureCentreView;

// One cell of the bottom pressure map: the immersed panels (1-based) at its
// corners, corner 1 the panel it was found from; the mean pressure of the
// four and the band colour (0x00BBGGRR).
struct PressureCell {
    std::array<float, 4> Corner{};
    float Pressure = 0;
    std::int32_t Colour = 0;
};
// Kept from one drawing to the next; rebuilt only while ViewRefresh is set.
extern std::vector<PressureCell> PressureCells;
extern std::int32_t PressureCellCount;
// Bounds of the ten pressure bands, descending ([1..11]); band k is above
// bound k + 1 up to bound k.  PressureStep is the band width.
extern std::array<float, 12> PressureBounds;
extern float PressureStep;

// Puts the view state and the pressure map back to their start values.
void ResetViewState();

// ---- Values of the results presentation that the views and plotters read --

// The chart text box over a picture: shown, written in the larger font, and
// the window pixel of its top-left corner.  They last for one program run.
struct TextBoxSettingsRecord {
    bool TextBoxShown = true;
    bool TextBoxLargeFont = true;
    std::int16_t TextBoxX = 100;
    std::int16_t TextBoxY = 100;
};
extern TextBoxSettingsRecord TextBoxSettings;
// The draft view's "Pressure map" check box: the boat view draws the bottom
// pressure map.
extern bool ShowPressureMap;
// The motor performance-curve point to highlight (0 = none).
extern std::int32_t SelectedCurvePoint;

// The lines the last text box call built, both languages side by side:
// TextBoxLines[1] Russian, [2] English, lines [1..TextBoxLineCount] (at most
// 50), UTF-8 without trailing blanks.
constexpr int kTextBoxMaxLines = 50;
extern std::array<std::array<std::string, kTextBoxMaxLines + 1>, 3> TextBoxLines;
extern std::int32_t TextBoxLineCount;

// Resets every value above to its start value (tests).
void ResetChartsState();

// Registers the program resets of the libraries below and of the charts
// (platform/state.h): ResetChartsState.
void RegisterResets();

}  // namespace charts
