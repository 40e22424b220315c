// Program-wide state of the solvers: the working and project water and air,
// the motor power factor, the state of the point being computed, the
// calculation options, the drive layout, the boat model and its panel mesh,
// and the few editor values that the solvers read or write (design speed,
// performance curve being edited, mesh divisions).
//
// It lives for the whole run and is shared without locks between the
// user-interface thread and the worker threads of the optimisations; the menu
// states keep two runs from overlapping.  ResetSolversState() puts every
// value back to its start value (tests).
#pragma once

#include <cstdint>
#include <vector>

#include "records/records.h"
#include "solvers/boat_model.h"
#include "solvers/calc_options.h"
#include "solvers/environment.h"
#include "solvers/panel_mesh.h"

namespace solvers {

// The state of the boat at the point being computed.  REAL fields are float;
// units as noted (the solvers work in m, s, kg and N; drag power in W).
struct SolverStateRecord {
    float PorpoisingLimitTrim = 0;   // deg; 1e8 when porpoising detection is off
    float BottomVelocityRatio = 0;   // mean bottom velocity / boat speed
    float LengthBeamRatio = 0;       // chine length / bottom beam
    // (TestSigma is a program-wide array of the statistics, not kept here.)
    float OptimisationWork1 = 0;     // working values of the propeller-size optimisation
    float OptimisationWork2 = 0;
    float WorkingPointRpm = 0;       // rpm at the working point
    float WorkingPointPower = 0;     // hp at the working point
    float Rpm = 0;                   // rpm of the current balance
    float EffectivePitchRatio = 0;   // of the current propeller
    float PropDepth = 0;             // propeller centre below the transom bottom line, m
    std::int32_t PayloadIndex = 0;   // payload being computed or shown (1-based)
    float Zcp = 0;                   // centre of pressure of the hydrodynamic forces, m
    float Xcp = 0;
    float Zg = 0;                    // height of the CG point (a copy of Vcg), m
    float Xg = 0;                    // longitudinal centre of gravity from the transom, m
    // One hull's buoyancy, kG; 0 with buoyancy off.  After a trim search the
    // hydrostatic share of the planing lift (Mtot), after a placement alone
    // the sum over the immersed panels (PlaceHull).
    float Buoyancy = 0;
    float AppendageDrag = 0;         // drive legs of all drives, N
    float Thrust = 0;                // along the shaft, balancing one hull, N
    float PlaningLift = 0;           // normal to the bottom of one hull, N
    float WaterlineHeight = 0;       // water plane in the hull frame, m
    float WettedArea = 0;            // one hull, m2
    float DragPower = 0;             // W
    float FrictionDrag = 0;          // one hull, N
    float PressureDrag = 0;          // N
    float Drag = 0;                  // whole boat, N
    float HullDrag = 0;              // one hull along the keel, N
    float Trim = 0;                  // running trim: deg (radians after the RUZ model)
    float OptimisationWork3 = 0;     // working value of the optimisations
    float ShaftAngle = 0;            // shaft-keel angle, deg
    float Vcg = 0;                   // vertical centre of gravity above the keel, m
    float SpeedStep = 0;             // step of the speed grid, m/s
    std::int32_t SpeedIndex = 0;     // speed point computed or shown (1-based)
    float ThrustLineOffset = 0;      // mean distance of the thrust lines from the CG, m
    std::int32_t TestsWork = 0;      // working value of the tests commands
    bool WorkingPointsComputed = false;
    float BuoyancyCentreZ = 0;       // centre of buoyancy, m (placed frame)
    float BuoyancyCentreX = 0;
    float BeamSquared = 0;           // bottom beam squared, m2 (air-drag reference area)
    float BeamFroude = 0;            // V / sqrt(g B) of the current point
    float LcgBeamRatio = 0;          // Xg / bottom beam
    float BeamFactor = 0;            // the three ratios of OptimalHullForSpeed
    float DesignLengthBeam = 0;
    float DesignLcgLength = 0;
    float Vmin = 0;                  // minimum planing speed, m/s
    float VolumeFroudeNumber = 0;    // of the current (top) speed
    float Vmax = 0;                  // top speed of the grid (the balance: working-point speed), m/s
    float MassPerHull = 0;           // BoatMass / hull count, kg
    float BoatMass = 0;              // boat with payload, kg
};

extern SolverStateRecord SolverState;

// Water and air conditions (working and project) and the motor power factor
// of the working air (1.0 at start).
extern EnvironmentRecord Environment;
extern float PowerFactor;

// The calculation options and the payload-range switch (true: payloads over
// PayloadMin..PayloadMax; false: one given boat weight).  Not stored in the
// project file, so an opened project starts in range mode.
extern CalcOptionsRecord CalcOptions;
extern bool PayloadRangeMode;

// ---- Boat model -------------------------------------------------------

// One body per CurrentHull.HullCount; only the first is built and used.
extern std::vector<HullBody> HullModel;
extern int FaceCount;
// The centre of gravity as a model point: (Xg, 0, Vcg).
extern ModelPoint CgPoint;
extern WaterPlaneRecord WaterPlane;

// ---- Drive layout (always DriveCount drives; see drive_layout.h) -------

extern std::vector<DriveEntryRecord> DriveEntry;
extern std::vector<DriveDiscRecord> DriveDisc;
extern std::vector<DiscPolygon> ImmersedDiscPolygon;
// The project's drive-leg values (the motor's block layout).
extern records::LegDimensions ProjectLeg;
// Drive-leg size: 1 S, 2 L, 3 XL.
extern std::int8_t LegSize;
// Height of the anti-ventilation plate of drive 1 untrimmed, m (0 without a
// plate).
extern float PlateZ;
// The drive whose immersed disc share the boat view prints (0: none).
extern int SelectedDrive;

// ---- Panel mesh ---------------------------------------------------------

extern std::vector<Panel> PanelArray;
extern int PanelCount;
extern std::vector<ImmersedPanel> ImmersedPanelArray;
extern int ImmersedPanelCount;
// Edge of a mesh cell, m; set by every BuildPanels from MeshDivisions.
extern float CellSize;
// N of the cell size 1/N ("Cell size  1 /"), stored in the project file.
extern std::int32_t MeshDivisions;
extern PressureCentreRecord PressureCentre;

// ---- Editor values the solver routines read or write ---------------------

// Design speed of the optimum hull, knots (hull dialog).
extern float DesignSpeed;

// The motor performance curve being edited, (rpm, hp) points, and their
// number (2..127 after editing; DefaultPowerCurve makes 16).
struct CurvePoint {
    float Rpm = 0;
    float Power = 0;  // hp
};
extern std::vector<CurvePoint> PerformanceCurvePoints;
extern std::int8_t MotorCurvePoints;

// Puts every value above back to its start value: default options and
// conditions (working and project water and air the defaults), one drive
// with its hinge at the origin, no hull model, no mesh.
void ResetSolversState();

// Registers the program resets of the libraries below and of the solvers
// (platform/state.h): ResetSolversState, the result tables, the outputs of
// the runs (CurrentSlip, DragFailedPoints, CruiseSpeed), the caches of the
// program's solver context and the slots of solvers/slots.h.
void RegisterResets();

}  // namespace solvers
