// Program-wide state of the sea-trial tests commands: the measurements of a
// new test, the lists of the test picker and the record the editor is about
// to write.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"
#include "records/records.h"

namespace seatrials {

// The measured part of a new test as the Measurement data dialog took it
// (zero at program start); the editor builds a record from it and the
// current project.
struct MeasuredEntryRecord {
    float KMH = 0;                 // measured maximum speed, km/h (0 = not measured)
    float RPM = 0;                 // measured maximum rpm, a whole number (0 = not measured)
    records::Name64 User;          // the tester, left-justified
    records::Name64 PropName;      // prop name the new record carries
    platform::FixedText<2> Day;    // two-digit texts, a blank before one digit
    platform::FixedText<2> Mon;
    platform::FixedText<2> Year;   // without the century
    bool Mail = false;
    bool Good = false;
    bool Hid = false;
};
extern MeasuredEntryRecord MeasuredEntry;

// The distinct testers of TestSample in order of first appearance (all 64
// characters compared); rebuilt whenever the picker opens.
extern std::vector<records::Name64> UserList;

// The distinct testers of the live records of the tests database, in record
// order, as the Measurement data dialog offers them; kept apart from
// UserList, which the picker's tester filter indexes.
extern std::vector<records::Name64> TesterList;

// The positions (0-based) in TestSample of the tests that pass
// TestListFilter, in sample order: line k of the picker's list shows
// TestSample[ShownTests[k - 1]].  Positions, not copies: with no filter set
// the list is every live test, and a copy of each would hold the tests
// database twice.
extern std::vector<int> ShownTests;
// The test that line `line` (1-based) of the list shows; null outside the
// list, or when TestSample no longer holds its position.
const records::TestRecord* ShownTest(int line);

// The lines chosen in the "Select Tests" form, ascending (1-based).
extern std::vector<std::int32_t> ChosenTests;
extern int ChosenTestCount;

// The record the editor's Create prepared; Add and Replace write it.
extern records::TestRecord PendingRecord;

// The speed grid of the calculation options as it was when Tests > Prop
// Correction took its sample: the correction run overwrites these values
// test by test and gives them back when it ends.
struct SavedSpeedGridRecord {
    std::int8_t DriveCount = 0;
    std::int32_t SpeedCount = 0;
    float SpeedMaxKmh = 0;
    float SpeedMinKmh = 0;
};
extern SavedSpeedGridRecord SavedSpeedGrid;

// --- The deviation histograms of Tests > Histogram, rebuilt for each
// quantity (speed, then rpm) and read by its chart.
// Width of one class of the measured-to-calculated ratio.
inline constexpr double HistogramBinWidth = 0.05;
// Smallest and largest ratio of the tests used.
extern float HistogramMin;
extern float HistogramMax;
// Bin k (1-based, entry k - 1) spans [Lower, Upper] of the ratio; its test
// count is HistogramCounts[k - 1].
struct HistogramBin {
    float Lower = 0;
    float Upper = 0;
};
extern int HistogramBinCount;
extern std::vector<HistogramBin> HistogramBins;
extern std::vector<std::int32_t> HistogramCounts;
// Tests used for speed and for rpm, and their mean ratios (0 below two
// tests).
extern int SpeedTestsUsed;
extern int RpmTestsUsed;
extern float SpeedRatioMean;
extern float RpmRatioMean;

// Puts the values above back to their start values.
void ResetSeatrialsState();

// Registers the program resets of this library and of those below it
// (platform/state.h).
void RegisterResets();

}  // namespace seatrials
