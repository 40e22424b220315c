// A demo project built from code values (the demo data's 4.5 m riveted
// aluminium runabout with the 40 hp two-stroke outboard and its aluminium
// props) for the tests and benchmarks of the performance runs.
#pragma once

#include <array>
#include <string>

#include "core/state.h"
#include "records/state.h"
#include "solvers/acceleration.h"
#include "solvers/boat_model.h"
#include "solvers/drag_run.h"
#include "solvers/drive_layout.h"
#include "solvers/prop_balance.h"
#include "solvers/result_tables.h"
#include "solvers/slots.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace runfixture {

inline records::PropRecord MakeProp(int key, const char* name, int blades, float diameter, float pitch,
                                    float P, float c0, float c1, float c2, float c3, float c4)
{
    records::PropRecord p;
    p.Key = key;
    p.Name.SetUtf8(name);
    p.Blades = static_cast<std::int8_t>(blades);
    p.Diameter = diameter;
    p.Pitch = pitch;
    p.P = P;
    p.C0 = c0;
    p.C1 = c1;
    p.C2 = c2;
    p.C3 = c3;
    p.C4 = c4;
    return p;
}

// The props of the demo data: 1..3 suit the 40 hp motor, 4 is meant for
// 70..150 hp, 11 is a 15.5 x 25 in stainless prop for 200..400 hp; 99 (not
// in the demo data) is a tiny 8 x 4 in prop that over-revs the motor at every
// speed of the grid.
inline records::PropRecord DemoProp(int key)
{
    switch (key) {
    case 1: return MakeProp(1, "Alu 3x13x13", 3, 0.3302f, 0.3302f, 1.0f, 1.0f, 0.1f, 0.0f, 0.9f, 1.0f);
    case 2: return MakeProp(2, "Alu 3x13x15", 3, 0.3302f, 0.381f, 1.0f, 1.0f, 0.1f, 0.0f, 0.9f, 1.0f);
    case 3: return MakeProp(3, "Alu 3x13 1/4x17", 3, 0.3365f, 0.4318f, 1.01f, 1.0f, 0.1f, 0.0f, 0.9f, 1.0f);
    case 4: return MakeProp(4, "Alu 3x14x19", 3, 0.3556f, 0.4826f, 1.0f, 0.99f, 0.1f, 0.0f, 0.9f, 1.0f);
    case 11: return MakeProp(11, "SS 3x15 1/2x25", 3, 0.3937f, 0.635f, 1.03f, 1.04f, 0.1f, 0.0f, 0.91f, 1.02f);
    default: return MakeProp(99, "Alu 3x8x4", 3, 0.2032f, 0.1016f, 1.0f, 1.0f, 0.1f, 0.0f, 0.9f, 1.0f);
    }
}

inline records::HullRecord DemoHull()
{
    records::HullRecord h;
    h.HullCount = 1;
    h.EmptyWeight = 290;
    h.Displacement = 760;
    h.BottomBeam = 1.52f;
    h.ChineLength = 3.85f;
    h.Lcg = 1.45f;
    h.DeadriseMidship = 14;
    h.DeadriseTransom = 11;
    h.MeanDeadrise = 12.5f;
    h.RigidBottom = true;
    h.Material = 3;
    h.TransomAngle = 12;
    h.Length = 4.5f;
    h.BeamOverall = 1.92f;
    h.Beam = 1.92f;
    h.Key = 1;
    h.Name.SetUtf8("Riveted aluminium runabout 4.5");
    return h;
}

inline records::MotorRecord DemoMotor()
{
    records::MotorRecord m;
    m.Key = 1;
    m.Name.SetUtf8("Norvik 40 2T");
    m.GearRatio = 1.85f;
    m.Weight = 72;
    m.Transmission = 3;
    m.Strokes = 2;
    m.RatedRpm = 5200;
    m.MinRpm = 4600;
    m.MaxRpm = 5800;
    m.MaxPower = 40;
    m.FuelRate = 13.5f;
    m.FuelKind = 1;
    m.HubExhaust = true;
    m.CurveStartRpm = 1000;
    m.CurveRpmStep = 350;
    m.CurvePower = {8.5f, 11.9f, 15.3f, 18.8f, 22.2f, 25.5f, 28.6f, 31.5f,
                    34.0f, 36.2f, 38.0f, 39.2f, 39.9f, 39.9f, 39.3f, 37.9f};
    m.Leg.LegPropZ = {0.44f, 0.57f, 0.7f};
    m.Leg.HingePropX = 0.27f;
    m.Leg.PlateArea = 0.03f;
    m.Leg.PlateL = 0.2f;
    m.Leg.PlateH = 0.15f;
    m.Leg.PlateO = 0.02f;
    return m;
}

// Resets every state the runs touch.
inline void ResetAll()
{
    core::ResetCoreState();
    records::ResetRecordsState();
    solvers::ResetSolversState();
    solvers::ResetResultTables();
    solvers::ResetPropBalanceState();
    solvers::ResetDragRunState();
    solvers::ResetWorkingPointsState();
}

// Sizes of a run: the options' defaults are 5 payloads, 100 speed points and
// a mesh of 1/30 cells; the tests use a coarser set to keep them quick.
struct RunSize {
    int payloads = 3;
    int speedPoints = 30;
    int meshDivisions = 10;
};
inline constexpr RunSize kFullSize{5, 100, 30};

// The demo runabout with the given props (keys of DemoProp), one drive on the
// centre line, leg size L, payloads 100..500 kg, the Savitsky model and
// standard water and air.
inline void SetUpDemoProject(std::initializer_list<int> propKeys = {1, 2, 3, 4}, RunSize size = RunSize{})
{
    ResetAll();
    records::CurrentHull = DemoHull();
    records::CurrentHullSpecs.SpecHullCount = 1;
    records::HullBuffer = records::CurrentHull;
    records::CurrentMotor = DemoMotor();
    records::MotorBuffer = records::CurrentMotor;
    records::ProjectProps.clear();
    for (int key : propKeys)
        records::ProjectProps.push_back(DemoProp(key));
    records::PropCount = static_cast<int>(records::ProjectProps.size());
    records::SelectedProp = 0;

    solvers::SolverState.Xg = 1.5f;
    solvers::SolverState.Vcg = 0.42f;
    solvers::SolverState.Zg = 0.42f;
    solvers::SolverState.ShaftAngle = 3.5f;

    solvers::CalcOptions.PayloadCount = size.payloads;
    solvers::CalcOptions.SpeedCount = size.speedPoints;
    solvers::MeshDivisions = size.meshDivisions;

    solvers::ResizeDriveArrays(1);
    solvers::ProjectLeg = records::CurrentMotor.Leg;
    solvers::LegSize = 2;
    auto& hinge = solvers::DriveEntry[0].Hinge().Frame;
    hinge = {-0.072f, 0.0f, 0.339f};

    solvers::BuildHullModel();
    solvers::BuildDriveGeometry(solvers::ProjectLeg);

    core::OkFlag = true;
    core::RunFlag = true;
}

}  // namespace runfixture
