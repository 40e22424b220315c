// The result tables of the performance runs: the payload list and the
// resistance table of the Drag run, the working points, the low-speed curves
// and the balance arrays of the Working Points run, and the acceleration
// records.  Charts, the 3-D view, the text page, the report, the statistics
// and the optimisations read them.  Each table is allocated by the run that
// fills it and stays until the next run of that kind replaces it; no file
// stores them.
//
// Indexing: the tables take 1-based indices, as the rest of the program
// counts (speed point k, payload i, prop p); an index outside the table
// throws std::out_of_range instead of touching foreign memory.  The growable
// arrays inside a record (std::vector) are indexed from 0: point n of an
// acceleration run is Time[n - 1].
#pragma once

#include <cstdint>
#include <vector>

#include "solvers/geometry.h"

namespace solvers {

// One calculation case of the Drag run.
struct PayloadEntry {
    float Payload = 0;    // kg
    float TotalMass = 0;  // hull EmptyWeight + drives x motor Weight + Payload, kg
};

// The state of the boat at one speed: an element of the resistance table
// (one per grid speed) and of the working-point table (one per working
// point).  Forces in kG, powers of the hull in kW and of the motor in hp.
struct PointRecord {
    float Speed = 0;                   // m/s
    float Drag = 0;                    // kG, all hull bodies
    float DragPower = 0;               // kW
    float FrictionDrag = 0;            // kG
    float PressureDrag = 0;            // kG
    float WettedArea = 0;              // m2
    Coord3 ResultantPoint;             // point of action of the hydrodynamic force, hull frame
    Coord3 ResultantPointPlaced;       // the same rotated by the running trim
    Coord3 ResultantPointView;         // the same in 3-D view coordinates (written by the view)
    float DragLiftRatio = 0;           // Drag / planing lift; 1e8 without lift
    float ThrustAvailable = 0;         // kG the prop and motor deliver at this speed
    float RequiredPower = 0;           // hp at the crank shaft
    float SpeedKmh = 0;                // km/h
    float Rpm = 0;                     // crank-shaft rpm
    float AvailablePower = 0;          // hp of all motors at Rpm, times the power factor
    float CgX = 0;                     // m from the transom
    float Trim = 0;                    // deg
    float ShaftAngle = 0;              // deg
    float PorpoisingTrim = 0;          // deg; 1e8 when porpoising detection is off
    float Thrust = 0;                  // kG at the working point (working-point records only)
    float FuelRate = 0;                // l/h
    float Slip = 0;
    float CavitationNumber = 0;
    float PropEfficiency = 0;
    std::int8_t Status = 0;            // working point: 0 found, 1..3 not found
    bool NoWorkingPoint = false;       // Status > 0
    float BuoyancyForce = 0;           // kG, all hull bodies (buoyancy option only)
    Coord3 BuoyancyPoint;              // centre of buoyancy, hull frame
    Coord3 BuoyancyPointPlaced;        // rotated by the trim
    Coord3 BuoyancyPointView;          // 3-D view coordinates (written by the view)
};

// Throws std::out_of_range: a table index outside the table.
[[noreturn]] void ThrowTableIndex();

// The resistance table: PointRecords indexed (speed point, payload, prop),
// the speed point varying fastest.
class PointTable3 {
public:
    // A negative count gives an empty dimension.
    void Allocate(int speedPoints, int payloads, int props);
    void Release();
    PointRecord& operator()(int k, int i, int p) { return records_[Offset(k, i, p)]; }
    const PointRecord& operator()(int k, int i, int p) const { return records_[Offset(k, i, p)]; }
    int SpeedPoints() const { return n1_; }
    int Payloads() const { return n2_; }
    int Props() const { return n3_; }
    bool Empty() const { return records_.empty(); }

private:
    std::size_t Offset(int k, int i, int p) const
    {
        if (k < 1 || k > n1_ || i < 1 || i > n2_ || p < 1 || p > n3_)
            ThrowTableIndex();
        const auto n1 = static_cast<std::size_t>(n1_);
        const auto n2 = static_cast<std::size_t>(n2_);
        return static_cast<std::size_t>(k - 1) +
               n1 * (static_cast<std::size_t>(i - 1) + n2 * static_cast<std::size_t>(p - 1));
    }
    std::vector<PointRecord> records_;
    int n1_ = 0, n2_ = 0, n3_ = 0;
};

// A two-dimensional table indexed (payload, prop), payload varying fastest.
template <class Record>
class Table2 {
public:
    void Allocate(int payloads, int props, const Record& initial = Record{});
    void Release();
    Record& operator()(int i, int p);
    const Record& operator()(int i, int p) const;
    int Payloads() const { return n1_; }
    int Props() const { return n2_; }
    bool Empty() const { return records_.empty(); }

private:
    std::size_t Offset(int i, int p) const;
    std::vector<Record> records_;
    int n1_ = 0, n2_ = 0;
};

// The resistance of one payload from standstill up to the last of the grid
// points the Drag run resamples: eleven points in each array.
struct LowSpeedCurve {
    int Count = 0;  // how many of the eleven points lie below the first grid speed
    std::vector<float> Speed;          // m/s, the first point 0
    std::vector<float> Drag;           // kG
    std::vector<float> Thrust;         // kG available (Working Points run)
    std::vector<float> DragPower;      // kW
    std::vector<float> FrictionDrag;   // kG
    std::vector<float> PressureDrag;   // kG
    std::vector<float> Trim;           // deg
    std::vector<float> ShaftAngle;     // deg
    std::vector<float> WettedArea;     // m2
    std::vector<float> DragLiftRatio;
};

// The rpm and the available power of every grid point of the last prop
// balance (one payload and prop).
struct BalanceArrays {
    std::vector<float> BalanceRpm;
    std::vector<float> BalancePower;  // hp of all motors at that rpm, times the power factor
};

// The acceleration run of one payload and prop.
struct AccelerationRecord {
    int StepCount = 0;                 // points in each of the five arrays
    std::vector<float> Time;           // s, 0.1 s apart, the first 0
    std::vector<float> Speed;          // m/s, the first 0
    std::vector<float> Distance;       // m, the first 0
    std::vector<float> Acceleration;   // m/s2
    std::vector<float> Trim;           // deg, the first 0
    float TimeToMax = 0;               // s: time of the last point
    float TimeToPlane = 0;             // s: time to reach PlaningSpeed
    float PlaningSpeed = 0;            // m/s: minimum planing speed at this payload
};

// The tables (program-wide).  PayloadList and LowSpeedCurves have one entry
// per payload: payload i is PayloadList[i - 1].
extern std::vector<PayloadEntry> PayloadList;
extern PointTable3 ResistanceTable;
extern Table2<PointRecord> WorkingPointRecord;
extern std::vector<LowSpeedCurve> LowSpeedCurves;
extern BalanceArrays BalanceWorkArrays;
extern Table2<AccelerationRecord> AccelRecord;

// The prop being computed or shown (1-based index of the project's props);
// the payload is SolverState.PayloadIndex.
extern int PropIndex;

// A fresh working-point record: no speed, -1 in SpeedKmh and Rpm, status 0.
PointRecord NewWorkingPointRecord();

// Releases every table (tests, Project > New).
void ResetResultTables();

// ---- template members ----

template <class Record>
void Table2<Record>::Allocate(int payloads, int props, const Record& initial)
{
    n1_ = payloads > 0 ? payloads : 0;
    n2_ = props > 0 ? props : 0;
    records_.assign(static_cast<std::size_t>(n1_) * static_cast<std::size_t>(n2_), initial);
}

template <class Record>
void Table2<Record>::Release()
{
    records_.clear();
    records_.shrink_to_fit();
    n1_ = n2_ = 0;
}

template <class Record>
std::size_t Table2<Record>::Offset(int i, int p) const
{
    if (i < 1 || i > n1_ || p < 1 || p > n2_)
        ThrowTableIndex();
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(n1_) * static_cast<std::size_t>(p - 1);
}

template <class Record>
Record& Table2<Record>::operator()(int i, int p)
{
    return records_[Offset(i, p)];
}

template <class Record>
const Record& Table2<Record>::operator()(int i, int p) const
{
    return records_[Offset(i, p)];
}

}  // namespace solvers
