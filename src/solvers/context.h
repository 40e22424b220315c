// The solver context: everything one solve reads and writes, gathered in one
// object, so that a solve can run on the program-wide state or on a private
// copy of it.
//
// A SolverContext holds references.  ProgramContext() is bound to the
// program-wide instances (solvers/state.h, solvers/result_tables.h, the
// record buffers and project copies of records/state.h, CurrentSlip and
// DragFailedPoints) and to the program's caches; those instances stay the
// published state that the menus, charts and pages read.  A
// SolverContextCopy owns a copy of all of it, so that a solve on it leaves
// the program-wide state untouched (the optimisations' worker threads run
// their trials so).
//
// The routines of the solvers take a SolverContext&; their overloads without
// one work on ProgramContext().  A context is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/records.h"
#include "solvers/boat_model.h"
#include "solvers/calc_options.h"
#include "solvers/environment.h"
#include "solvers/geometry.h"
#include "solvers/panel_mesh.h"
#include "solvers/resistance_ruz.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace solvers {

// The values of Mtot at one speed point that do not depend on the trim: the
// lift coefficient of the V bottom and that of a flat bottom (the fixed
// point), the porpoising limit, the deadrise and shaft-angle trigonometry.  Valid while
// the inputs they were computed from stay the same.
struct MtotPointValues {
    bool Valid = false;
    // The inputs.
    float V = 0, MassPerHull = 0, BottomBeam = 0, MeanDeadrise = 0, ShaftAngle = 0;
    double WaterDensity = 0;
    bool PorpoisingOn = false;
    // The values.
    double CLb = 0, CL0 = 0;
    bool Converged = false;
    double PorpoisingLimit = 0;
    double TanDeadrise = 0, CosDeadrise = 0, CosShaft = 0;
};

// Mtot's values at a trim of the running-trim search's grid (geometry.h,
// TrimFunctions) that depend on the shaft angle as well: the sine of trim +
// shaft angle and the plate's lift and drag coefficients at that angle of
// attack.  Kept per grid trim while the shaft angle stays the same.
struct MtotTrimValues {
    bool Valid = false;
    float ShaftAngle = 0;  // deg, the angle the entries were computed for
    struct Entry {
        bool Known = false;
        double SinTE = 0, Cl = 0, Cd = 0;
    };
    std::vector<Entry> Grid;  // by TrimFunctions::GridIndex
};

// The running-trim search's placements of the model (panel_mesh.h).  A trial
// of the search places only what Mtot reads; the full placement of the last
// trial is left pending and made once, when the outermost PlacementGuard
// ends.
struct TrialPlacement {
    int Guards = 0;                // PlacementGuard objects open on the context
    bool Pending = false;          // a full placement is owed
    double Trim = 0;               // deg, the trim of the last trial
    float WettedArea = 0;          // the wetted-area target that trial had
    // Tests: every trial places the whole model at once (the plain search).
    bool PlaceEveryTrial = false;
    // Work arrays of the trials with buoyancy: the placed x and heights of
    // the port half of the mesh (the starboard half mirrors them) and its
    // immersed cells.
    std::vector<float> PlacedX, Heights;
    std::vector<std::uint32_t> ImmersedCells;
    // The heights still in question during the water-height bisection.
    std::vector<float> Open;
    // Whether the starboard half of the mesh mirrors the port half, checked
    // at the first trial within the outermost guard.
    bool MirrorKnown = false;
    bool Mirrored = false;
    // The frame x and z of the port half's cells, copied at that check, and
    // whether every frame y is finite.
    std::vector<float> FrameX, FrameZ;
    bool FrameYFinite = false;
};

// Test seams of the running-trim search, kept with the context so that a
// run's copy carries them.  A fresh context has the program's own values.
struct RunningTrimSeams {
    // deg, the upper bound of the trim search (the lower bound is 0).
    double UpperTrim = 30;
    // With the buoyancy option on: Mtot takes the centre of buoyancy at the
    // prismatic hull's own (a third of the mean wetted length from the
    // transom), so that the buoyancy moment vanishes exactly.
    bool BuoyancyAtPrismaticCentre = false;
};

