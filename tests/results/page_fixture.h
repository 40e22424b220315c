// A small results fixture for the results text page and the View Results
// dialog: the tables of a Working Points run written by hand, so that every
// figure of the page is known.  Hull "Runabout 450" with unsaved edits, motor
// "Orcas DF60", one drive, one prop; payload 1 (250 kg) has a working point
// at 52.3 km/h, payload 2 (400 kg) has none.  The speed grid of both payloads
// is 20, 30, 40, 50, 60 km/h; the cruising speed 40 km/h hits grid point 3.
#pragma once

#include <gtest/gtest.h>

#include "core/state.h"
#include "core/status.h"
#include "platform/frame.h"
#include "records/state.h"
#include "solvers/drive_layout.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace pagefixture {

constexpr float kGrid[5] = {20, 30, 40, 50, 60};

inline void SetUpResults()
{
    records::CurrentHull.Name.SetUtf8("Runabout 450");
    records::CurrentHull.Edited = true;
    records::CurrentMotor.Name.SetUtf8("Orcas DF60");
    records::CurrentMotor.Edited = false;
    records::ProjectProps.clear();
    records::PropRecord prop;
    prop.Name.SetUtf8("Alu 3x13x15");
    records::ProjectProps.push_back(prop);
    records::PropCount = 1;
    records::SelectedProp = 0;

    solvers::ResizeDriveArrays(1);
    solvers::DriveDisc[0].DiscArea = 0.08f;
    solvers::DriveDisc[0].ImmersedArea = 0.06f;   // 75 %
    solvers::PlateZ = -0.025f;                    // -25 mm
    solvers::CalcOptions.PayloadCount = 2;
    solvers::CalcOptions.PayloadCgFraction = 0.4f;

    solvers::PayloadList = {{250, 790}, {400, 940}};
    solvers::ResistanceTable.Allocate(5, 2, 1);
    for (int i = 1; i <= 2; ++i)
        for (int k = 1; k <= 5; ++k) {
            solvers::PointRecord& r = solvers::ResistanceTable(k, i, 1);
            const float v = kGrid[k - 1];
            r.SpeedKmh = v;
            r.Speed = v / 3.6f;
            r.Rpm = 3000 + 50 * v;          // 5000 at 40 km/h
            r.Drag = 60 + v;                // 100 kG
            r.RequiredPower = v / 2;        // 20 hp
            r.Trim = 6 - v / 10;            // 2 deg
            r.PorpoisingTrim = 5.5f;
            r.CavitationNumber = 0.5f;
            r.PropEfficiency = 0.55f;
            r.Slip = 0.12f;
            r.FuelRate = v / 4;             // 10 l/h
            r.WettedArea = 3 - v / 40;      // 2 m2
        }

    solvers::WorkingPointRecord.Allocate(2, 1, solvers::NewWorkingPointRecord());
    solvers::PointRecord& w = solvers::WorkingPointRecord(1, 1);
    w.SpeedKmh = 52.3f;
    w.Speed = 52.3f / 3.6f;
    w.Rpm = 5800;
    w.Thrust = 150.5f;
    w.AvailablePower = 40;
    w.ShaftAngle = 3.5f;
    w.Trim = 3.25f;
    w.PorpoisingTrim = 5.5f;
    w.CavitationNumber = 0.321f;
    w.PropEfficiency = 0.612f;
    w.Slip = 0.145f;
    w.FuelRate = 15.69f;                    // 0.3 l/km, 3.3 km/l
    w.WettedArea = 1.95f;
    solvers::PointRecord& none = solvers::WorkingPointRecord(2, 1);
    none.Status = 1;
    none.NoWorkingPoint = true;
    none.AvailablePower = -1;

    solvers::AccelRecord.Allocate(2, 1);
    solvers::AccelRecord(1, 1).TimeToMax = 12.5f;
    solvers::AccelRecord(1, 1).TimeToPlane = 4.2f;

    solvers::CruiseSpeed = 40;
    solvers::SolverState.PayloadIndex = 1;
    solvers::PropIndex = 1;
    core::SpeedUnits = 1;
}

// The main window the page is drawn into.
inline void OpenMainWindow()
{
    platform::CloseFrame();
    platform::OpenChildWindow(core::MainUnit, "main");
    core::DrawingExtent = {1199, 899};
}

}  // namespace pagefixture
