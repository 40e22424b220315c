// The calculation options of the project: payload range, speed range,
// resistance model and its switches, and the quiet flags of the solvers.
//
// The options dialog, the centre-of-gravity dialog, the additional parameters
// dialog and the drive layout edit them (editors), but the solvers read them
// and the libraries form a one-way stack, so the record lives here with the
// solvers.  The global CalcOptions and PayloadRangeMode are in
// solvers/state.h; the default water and air are DefaultWater and DefaultAir
// (solvers/environment.h).
#pragma once

#include <cstdint>

namespace solvers {

// Resistance models (CalcOptions.DragModel).
inline constexpr std::uint8_t DragModelRuz = 1;
inline constexpr std::uint8_t DragModelSavitsky = 2;

struct CalcOptionsRecord {
    // Number of payloads, evenly spaced from PayloadMin to PayloadMax; 1 when
    // the two are equal or a boat weight is given.
    std::int32_t PayloadCount = 5;
    float PayloadMax = 500;          // kG, fuel included
    float PayloadMin = 100;          // kG
    // Payload centre of gravity from the transom as a fraction of the hull
    // length.
    float PayloadCgFraction = 0.5f;
    std::int32_t SpeedCount = 100;   // points of the speed grid, at least 2
    float SpeedMaxKmh = 40;          // ends of the speed grid (written by SpeedGrid)
    float SpeedMinKmh = 20;
    // 1..4: the grid ends at this multiple of the minimum planing speed
    // (never above the Froude-limit speed) and starts at it divided by
    // SpeedMinDivisor.
    std::int32_t SpeedMaxFactor = 2;
    std::int32_t SpeedMinDivisor = 2;
    // Number of drives; the per-drive arrays always have this many drives.
    // 0 only in a new project without a layout.
    std::int8_t DriveCount = 1;
    std::uint8_t DragModel = DragModelSavitsky;
    bool BuoyancyOn = false;         // "Consider buoyant force"
    bool QuietMounting = false;      // quiet flag of the mounting optimisation
    // Quiet flag of the other batch computations (propeller correction,
    // histograms, motor selection, drive-leg dimensions): no dialog, status
    // line, progress, log line or result flag; the whole disc counts as
    // immersed and the hull placement is skipped (with the buoyancy option
    // but for the mesh, the water height and the immersed cells, which the
    // buoyancy of the hull being solved needs).
    bool QuietBatch = false;
    bool PorpoisingOn = true;        // "Consider porpoising"
    // RUZ only: the resistance uses the optimum centre of gravity instead of
    // Xg.
    bool OptimumCgOn = false;
};

}  // namespace solvers