// What the last menu Drag run with the planing model left: everything the
// run reads or writes, the lines it wrote to the log and its progress
// reports.  The drag stage of a Working Points run that finds the context
// exactly as that run left it (nothing changed since) takes this run's
// results instead of computing them again (drag_run.cpp, DragRunReusable).
struct DragRunRecord {
    bool Valid = false;
    bool LogOn = false;            // the log was on and open during the run
    // The payload position of the run's last payload did not depend on the
    // value the run started from (a payload and a hull length: no fallback).
    bool CgFractionOwn = false;
    SolverStateRecord SolverState;
    EnvironmentRecord Environment;
    float PowerFactor = 0;
    CalcOptionsRecord CalcOptions;
    std::vector<HullBody> HullModel;
    int FaceCount = 0;
    ModelPoint CgPoint;
    WaterPlaneRecord WaterPlane;
    std::vector<DriveEntryRecord> DriveEntry;
    std::vector<DriveDiscRecord> DriveDisc;
    std::vector<DiscPolygon> ImmersedDiscPolygon;
    records::LegDimensions ProjectLeg;
    std::int8_t LegSize = 0;
    std::vector<Panel> PanelArray;
    int PanelCount = 0;
    std::vector<ImmersedPanel> ImmersedPanelArray;
    int ImmersedPanelCount = 0;
    float CellSize = 0;
    std::int32_t MeshDivisions = 0;
    PressureCentreRecord PressureCentre;
    records::HullRecord HullBuffer;
    records::HullSpecsData CurrentHullSpecs;
    records::MotorRecord MotorBuffer;
    records::HullRecord CurrentHull;
    records::MotorRecord CurrentMotor;
    int PropCount = 0;
    std::vector<PayloadEntry> PayloadList;
    PointTable3 ResistanceTable;
    int DragFailedPoints = 0;
    DeadriseCoefficients Deadrise;
    WettedOutline Outline;
    SplineSecondDerivatives Spline;
    MtotPointValues Mtot;
    std::vector<std::string> LogLines;
    std::vector<int> ProgressDone;  // the points done at each progress report
    int Reuses = 0;                 // drag stages that took the kept run (tests)
};

// Values a solve keeps between the calls of one routine: the deadrise
// coefficients of the RUZ model (set at the first speed point), the wetted
// outline of the bottom pressure (set at cell 1), the second derivatives of
// SplineInterpolate (set with flag 1), Mtot's values of the speed point,
// the pending placement of the running-trim search, the last menu Drag run
// and the trim search's test seams.
struct SolverCaches {
    DeadriseCoefficients Deadrise;
    WettedOutline Outline;
    SplineSecondDerivatives Spline;
    MtotPointValues Mtot;
    TrimFunctions Trim;  // trigonometry of the trims placed or evaluated
    MtotTrimValues MtotTrim;
    TrialPlacement Placement;
    DragRunRecord DragRun;
    RunningTrimSeams TrimSearch;
};

// ProgramContext(), SolverContextCopy (its Data, the copy and the binding)
// and PublishContext name every member (context.cpp): a member added here is
// added to each.  The compiler holds the designated lists to this order; the
// context members test gives every member its own value through all four.
struct SolverContext {
    // ---- solvers/state.h
    SolverStateRecord& SolverState;
    EnvironmentRecord& Environment;
    float& PowerFactor;
    CalcOptionsRecord& CalcOptions;
    std::vector<HullBody>& HullModel;
    int& FaceCount;
    ModelPoint& CgPoint;
    WaterPlaneRecord& WaterPlane;
    std::vector<DriveEntryRecord>& DriveEntry;
    std::vector<DriveDiscRecord>& DriveDisc;
    std::vector<DiscPolygon>& ImmersedDiscPolygon;
    records::LegDimensions& ProjectLeg;
    std::int8_t& LegSize;
    std::vector<Panel>& PanelArray;
    int& PanelCount;
    std::vector<ImmersedPanel>& ImmersedPanelArray;
    int& ImmersedPanelCount;
    float& CellSize;
    std::int32_t& MeshDivisions;
    PressureCentreRecord& PressureCentre;

    // ---- records/state.h: the work buffers and the project's copies
    records::HullRecord& HullBuffer;
    records::HullSpecsData& CurrentHullSpecs;
    records::MotorRecord& MotorBuffer;
    records::PropRecord& PropBuffer;
    records::HullRecord& CurrentHull;
    records::MotorRecord& CurrentMotor;
    std::vector<records::PropRecord>& ProjectProps;
    int& PropCount;
    int& SelectedProp;

