// The view machinery shared by the boat and the motor 3-D views: the preset
// orientations, the view frame (pane, window, rotations, axis lines,
// projected box), the fit, zoom and shift of the picture, and the coordinate
// grid of the orthographic views.  The state is ViewState and the view
// globals of charts/state.h.
//
// The projection is parallel: a model point is turned by the user rotation
// (the View dialog's sliders), then by the preset rotation of ViewCode; the
// first two turned coordinates are the screen position in the view frame,
// the third the depth towards the viewer.  Window coordinates of pane 3 run
// from -50 x PaneAspect to +50 x PaneAspect across and -50 to +50 up, so
// one window unit is equally long both ways.
#pragma once

#include <cstdint>
#include <vector>

#include "charts/state.h"
#include "platform/graphics.h"
#include "solvers/boat_model.h"
#include "solvers/geometry.h"

namespace charts {

// PresetYaw, PresetPitch, PresetRoll from ViewCode; any other code leaves
// them as they are.
void SetViewAngles();

// The first fit (while ViewRefresh is set, or before any fit: FitScale 0),
// then a pending zoom, then a pending shift.  The box is the projected box
// (view frame) of everything the view draws; a box of no extent counts as
// one unit wide.
void FitView(float minX, float maxX, float minY, float maxY);

// (value - origin) x ViewScale: a view-frame coordinate as a window
// coordinate of pane 3 (origin ViewOriginX for x, ViewOriginY for y).
double BoatViewScale(double value, double origin);
double MotorViewScale(double value, double origin);

// Grid anchors of the horizontal and vertical screen directions (model
// coordinates of point 2 of the axis lines in the view plane) and whether
// each direction runs against its model axis, for an orthographic ViewCode;
// any other code leaves the four as they were.
void ViewGridAxes(float& anchorH, float& anchorV, bool& flipH, bool& flipV);

// The coordinate grid over the pane: left, top, right, bottom are the
// window rectangle of the pane, frameLeft..frameTop the view-frame values
// seen at its edges, scale the window units per view-frame unit.  Lines of
// each screen direction start at the anchor and step by a minor division of
// a round step of the visible range; every major line is labelled with the
// model coordinate.
void DrawViewGrid(double left, double top, double right, double bottom, float frameLeft, float frameBottom,
                  float frameRight, float frameTop, float anchorH, float anchorV, float scale, bool flipH,
                  bool flipV);
// (value - origin) x the scale of the DrawViewGrid call in progress.
double ViewGridScale(double value, double origin);

// Formats a grid label into NumberLabelText (9 characters: 5 to 0
// decimals by size, trailing zeros and point cut, left-adjusted, "-" before
// a negative value) and returns its width in window units at zoom 1.
double NumberLabelWidth(double value);

// ---- Steps of the view frame, in the order a view runs them ------------

// Pane 3 as viewport and CurrentPane, PaneAspect, the window over it,
// PaneUnitScale and SetViewAngles.  False (nothing more to draw) for a pane
// without area.
bool StartViewFrame();

// Axis lines: Begin clears all 72 values; Include widens the extent by one
// model point; Finish puts points 1 and 4 of each axis at the extent widened
// by 10 % each side (all at the origin when nothing was included).
void BeginAxisLines();
void IncludeInAxisLines(const solvers::Coord3& model);
void FinishAxisLines();

// The user and the preset rotation of this drawing; ViewMatrix ends as the
// preset matrix, as the views build them.
struct ViewRotations {
    solvers::Rotation User;
    solvers::Rotation Preset;
    // Preset x (user x model): the view position of a model point.
    solvers::Coord3 ToView(const solvers::Coord3& model) const;
};
ViewRotations BuildViewRotations();
// Turns the 12 axis-line points to their view positions.
void RotateAxisLines(const ViewRotations& rotations);

// Minimum and maximum of view x and y of what a view includes.
struct ProjectedBox {
    float MinX = 1000000.0f, MaxX = -1000000.0f;
    float MinY = 1000000.0f, MaxY = -1000000.0f;
    void Include(const solvers::Coord3& view);
    void IncludeAxisLines();
    // FitView with the box (a box with nothing in it as a point at 0).
    void Fit() const;
};

// The window position of a view point (ViewScale about ViewOrigin).
struct WindowXY {
    double x = 0;
    double y = 0;
};
WindowXY ViewToWindow(const solvers::Coord3& view);
// Pen moves and polygons at view positions (through ViewToWindow).
void MoveToView(const solvers::Coord3& view);
void LineToView(const solvers::Coord3& view);
std::vector<platform::WindowPoint> ViewPolygon(const std::vector<solvers::Coord3>& views);
// One drive leg in the current colour, as both 3-D views draw it: the thrust
// arrow (the shaft, the base ring and eight triangles to the tip), the plate
// and strut of an outboard or stern drive, and the rim of the prop disc.
void DrawDriveLeg(const solvers::DriveEntryRecord& leg, const solvers::DriveDiscRecord& disc);

// Step 9: the grid, when ShowViewGrid is set and ViewCode is above 10.
void DrawFrameGrid();
// Step 10: the three axis lines (solid, dashed middle) and their letters in
// the chart font of the given step.
void DrawAxisLines(std::int8_t fontStep);

}  // namespace charts
