// Hashes of what a solve leaves behind, field by field (never the padding of
// a record, which two runs need not fill alike), so that two runs can be
// compared bit for bit through a short reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "solvers/context.h"

namespace resulthash {

// FNV-1a, 64 bits.
class Hash {
public:
    void Bytes(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 1099511628211ull;
        }
    }
    template <class T>
    void Value(const T& v)
    {
        static_assert(std::is_arithmetic_v<T>);
        Bytes(&v, sizeof v);
    }
    // The bytes of a record from member `first` up to the end of member
    // `last` (both included): a run of members without padding between them.
    template <class T, class A, class B>
    void Members(const T& r, const A& first, const B& last)
    {
        const auto* begin = reinterpret_cast<const unsigned char*>(&first);
        const auto* end = reinterpret_cast<const unsigned char*>(&last) + sizeof last;
        (void)r;
        Bytes(begin, static_cast<std::size_t>(end - begin));
    }
    std::uint64_t Result() const { return h_; }

private:
    std::uint64_t h_ = 1469598103934665603ull;
};

// Records made of 4-byte members only (no padding).
template <class T>
void Plain(Hash& h, const T& r)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
    h.Bytes(&r, sizeof r);
}

template <class T>
void PlainVector(Hash& h, const std::vector<T>& v)
{
    h.Value(v.size());
    for (const T& e : v)
        Plain(h, e);
}

inline void Point(Hash& h, const solvers::PointRecord& r)
{
    h.Members(r, r.Speed, r.NoWorkingPoint);
    h.Members(r, r.BuoyancyForce, r.BuoyancyPointView);
}

inline std::uint64_t Resistance(const solvers::SolverContext& c)
{
    Hash h;
    const auto& t = c.ResistanceTable;
    h.Value(t.SpeedPoints());
    h.Value(t.Payloads());
    h.Value(t.Props());
    for (int p = 1; p <= t.Props(); ++p)
        for (int i = 1; i <= t.Payloads(); ++i)
            for (int k = 1; k <= t.SpeedPoints(); ++k)
                Point(h, t(k, i, p));
    PlainVector(h, c.PayloadList);
    return h.Result();
}

inline std::uint64_t WorkingPoints(const solvers::SolverContext& c)
{
    Hash h;
    const auto& t = c.WorkingPointRecord;
    h.Value(t.Payloads());
    h.Value(t.Props());
    for (int p = 1; p <= t.Props(); ++p)
        for (int i = 1; i <= t.Payloads(); ++i)
            Point(h, t(i, p));
    PlainVector(h, c.BalanceWorkArrays.BalanceRpm);
    PlainVector(h, c.BalanceWorkArrays.BalancePower);
    h.Value(c.CurrentSlip);
    h.Value(c.PropIndex);
    return h.Result();
}

inline std::uint64_t Acceleration(const solvers::SolverContext& c)
{
    Hash h;
    const auto& t = c.AccelRecord;
    h.Value(t.Payloads());
    h.Value(t.Props());
    for (int p = 1; p <= t.Props(); ++p)
        for (int i = 1; i <= t.Payloads(); ++i) {
            const solvers::AccelerationRecord& a = t(i, p);
            h.Value(a.StepCount);
            for (const auto* v : {&a.Time, &a.Speed, &a.Distance, &a.Acceleration, &a.Trim})
                PlainVector(h, *v);
            h.Value(a.TimeToMax);
            h.Value(a.TimeToPlane);
            h.Value(a.PlaningSpeed);
        }
    return h.Result();
}

inline std::uint64_t LowSpeed(const solvers::SolverContext& c)
{
    Hash h;
    h.Value(c.LowSpeedCurves.size());
    for (const solvers::LowSpeedCurve& s : c.LowSpeedCurves) {
        h.Value(s.Count);
        for (const auto* v : {&s.Speed, &s.Drag, &s.Thrust, &s.DragPower, &s.FrictionDrag, &s.PressureDrag,
                              &s.Trim, &s.ShaftAngle, &s.WettedArea, &s.DragLiftRatio})
            PlainVector(h, *v);
    }
    return h.Result();
}

inline std::uint64_t State(const solvers::SolverContext& c)
{
    Hash h;
    const solvers::SolverStateRecord& s = c.SolverState;
    h.Members(s, s.PorpoisingLimitTrim, s.WorkingPointsComputed);
    h.Members(s, s.BuoyancyCentreZ, s.BoatMass);
    h.Value(c.PowerFactor);
    h.Value(c.DragFailedPoints);
    return h.Result();
}

// The placed model: mesh, immersed cells, hull vertices and face planes,
// drive points, discs and their immersed outlines, the centre of gravity and
// the water plane.
inline std::uint64_t Placement(const solvers::SolverContext& c)
{
    Hash h;
    PlainVector(h, c.PanelArray);
    h.Value(c.PanelCount);
    PlainVector(h, c.ImmersedPanelArray);
    h.Value(c.ImmersedPanelCount);
    h.Value(c.CellSize);
    for (const solvers::HullBody& body : c.HullModel) {
        for (const auto& section : body.Vertices)
            for (const solvers::ModelPoint& p : section)
                Plain(h, p);
        for (const solvers::HullFace& f : body.Faces) {
            Plain(h, f.Plane);
            Plain(h, f.WaterlinePoint);
        }
    }
    PlainVector(h, c.DriveEntry);
    for (const solvers::DriveDiscRecord& d : c.DriveDisc)
        Plain(h, d);
    PlainVector(h, c.ImmersedDiscPolygon);
    Plain(h, c.CgPoint);
    Plain(h, c.WaterPlane);
    return h.Result();
}

inline std::uint64_t Text(const std::string& s)
{
    Hash h;
    h.Bytes(s.data(), s.size());
    return h.Result();
}

// Every piece of a solve by name.
inline std::map<std::string, std::uint64_t> All(const solvers::SolverContext& c)
{
    return {{"resistance", Resistance(c)}, {"working_points", WorkingPoints(c)},
            {"acceleration", Acceleration(c)}, {"low_speed", LowSpeed(c)},
            {"state", State(c)}, {"placement", Placement(c)}};
}

}  // namespace resulthash
