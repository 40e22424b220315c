/*
 * Defines the storage shared by the sea-trial commands and puts it back to start values. ShownTest
 * turns a 1-based list line into a record through two vectors, ShownTests and then
 * records::TestSample. RegisterResets hands ResetSeatrialsState to the platform, which keeps it as
 * a program reset.
 */
#include "seatrials/state.h"

#include "dbcommands/state.h"
#include "platform/files.h"
#include "platform/state.h"
#include "records/state.h"
#include "seatrials/histograms.h"
#include "seatrials/slots.h"
#include "seatrials/test_sample.h"

namespace seatrials {

MeasuredEntryRecord MeasuredEntry;
std::vector<records::Name64> UserList;
std::vector<records::Name64> TesterList;
std::vector<int> ShownTests;

// The pointer refers into TestSample itself, so it must not be kept across a clear or reload of
// that vector.
const records::TestRecord* ShownTest(int line)
{
    if (line < 1 || line > static_cast<int>(ShownTests.size())) return nullptr;
    const int position = ShownTests[static_cast<std::size_t>(line - 1)];
    if (position < 0 || position >= static_cast<int>(records::TestSample.size())) return nullptr;
    return &records::TestSample[static_cast<std::size_t>(position)];
}
std::vector<std::int32_t> ChosenTests;
int ChosenTestCount = 0;
records::TestRecord PendingRecord;
SavedSpeedGridRecord SavedSpeedGrid;
float HistogramMin = 0;
float HistogramMax = 0;
int HistogramBinCount = 0;
std::vector<HistogramBin> HistogramBins;
std::vector<std::int32_t> HistogramCounts;
int SpeedTestsUsed = 0;
int RpmTestsUsed = 0;
float SpeedRatioMean = 0;
float RpmRatioMean = 0;

void ResetSeatrialsState()
{
    MeasuredEntry = MeasuredEntryRecord{};
    UserList.clear();
    TesterList.clear();
    ShownTests.clear();
    ChosenTests.clear();
    ChosenTestCount = 0;
    PendingRecord = records::TestRecord{};
    SavedSpeedGrid = SavedSpeedGridRecord{};
    // StartPropCorrection is empty after this, so slots must be connected after a reset, not
    // before.
    Slots = SeatrialsSlots{};
    HistogramMin = 0;
    HistogramMax = 0;
    HistogramBinCount = 0;
    HistogramBins.clear();
    HistogramCounts.clear();
    SpeedTestsUsed = 0;
    RpmTestsUsed = 0;
    SpeedRatioMean = 0;
    RpmRatioMean = 0;
    // These two hold replaceable routines, so their start values are functions.
    TestFileSize = platform::FileSize;
    SelectHistogramSample = SelectTestsForHistograms;
}

void RegisterResets()
{
    dbcommands::RegisterResets();
    platform::AddProgramReset(ResetSeatrialsState);
}

}  // namespace seatrials
