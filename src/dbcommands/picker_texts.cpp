/*
 * Matches list lines to records by name, makes and prints save stamps, and handles a stale list in
 * two steps: EndedForAStaleList cancels the dialog, then ListAgainIfStale lists the database
 * again.
 */
#include "dbcommands/picker_texts.h"

#include <ctime>

#include "core/state.h"
#include "platform/clock.h"
#include "records/database_reopen.h"

namespace dbcommands {

int FindRecordByName(const records::RecordList& list, const std::string& utf8)
{
    records::Name64 name;
    name.SetUtf8(utf8);
    // Of equal names the first wins; index 0 is returned as 1, which leaves 0 for no match.
    for (std::size_t i = 0; i < list.Names.size(); ++i)
        if (list.Names[i].View() == name.View()) return static_cast<int>(i) + 1;
    return 0;
}

std::string StampText(std::int32_t stamp)
{
    // The records keep the stamp in a 32-bit field; its bits are an unsigned
    // count, so that a save after 2038-01-19 03:14:07 UTC is not read as 1901.
    const std::time_t t = static_cast<std::time_t>(static_cast<std::uint32_t>(stamp));
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return "-1.-1.-1 -1:-1";
    // tm_mon counts from 0 and tm_year from 1900: 2 and 104 print as 3.2004.
    return std::to_string(local.tm_mday) + "." + std::to_string(local.tm_mon + 1) + "." +
           std::to_string(local.tm_year + 1900) + " " + std::to_string(local.tm_hour) + ":" +
           std::to_string(local.tm_min);
}

std::int32_t SaveStampNow()
{
    return static_cast<std::int32_t>(platform::LocalSecondsSince1970());
}

bool EndedForAStaleList(platform::Dialog& dialog, const records::Database& db)
{
    if (!records::DatabaseListStale(db)) return false;
    core::OkFlag = false;
    dialog.Exit(2);
    return true;
}

bool ListAgainIfStale(const records::Database& db)
{
    if (!records::DatabaseListStale(db)) return false;
    records::DatabaseReady(db);
    // Cleared after DatabaseReady, so OkFlag ends false whatever that call leaves in it.
    core::OkFlag = false;
    return true;
}

}  // namespace dbcommands