    // ---- solvers/result_tables.h
    std::vector<PayloadEntry>& PayloadList;
    PointTable3& ResistanceTable;
    Table2<PointRecord>& WorkingPointRecord;
    std::vector<LowSpeedCurve>& LowSpeedCurves;
    BalanceArrays& BalanceWorkArrays;
    Table2<AccelerationRecord>& AccelRecord;
    int& PropIndex;

    // ---- outputs of the runs (prop_balance.h, drag_run.h)
    float& CurrentSlip;
    int& DragFailedPoints;

    SolverCaches& Caches;
};

// The context of the program-wide state.
SolverContext& ProgramContext();

// A private copy of everything a SolverContext refers to, taken from another
// context (usually ProgramContext()).  Context() is bound to the copy; the
// copy is not written back anywhere.
class SolverContextCopy {
public:
    explicit SolverContextCopy(const SolverContext& from);
    SolverContextCopy(const SolverContextCopy&) = delete;
    SolverContextCopy& operator=(const SolverContextCopy&) = delete;

    SolverContext& Context() { return context_; }

private:
    // The members of SolverContext, by name and in its order.
    struct Data {
        SolverStateRecord SolverState;
        EnvironmentRecord Environment;
        float PowerFactor = 0;
        CalcOptionsRecord CalcOptions;
        std::vector<HullBody> HullModel;
        int FaceCount = 0;
        ModelPoint CgPoint;
        WaterPlaneRecord WaterPlane;
        std::vector<DriveEntryRecord> DriveEntry;
        std::vector<DriveDiscRecord> DriveDisc;
        std::vector<DiscPolygon> ImmersedDiscPolygon;
        records::LegDimensions ProjectLeg;
        std::int8_t LegSize = 0;
        std::vector<Panel> PanelArray;
        int PanelCount = 0;
        std::vector<ImmersedPanel> ImmersedPanelArray;
        int ImmersedPanelCount = 0;
        float CellSize = 0;
        std::int32_t MeshDivisions = 0;
        PressureCentreRecord PressureCentre;
        records::HullRecord HullBuffer;
        records::HullSpecsData CurrentHullSpecs;
        records::MotorRecord MotorBuffer;
        records::PropRecord PropBuffer;
        records::HullRecord CurrentHull;
        records::MotorRecord CurrentMotor;
        std::vector<records::PropRecord> ProjectProps;
        int PropCount = 0;
        int SelectedProp = 0;
        std::vector<PayloadEntry> PayloadList;
        PointTable3 ResistanceTable;
        Table2<PointRecord> WorkingPointRecord;
        std::vector<LowSpeedCurve> LowSpeedCurves;
        BalanceArrays BalanceWorkArrays;
        Table2<AccelerationRecord> AccelRecord;
        int PropIndex = 0;
        float CurrentSlip = 0;
        int DragFailedPoints = 0;
        SolverCaches Caches;
    };
    static Data CopyOf(const SolverContext& from);
    static SolverContext Bind(Data& d);

    Data data_;
    SolverContext context_;
};

// Writes every value `from` holds into what `to` refers to, so that a run
// that worked on a copy leaves the program's state as a run on the state
// itself would have left it.  The caches go along but for what belongs to
// `to` alone: its last menu Drag run and its open placement guards.  Both
// contexts must be left alone by other threads meanwhile.
void PublishContext(const SolverContext& from, SolverContext& to);

// What the numeric core of a run takes from its caller besides the context:
// a progress report (points done of the run's total; empty: none) and the
// stop request, the run flag that Stop > Now clears.
struct RunControl {
    std::function<void(int done, int total)> Progress;
    const std::atomic<bool>* RunFlag = nullptr;  // null: core::RunFlag

    void Report(int done, int total) const
    {
        if (Progress)
            Progress(done, total);
    }
    const std::atomic<bool>& Flag() const;
};

// Whether a quiet flag of the context's options is set (the optimisations'
// trials): the runs then take their quiet shell and the models log nothing.
inline bool QuietRun(const SolverContext& c)
{
    return c.CalcOptions.QuietBatch || c.CalcOptions.QuietMounting;
}

}  // namespace solvers
