/*
 * Turns a model into a parallel picture in pane 3 and keeps the scale and origin that later
 * redraws reuse. A drawing runs StartViewFrame, collects model points between BeginAxisLines and
 * FinishAxisLines, builds the rotations, turns the axis lines, gathers view positions in a
 * ProjectedBox and calls Fit. Only then do ViewScale and ViewOrigin suit this drawing, so the
 * grid, the axis lines and the pen helpers come after Fit. ViewState carries the results from step
 * to step and from one redraw to the next; the axis extent and the grid scale are kept at file
 * scope.
 */
#include "charts/view_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "records/state.h"

namespace charts {

namespace {

// Preset angles by ViewCode: yaw, pitch, roll (the arguments of
// RotationMatrix).  With the user angles at 0 the orthographic ones show:
// 11 +y right, +z up; 12 -y, +z; 21 -x, +z; 22 +x, +z; 31 +x, +y;
// 32 +x, -y; 33 -x, +y; 34 -x, -y.
struct Preset {
    // Matched exactly against ViewCode. Codes 1 to 4 are oblique views and those above 10 look
    // straight along a model axis; DrawFrameGrid relies on this split at 10, so a new oblique
    // preset needs a code of 10 or less.
    int code;
    float yaw, pitch, roll;
};
constexpr Preset kPresets[] = {
    {1, -20, -40, 60},  {2, -155, -34, -50}, {3, 155, 34, -50}, {4, 20, 40, 60},
    {11, 90, 90, 0},    {12, 90, -90, 180},  {21, 180, 0, -90}, {22, 0, 0, 90},
    {31, 0, 0, 0},      {32, 0, 0, 180},     {33, 180, 0, 180}, {34, 180, 0, 0},
};

// A grid left far off the picture by a long shift still ends: the walk
// along a screen direction never takes more lines than this.
constexpr int kMaxGridSteps = 200000;

// Window units per view-frame unit for ViewGridScale. It is 0 until DrawViewGrid sets it and
// afterwards keeps the value of the last grid drawn.
double gridScale = 0.0;

// Whether the axis-line extent has met a point since BeginAxisLines.
bool axisExtentSet = false;
// Extent of the included points in model coordinates, indexed 0 for x, 1 for y and 2 for z like
// AxisLinePoints. Valid from BeginAxisLines on.
std::array<float, 3> axisMin{};
std::array<float, 3> axisMax{};

// The grid colours by ViewCode: vertical lines, their labels, horizontal
// lines, their labels.  32 and 34 show model x across and y up like 31 and
// 33, so they take the same colours.
void GridColours(int code, int& vLine, int& vLabel, int& hLine, int& hLabel)
{
    // A vertical line marks one value of the axis that runs across, so it takes that axis's
    // colours. Lines use elements 36, 37 and 38 for x, y and z, labels 9, 10 and 11. Codes 11 and
    // 12 show y across and z up, hence 37 and 10 with 38 and 11.
    if (code == 11 || code == 12) {
        vLine = 37, vLabel = 10, hLine = 38, hLabel = 11;
    } else if (code == 21 || code == 22) {
        vLine = 36, vLabel = 9, hLine = 38, hLabel = 11;
    } else {
        vLine = 36, vLabel = 9, hLine = 37, hLabel = 10;
    }
}

platform::Rgb Colour(int element)
{
    return static_cast<platform::Rgb>(ElementColour(element));
}

}  // namespace

// Runs from StartViewFrame, before BuildViewRotations reads the preset angles. A code without a
// table row keeps the angles of the preset used before it.
void SetViewAngles()
{
    for (const Preset& p : kPresets)
        if (p.code == ViewState.ViewCode) {
            ViewState.PresetYaw = p.yaw;
            ViewState.PresetPitch = p.pitch;
            ViewState.PresetRoll = p.roll;
            return;
        }
}

// Works in three stages whose order matters: the fit sets the extent and scale that the zoom
// multiplies, and the shift step divides by the zoom factor just computed. Without a refresh or a
// pending request the box is ignored and the picture keeps its scale and origin, even if the model
// has turned.
void FitView(float minX, float maxX, float minY, float maxY)
{
    ViewStateRecord& v = ViewState;
    // Stored for readers of ViewState; the powers below use the literal 1.2, so a new base has to
    // be changed in all three places.
    v.ZoomBase = 1.2f;
    // FitScale 0: no fit since start-up (or the boat view's pressure step
    // cleared ViewRefresh before the first one); a view drawn at scale 0
    // would be a point.
    if (ViewRefresh || v.FitScale == 0.0f) {
        double dy = static_cast<double>(maxY) - minY;
        double dx = static_cast<double>(maxX) - minX;
        // Infinite or NaN sides and a reversed box count as no extent, which keeps the divisions
        // below from producing a useless scale.
        if (!std::isfinite(dx) || dx < 0.0)
            dx = 0.0;
        if (!std::isfinite(dy) || dy < 0.0)
            dy = 0.0;
        if (dx == 0.0 && dy == 0.0)
            dx = 1.0;   // a single point: one unit across
        // The longer side alone decides the scale: 100 window units for the height, 100 x
        // PaneAspect for the width. A box 8 wide and 2 high in a pane of aspect 1.5 gives FitScale
        // 150 / 8 = 18.75.
        if (dy > dx) {
            v.FitExtent = static_cast<float>(dy);
            v.FitScale = static_cast<float>(100.0 / dy);
        } else {
            v.FitExtent = static_cast<float>(dx);
            v.FitScale = static_cast<float>(v.PaneAspect * 100.0 / dx);
        }
        const float cx = (maxX + minX) * 0.5f;
        const float cy = (maxY + minY) * 0.5f;
        v.FitCentreX = std::isfinite(cx) ? cx : 0.0f;
        v.FitCentreY = std::isfinite(cy) ? cy : 0.0f;
        v.ViewOriginX = v.FitCentreX;
        v.ViewOriginY = v.FitCentreY;
        v.ShiftCountX = v.ShiftCountY = 0;
        // The fit starts three zoom steps out, at 1.2^-3 = 0.579, which leaves a border around the
        // box. With FitScale 18.75 ViewScale is 10.85, and a box 8 wide covers about 87 of the 150
        // units across.
        v.ZoomExponent = -3;
        v.ZoomFactor = std::pow(1.2f, -3.0f);
        v.ViewScale = v.FitScale * v.ZoomFactor;
        // Cleared so that the next redraw keeps the user's zoom and shift; setting it again
        // discards both and fits anew.
        ViewRefresh = false;
    }
    // The present origin becomes the new centre and the counts return to 0. Otherwise old counts
    // would be multiplied by the step of the new zoom and the picture would jump at the next
    // shift. A shift pending in the same call therefore finds counts of 0 and leaves the origin
    // where it is.
    if (v.ZoomPending) {
        v.ZoomFactor = std::pow(1.2f, static_cast<float>(v.ZoomExponent));
        v.ViewScale = v.FitScale * v.ZoomFactor;
        v.ShiftCountX = v.ShiftCountY = 0;
        v.FitCentreX = v.ViewOriginX;
        v.FitCentreY = v.ViewOriginY;
        v.ZoomPending = false;
    }
    if (v.ShiftPending) {
        // Dividing by the zoom makes a step equally long on the screen at every zoom: 5 window
        // units after a fit by height, 5 x PaneAspect after a fit by width. With extent 8 and zoom
        // 0.579 the step is 0.691, and times scale 10.85 that is 7.5 units of 150.
        v.ShiftStepX = v.ShiftStepY = v.FitExtent * 0.05f / v.ZoomFactor;
        // The origin is computed from the total count and the centre, not added to, so repeated
        // redraws build up no rounding error and opposite shifts cancel exactly.
        v.ViewOriginX = static_cast<float>(v.ShiftCountX) * v.ShiftStepX + v.FitCentreX;
        v.ViewOriginY = static_cast<float>(v.ShiftCountY) * v.ShiftStepY + v.FitCentreY;
        v.ShiftPending = false;
    }
}

double BoatViewScale(double value, double origin)
{
    return (value - origin) * static_cast<double>(ViewState.ViewScale);
}

double MotorViewScale(double value, double origin)
{
    return (value - origin) * static_cast<double>(ViewState.ViewScale);
}

// The anchor is where the grid walk starts; the flips only change the sign of the labels in
// DrawViewGrid. Callers set all four beforehand, because a code outside the list writes none of
// them.
void ViewGridAxes(float& anchorH, float& anchorV, bool& flipH, bool& flipV)
{
    const auto& axes = ViewState.AxisLinePoints;
    // Point 2 of each axis line, in model coordinates.
    const AxisLinePoint& x2 = axes[0][1];
    const AxisLinePoint& y2 = axes[1][1];
    const AxisLinePoint& z2 = axes[2][1];
    switch (ViewState.ViewCode) {
    case 11: anchorH = y2.ModelY, anchorV = z2.ModelZ, flipH = false, flipV = false; break;
    case 12: anchorH = y2.ModelY, anchorV = z2.ModelZ, flipH = true, flipV = false; break;
    case 21: anchorH = x2.ModelX, anchorV = z2.ModelZ, flipH = true, flipV = false; break;
    case 22: anchorH = x2.ModelX, anchorV = z2.ModelZ, flipH = false, flipV = false; break;
    case 31: anchorH = x2.ModelX, anchorV = y2.ModelY, flipH = false, flipV = false; break;
    case 32: anchorH = x2.ModelX, anchorV = y2.ModelY, flipH = false, flipV = true; break;
    case 33: anchorH = x2.ModelX, anchorV = y2.ModelY, flipH = true, flipV = false; break;
    // Both screen directions run against the model axes.
    case 34: anchorH = x2.ModelX, anchorV = y2.ModelY, flipH = true, flipV = true; break;
    default: break;
    }
}

double ViewGridScale(double value, double origin)
{
    return (value - origin) * gridScale;
}

// The label is left in NumberLabelText for the caller to draw, so each call overwrites the one
// before. Worked case: -2.5 is formatted as 2.50, loses its last zero and becomes -2.5.
double NumberLabelWidth(double value)
{
    const double a = std::fabs(value);
    // The absolute value is formatted and the sign put back later, so the size limits hold for
    // both signs. 0 falls in the first band and gets 5 decimals.
    const int decimals = a < 0.01 ? 5 : a < 0.1 ? 4 : a < 1.0 ? 3 : a < 10.0 ? 2 : a < 100.0 ? 1 : 0;
    std::string text = platform::FormatF(a, 9, decimals);
    // Trailing zeros and then a trailing point are cut.
    for (std::size_t i = text.size(); i-- > 0;) {
        // Stops at the first character that is not a zero, blanking it only if it is the point:
        // 0.00000 ends as 0. The text needs its point even at 0 decimals, since without one 100
        // would be cut to 1.
        if (text[i] == '0') {
            text[i] = ' ';
            continue;
        }
        if (text[i] == '.')
            text[i] = ' ';
        break;
    }
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    text.resize(9, ' ');
    // The sign pushes the text one place right and the ninth character drops off, which is a blank
    // unless the number fills the field.
    if (value < 0.0)
        text = ("-" + text).substr(0, 9);
    NumberLabelText = text;
    // A zoom of 0, as before the first fit, counts as 1 to avoid dividing by zero.
    const float zoom = ViewState.ZoomFactor != 0.0f ? ViewState.ZoomFactor : 1.0f;
    return platform::TextExtent(platform::TrimRight(text)) * static_cast<double>(PaneUnitScale.x) / zoom;
}

void DrawViewGrid(double left, double top, double right, double bottom, float frameLeft, float frameBottom,
                  float frameRight, float frameTop, float anchorH, float anchorV, float scale, bool flipH,
                  bool flipV)
{
    std::int16_t hPixels = 0, wPixels = 0;
    SetChartFont(5, hPixels, wPixels);
    const double ch = hPixels * static_cast<double>(PaneUnitScale.y);
    int vLine = 0, vLabel = 0, hLine = 0, hLabel = 0;
    GridColours(ViewState.ViewCode, vLine, vLabel, hLine, hLabel);

    // Only the differences of the frame edges matter here, so their order is free. The longer one
    // sets the step for both directions, which gives the grid square cells.
    const double range = std::max(std::fabs(static_cast<double>(frameRight) - frameLeft),
                                  std::fabs(static_cast<double>(frameBottom) - frameTop));
    // Written as a negated comparison so that a NaN range returns here too.
    if (!(range > 0.0) || !std::isfinite(range))
        return;
    int n = 1;
    std::int8_t divisions = 0;
    const double minor = AxisStep(static_cast<float>(range), divisions) / divisions;
    gridScale = scale;

    // One screen direction: from the anchor up to the far edge, then from
    // the anchor again (as a minor line) down to the near edge.
    const auto walk = [&](bool vertical) {
        const double anchor = vertical ? anchorH : anchorV;
        // The walked value is a view-frame coordinate, so it is placed about the same ViewOrigin
        // as the model and the grid moves with the picture.
        const double origin = vertical ? ViewState.ViewOriginX : ViewState.ViewOriginY;
        const double low = vertical ? left : bottom;
        const double high = vertical ? right : top;
        const double sign = (vertical ? flipH : flipV) ? -1.0 : 1.0;
        const platform::Rgb lineColour = Colour(vertical ? vLine : hLine);
        const int labelElement = vertical ? vLabel : hLabel;
        platform::SetDrawingColour(lineColour);
        double value = anchor;
        int direction = 1;
        int k = 0;
        // Both passes share this count. An anchor beyond the high edge turns round after its first
        // step and walks down through the pane; one below the low edge walks up through it,
        // returns to the anchor and ends on the next step.
        for (int steps = 0; steps < kMaxGridSteps; ++steps) {
            const double at = ViewGridScale(value, origin);
            if (low < at && at < high) {
                // With n at 1, k equals n at every step after the anchor, so those lines are solid
                // and labelled. The anchor has k 0 and is dashed, unless its value is exactly 0 on
                // the upward pass.
                const bool major = k == n || (direction == 1 && value == 0.0);
                platform::SetLineStyle(major ? 0xFFFF : 0xFF00);
                if (vertical) {
                    platform::MoveToW(at, bottom);
                    platform::LineToW(at, top);
                } else {
                    platform::MoveToW(left, at);
                    platform::LineToW(right, at);
                }
                if (major) {
                    // In a flipped direction the model coordinate is the negative of the
                    // view-frame value, so a line at view value 3 is labelled -3.
                    NumberLabelWidth(sign * value);
                    platform::SetDrawingColour(Colour(labelElement));
                    if (vertical)
                        platform::MoveToW(at + 0.25 * ch, top - 1.1 * ch);
                    else
                        platform::MoveToW(left, at + 1.1 * ch);
                    platform::OutText(platform::TrimRight(NumberLabelText));
                    platform::SetDrawingColour(lineColour);
                }
            }
            if (k == n)
                k = 0;
            ++k;
            value += direction * minor;
            const double next = ViewGridScale(value, origin);
            if (direction == 1 && next > high) {
                direction = -1;
                value = anchor;
                k = 0;
            } else if (direction == -1 && next < low) {
                break;
            }
        }
    };
    walk(true);
    walk(false);
    // The line style outlives the walk, so it goes back to solid for whatever is drawn next.
    platform::SetLineStyle(0xFFFF);
}

// On false the pane is already selected and CurrentPane is 3, but the window and angles are still
// those of an earlier drawing.
bool StartViewFrame()
{
    float width = 0, height = 0;
    SelectChartPane(3, width, height);
    CurrentPane = 3;
    if (width <= 0.0f || height <= 0.0f)
        return false;
    ViewState.PaneAspect = width / height;
    const double a = ViewState.PaneAspect;
    // The half width follows the aspect so that units are square. A pane of 900 by 600 pixels has
    // aspect 1.5 and a window of 150 by 100 units, and one pixel is 1/6 unit both ways.
    platform::SetWindowCoordinates(-50.0 * a, -50.0, 50.0 * a, 50.0);
    PaneUnitScale.x = PaneUnitScale.y = 100.0f / height;
    SetViewAngles();
    return true;
}

// Call this before writing any axis point, because it zeroes all of them. The start limits are
// reversed so that the first included point replaces both, which holds for coordinates within a
// million either way.
void BeginAxisLines()
{
    ViewState.AxisLinePoints = {};
    axisExtentSet = false;
    axisMin.fill(1000000.0f);
    axisMax.fill(-1000000.0f);
}

void IncludeInAxisLines(const solvers::Coord3& model)
{
    const float c[3] = {model.x, model.y, model.z};
    for (int a = 0; a < 3; ++a) {
        // The bound stands first in min and max, so a NaN coordinate compares false and leaves it
        // unchanged.
        axisMin[static_cast<std::size_t>(a)] = std::min(axisMin[static_cast<std::size_t>(a)], c[a]);
        axisMax[static_cast<std::size_t>(a)] = std::max(axisMax[static_cast<std::size_t>(a)], c[a]);
    }
    axisExtentSet = true;
}

// Each line gets only the coordinate of its own axis and keeps the other two at 0, so it runs
// through the model origin. An x extent of 0 to 10 puts the ends at -1 and 11; a flat extent has
// no margin and both ends coincide.
void FinishAxisLines()
{
    if (!axisExtentSet)
        return;   // nothing to span: the lines stay at the origin
    for (int a = 0; a < 3; ++a) {
        const float low = axisMin[static_cast<std::size_t>(a)];
        const float high = axisMax[static_cast<std::size_t>(a)];
        const float margin = 0.1f * (high - low);
        auto& line = ViewState.AxisLinePoints[static_cast<std::size_t>(a)];
        float* first[3] = {&line[0].ModelX, &line[0].ModelY, &line[0].ModelZ};
        float* last[3] = {&line[3].ModelX, &line[3].ModelY, &line[3].ModelZ};
        *first[a] = low - margin;
        *last[a] = high + margin;
    }
}

solvers::Coord3 ViewRotations::ToView(const solvers::Coord3& model) const
{
    return solvers::ToCoord3(
        solvers::TransformPoint(Preset, solvers::TransformPoint(User, solvers::ToPoint3(model))));
}

// Needs the preset angles that StartViewFrame has set. ViewMatrix leaves out the user's turn, so
// it alone does not give a point's view position; ToView does.
ViewRotations BuildViewRotations()
{
    ViewRotations r;
    r.User = solvers::RotationMatrix(ViewState.UserYaw, ViewState.UserPitch, ViewState.UserRoll);
    r.Preset = solvers::RotationMatrix(ViewState.PresetYaw, ViewState.PresetPitch, ViewState.PresetRoll);
    ViewState.ViewMatrix = r.Preset;
    return r;
}

// Runs after FinishAxisLines and before IncludeAxisLines and DrawAxisLines, which read only the
// view coordinates written here.
void RotateAxisLines(const ViewRotations& rotations)
{
    for (auto& line : ViewState.AxisLinePoints)
        for (AxisLinePoint& p : line) {
            const solvers::Coord3 v = rotations.ToView({p.ModelX, p.ModelY, p.ModelZ});
            p.ViewX = v.x;
            p.ViewY = v.y;
            p.ViewZ = v.z;
        }
}

void ProjectedBox::Include(const solvers::Coord3& view)
{
    MinX = std::min(MinX, view.x);
    MaxX = std::max(MaxX, view.x);
    MinY = std::min(MinY, view.y);
    MaxY = std::max(MaxY, view.y);
}

void ProjectedBox::IncludeAxisLines()
{
    for (const auto& line : ViewState.AxisLinePoints)
        for (const AxisLinePoint& p : line)
            Include({p.ViewX, p.ViewY, p.ViewZ});
}

// An empty box still has its reversed limits. It is passed on as a point, which FitView treats as
// one unit wide, centred on 0.
void ProjectedBox::Fit() const
{
    if (MinX > MaxX || MinY > MaxY)
        FitView(0.0f, 0.0f, 0.0f, 0.0f);
    else
        FitView(MinX, MaxX, MinY, MaxY);
}

WindowXY ViewToWindow(const solvers::Coord3& view)
{
    return {BoatViewScale(view.x, ViewState.ViewOriginX), BoatViewScale(view.y, ViewState.ViewOriginY)};
}

void DrawFrameGrid()
{
    if (!ViewState.ShowViewGrid || ViewState.ViewCode <= 10)
        return;
    float anchorH = 0, anchorV = 0;
    bool flipH = false, flipV = false;
    // Anchors and flips start at 0 and false above, so a code over 10 without a case of its own
    // gets a grid from 0 with unflipped labels.
    ViewGridAxes(anchorH, anchorV, flipH, flipV);
    const double a = ViewState.PaneAspect;
    const double scale = ViewState.ViewScale;
    if (!(scale > 0.0))
        return;
    // The inverse of ViewToWindow at the pane edges. With aspect 1.5, scale 10 and origin 4 the
    // visible x runs from 4 - 7.5 = -3.5 to 11.5.
    const float frameLeft = static_cast<float>(ViewState.ViewOriginX - 50.0 * a / scale);
    const float frameRight = static_cast<float>(ViewState.ViewOriginX + 50.0 * a / scale);
    const float frameTop = static_cast<float>(ViewState.ViewOriginY + 50.0 / scale);
    const float frameBottom = static_cast<float>(ViewState.ViewOriginY - 50.0 / scale);
    DrawViewGrid(-50.0 * a, 50.0, 50.0 * a, -50.0, frameLeft, frameBottom, frameRight, frameTop, anchorH, anchorV,
                 ViewState.ViewScale, flipH, flipV);
}

void DrawAxisLines(std::int8_t fontStep)
{
    std::int16_t hPixels = 0, wPixels = 0;
    SetChartFont(fontStep, hPixels, wPixels);
    const double cw = wPixels * static_cast<double>(PaneUnitScale.x);
    const double ch = hPixels * static_cast<double>(PaneUnitScale.y);
    // Half the diagonal of a character cell: for a cell 6 by 8 it is 5. Centring the letter this
    // far beyond the end keeps its cell clear of the line at any angle.
    const double r = std::sqrt((cw / 2) * (cw / 2) + (ch / 2) * (ch / 2));
    static const char* const kLetters[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        const auto& line = ViewState.AxisLinePoints[static_cast<std::size_t>(a)];
        WindowXY p[4];
        for (int j = 0; j < 4; ++j) {
            const AxisLinePoint& q = line[static_cast<std::size_t>(j)];
            p[j] = ViewToWindow({q.ViewX, q.ViewY, q.ViewZ});
        }
        // Elements 9 to 11 also colour the grid labels, so an axis and its coordinates match.
        platform::SetDrawingColour(Colour(9 + a));
        platform::SetLineStyle(0xFFFF);
        platform::MoveToW(p[0].x, p[0].y);
        platform::LineToW(p[1].x, p[1].y);
        platform::SetLineStyle(0xF0F0);
        platform::LineToW(p[2].x, p[2].y);
        platform::SetLineStyle(0xFFFF);
        platform::LineToW(p[3].x, p[3].y);
        // The letter beyond point 4 along the line; a line of no length
        // (an object flat along this axis) has no direction to put it in.
        const double dx = p[3].x - p[0].x;
        const double dy = p[3].y - p[0].y;
        // Measured on the screen, so an axis pointing straight at the viewer can also come out as
        // 0.
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0))
            continue;
        const double cx = p[3].x + r * dx / length;
        const double cy = p[3].y + r * dy / length;
        platform::MoveToW(cx - cw / 2, cy + ch / 2);
        platform::OutText(kLetters[a]);
    }
}

