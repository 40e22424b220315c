// What the record pickers share: resolving a list line to its record by the
// line's text, ending when a record read is not the one listed, and the
// text of a record's last-save stamp.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"
#include "records/databases.h"
#include "records/state.h"

namespace dbcommands {

// Position (1-based) of the first entry of the list whose stored name equals
// the text (UTF-8) blank-padded to 64 characters, compared in all 64
// characters with case significant; 0 when none does.  A picker's list is
// sorted, so a choice is always resolved by its text, never by its position.
int FindRecordByName(const records::RecordList& list, const std::string& utf8);

// "5.3.2004 9:7": day, month, four-digit year, hour and minute of the local
// time of a stamp (seconds since 1970-01-01 00:00 UTC, the field's 32 bits
// read as an unsigned count), without leading zeros; -1 in every place when
// it cannot be converted.
std::string StampText(std::int32_t stamp);

// After a read of a listed record that loaded nothing: when the read found
// the record changed by another program (the database's list is stale),
// the picker ends as cancelled (OkFlag false) and true is returned; the
// picker then lists the database again (ListAgainIfStale).
bool EndedForAStaleList(platform::Dialog& dialog, const records::Database& db);
// When a picker's read found the list stale: the database listed again,
// with the box that says so (records::DatabaseReady), and OkFlag false;
// true then.
bool ListAgainIfStale(const records::Database& db);

// The stamp of a save made now, as the records' 32-bit field keeps it: the
// unsigned count of platform::LocalSecondsSince1970 in the field's bits.
std::int32_t SaveStampNow();

}  // namespace dbcommands
