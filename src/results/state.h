// Program-wide state of the Results commands, their chart option dialogs,
// the results text page and the report.
#pragma once

#include <cstdint>
#include <vector>

namespace results {

// The motor codes of the last Russian export's maker list, one per motor of
// the motor database in list order: StrokeCode 2 or 4 (two- or four-stroke),
// FuelCode 1 petrol or 2 diesel.  Shown only; kept until the next export.
extern std::vector<std::int8_t> StrokeCode;
extern std::vector<std::int8_t> FuelCode;

// The acceleration chart the Working Points dialog shows: 1 speed, 2
// acceleration in g, 3 distance, 4 trim against time; 0 before the first
// choice.  Kept across openings of the dialog for the whole run.
extern std::int32_t AccelerationView;

// Puts the values above back to their start values.
void ResetResultsState();

// Registers the program resets of the libraries below (platform/state.h).
void RegisterResets();

}  // namespace results
