// The demo data's 5.3 m fibreglass bowrider with a 115 hp outboard and one
// 14 in propeller, loaded as the project's hull, motor and props (and into the
// record buffers the model routines read), for the model and layout tests.
#pragma once

#include "records/state.h"
#include "solvers/drive_layout.h"
#include "solvers/state.h"

namespace bowrider {

constexpr float kPropDiameter = 0.3556f;  // m

inline void LoadProject()
{
    records::HullRecord& h = records::CurrentHull;
    h.HullCount = 1;
    h.EmptyWeight = 640;
    h.Displacement = 1320;
    h.BottomBeam = 1.84f;
    h.ChineLength = 4.55f;
    h.Lcg = 1.80f;
    h.DeadriseMidship = 19;
    h.DeadriseTransom = 16;
    h.MeanDeadrise = 17.5f;
    h.TransomAngle = 13;
    h.Length = 5.3f;
    h.BeamOverall = 2.25f;
    h.Beam = 2.25f;
    records::CurrentHullSpecs.SpecHullCount = 1;
    records::HullBuffer = h;

    records::MotorRecord& m = records::CurrentMotor;
    m.Transmission = 3;
    m.Weight = 188;
    m.Leg.LegPropZ = {0.48f, 0.61f, 0.74f};
    m.Leg.HingePropX = 0.35f;
    m.Leg.PlateArea = 0.056f;
    m.Leg.PlateL = 0.29f;
    m.Leg.PlateH = 0.18f;
    m.Leg.PlateO = 0.03f;
    records::MotorBuffer = m;

    records::PropRecord p;
    p.Diameter = kPropDiameter;
    records::ProjectProps = {p};
    records::PropCount = 1;
    solvers::LegSize = 2;
}

}  // namespace bowrider
