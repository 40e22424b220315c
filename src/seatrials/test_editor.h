// The tests database editor (Tests > Select/Edit, and the end of Tests >
// Open Database): the single-test form of the picker over every live record
// of test.dat, with the record commands Create, Add, Replace, Remove and
// Load.  After every write the records are read again and the dialog opens
// anew, so the list always shows the file as it stands.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace seatrials {

// Push buttons of the record commands.
constexpr int kCreateButton = 1260;
constexpr int kAddButton = 1258;
constexpr int kReplaceButton = 1502;
constexpr int kRemoveButton = 1259;

// The menu routine (the check state is not used).  Ends with OkFlag false
// after Cancel or a failed write; SingleTestMode true after Load.
void EditTestBase(bool checked);
void EditTestBaseCallback(platform::Dialog& dialog, int controlId, int reason);

// The measured and calculated values of TestBuffer into the labels.
void ShowTestRecord(platform::Dialog& dialog);

// OtherTestRecord (all but its key I, which the caller sets) from the
// project and MeasuredEntry.  Without computed working points the calculated
// speed, rpm and slip are those of TestBuffer.
void NewTestFromProject();

// Record number of the live test with the key (not deleted), read into
// TestBuffer; 0 when test.dat (open on TestUnit) holds none, -1 when a
// record cannot be read (its message shown).
int ReadLiveTestByKey(std::int32_t key);

// True when TestSample can be read from test.dat: every live record in
// record order, with TestList in step (their keys and record numbers).
// False after a record that cannot be read (its message shown).
// std::bad_alloc when there is no room for the tests.
bool LoadLiveTests();

}  // namespace seatrials