void MoveToView(const solvers::Coord3& view)
{
    const WindowXY p = ViewToWindow(view);
    platform::MoveToW(p.x, p.y);
}

void LineToView(const solvers::Coord3& view)
{
    const WindowXY p = ViewToWindow(view);
    platform::LineToW(p.x, p.y);
}

std::vector<platform::WindowPoint> ViewPolygon(const std::vector<solvers::Coord3>& views)
{
    std::vector<platform::WindowPoint> points;
    points.reserve(views.size());
    for (const solvers::Coord3& v : views) {
        const WindowXY p = ViewToWindow(v);
        points.push_back({p.x, p.y});
    }
    return points;
}

// Reads only view positions, so the points of the leg and disc must have been turned for this
// drawing first. Point numbers start at 1.
void DrawDriveLeg(const solvers::DriveEntryRecord& leg, const solvers::DriveDiscRecord& disc)
{
    MoveToView(leg.Point(1).View);
    LineToView(leg.Point(2).View);
    std::vector<solvers::Coord3> ring;
    for (int k = 3; k <= 10; ++k)
        ring.push_back(leg.Point(k).View);
    platform::PolygonW(false, ViewPolygon(ring));
    for (int v = 1; v <= 8; ++v) {
        // Ring points are 3 to 10. Side 1 joins 3 and 4, and side 8 wraps round from 10 to 3 to
        // close the cone.
        const int next = v == 8 ? 3 : v + 3;
        platform::PolygonW(false, ViewPolygon({leg.Point(v + 2).View, leg.Point(next).View, leg.Point(2).View}));
    }
    if (records::CurrentMotor.Transmission > 2) {
        platform::PolygonW(false, ViewPolygon({leg.Point(13).View, leg.Point(14).View, leg.Point(15).View,
                                               leg.Point(16).View}));
        MoveToView(leg.Point(11).View);
        LineToView(leg.Point(18).View);
        LineToView(leg.Point(17).View);
    }
    MoveToView(disc.Rim(1).View);
    for (int k = 2; k <= solvers::kRimPointCount; ++k)
        LineToView(disc.Rim(k).View);
    // Back to the first point, since the loop ends at the last one and would leave the rim open.
    LineToView(disc.Rim(1).View);
}

}  // namespace charts
