#include "seatrials/state.h"

#include "dbcommands/state.h"
#include "platform/state.h"
#include "seatrials/slots.h"

namespace seatrials {

MeasuredEntryRecord MeasuredEntry;
std::vector<records::Name64> UserList;
std::vector<records::Name64> TesterList;
std::vector<records::TestRecord> ShownTests;
std::vector<std::int32_t> ChosenTests;
int ChosenTestCount = 0;
records::TestRecord PendingRecord;
SavedSpeedGridRecord SavedSpeedGrid;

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
    Slots = SeatrialsSlots{};
}

void RegisterResets()
{
    dbcommands::RegisterResets();
    platform::AddProgramReset(ResetSeatrialsState);
}

}  // namespace seatrials
