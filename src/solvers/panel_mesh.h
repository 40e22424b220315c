// The panel mesh of the planing bottom, the immersion of the placed hull and
// the bottom pressure.
//
// The bottom faces of the hull model are covered with square cells.  Placing
// the boat at a running trim rotates the model; the height of the water plane
// is then found by bisection so that the immersed cells add up to the wetted
// area the resistance solution demands.  The immersed cells give the buoyancy
// and the centre of buoyancy and, for the 3-D view, a stagnation-line model
// of the relative bottom pressure with its centre of pressure.
//
// The globals (PanelArray, PanelCount, ImmersedPanelArray,
// ImmersedPanelCount, CellSize, MeshDivisions, PressureCentre) are in
// solvers/state.h.
#pragma once

#include <array>
#include <cstdint>

namespace solvers {

struct SolverContext;

// One mesh cell: the centre in the hull frame, at the current trim and in 3-D
// view coordinates (written by the view), the bottom face it lies on and its
// grid indices within the face (Column transverse, Row longitudinal).
struct Panel {
    float X = 0, Y = 0, Z = 0;
    float XPlaced = 0, YPlaced = 0, ZPlaced = 0;
    float XView = 0, YView = 0, ZView = 0;
    int Face = 0;
    int Column = 0;
    int Row = 0;
};

// One immersed cell, with its relative bottom pressure (CenterOfPressure) and
// the colour word the 3-D view fills when it draws the pressure map.
struct ImmersedPanel {
    float X = 0, Y = 0, Z = 0;
    float XPlaced = 0, YPlaced = 0, ZPlaced = 0;
    float XView = 0, YView = 0, ZView = 0;
    int Face = 0;
    float Pressure = 0;
    std::int32_t Colour = 0;
    int Column = 0;
    int Row = 0;
};

// Centre of pressure in the hull frame (Y = 0) and its placed copy (the 3-D
// view fills it).
struct PressureCentreRecord {
    float X = 0, Y = 0, Z = 0;
    float XPlaced = 0, YPlaced = 0, ZPlaced = 0;
};

// The wetted outline that BottomPressure derives for cell 1 and uses for the
// other cells (kept in the solver context): forward end of the wetted keel,
// wetted breadth, forward end of the wetted chine, m.
struct WettedOutline {
    double Xk = 0;
    double W = 0;
    double Xc = 0;
};

// Rebuilds the mesh from the bottom faces of the first hull body: the port
// faces 3, 7, 13 are meshed and mirrored onto 1, 5, 12.  The cell size is
// taken anew from MeshDivisions at every call (the smaller extent of face 3
// divided by it), so a changed mesh setting takes effect at once.
void BuildPanels();

// Places the model at trim degrees, finds the water height by bisection on
// SolverState.WettedArea, the immersed cells and the buoyancy.  failed is
// always returned false.  While CalcOptions.QuietBatch is set the hull's
// vertices and face planes are not placed; the mesh, the water height and
// the immersed cells are placed only with the buoyancy option (without it
// nothing reads them).
void PlaceHull(double trim, bool& failed);

// A trial placement of the running-trim search at trim degrees: what Mtot
// reads (the placed centre of gravity and plate points, the buoyancy) comes
// out exactly as PlaceHull gives it; the rest of the model is placed when the
// outermost PlacementGuard of the context ends.  Without an open guard it is
// PlaceHull.  With the buoyancy option on, the trial finds the water height
// and the buoyancy from the placed heights of the port half of the mesh (the
// starboard half mirrors it), quiet or not.
void PlaceTrial(SolverContext& ctx, double trim);

// Holds back the full placement of the trials made while it is open; the
// outermost guard of a context makes the placement of the last trial when it
// ends, also when the run ends by an exception.  Open one around a run of
// trim searches; nothing may draw the model while one is open.
class PlacementGuard {
public:
    explicit PlacementGuard(SolverContext& ctx);
    ~PlacementGuard();
    PlacementGuard(const PlacementGuard&) = delete;
    PlacementGuard& operator=(const PlacementGuard&) = delete;

private:
    SolverContext& ctx_;
};

// Selects the immersed cells at the current SolverState.WaterlineHeight.
void ImmersedPanels();

// Buoyant force of the immersed cells (kg of water displaced by the columns
// over the cells); sets SolverState.BuoyancyCentreX and BuoyancyCentreZ.
double PanelBuoyancy();

// Relative bottom pressure at immersed cell i (1-based); with i = 1 the wetted
// outline is first derived from all immersed cells.
double BottomPressure(int i, const ImmersedPanel& cell, double absY);

// Pressures of all immersed cells and the centre of pressure (0 when the
// pressures sum to 0).
void CenterOfPressure();

// Whether point p lies within the bounding box of the edge between two placed
// hull vertices, an axis counting only where the two vertices differ in it.
// Used only by WaterlineOnFaces.
bool EdgeContainsPoint(int section1, int point1, int section2, int point2, double px,
                       double py, double pz);

// Intersects the water plane with each face and its neighbours and marks the
// faces the water line cuts.  No command calls it.
void WaterlineOnFaces();

// Areas (m2) of the projections of face f (1..15) of the first hull body, in
// the hull frame, onto the planes normal to x, y and z, in that order: the
// face's frontal, side and plan areas.  Zeros without a hull model or for a
// face number outside 1..15.  No command calls it.
std::array<double, 3> FaceProjectedAreas(int f);

// ---- The same routines on a given solver context (solvers/context.h); the
// overloads above work on ProgramContext().

void BuildPanels(SolverContext& ctx);
void PlaceHull(SolverContext& ctx, double trim, bool& failed);
void ImmersedPanels(SolverContext& ctx);
double PanelBuoyancy(SolverContext& ctx);
double BottomPressure(SolverContext& ctx, int i, const ImmersedPanel& cell, double absY);
void CenterOfPressure(SolverContext& ctx);
bool EdgeContainsPoint(SolverContext& ctx, int section1, int point1, int section2, int point2,
                       double px, double py, double pz);
void WaterlineOnFaces(SolverContext& ctx);

}  // namespace solvers
