// The test picker over TestSample: "Select Test..." (one test, Load makes a
// project from it) and "Select Tests" (several lines), chosen by
// records::SingleTestMode.  The list filter (records::TestListFilter) is
// shared with the tests editor, which runs the same single-test form with
// its own callback and reuses the filter controls below.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "records/records.h"

namespace records {
class RecordReads;
}

namespace seatrials {

constexpr int kSelectTestDialogEn = 174;   // single-test form
constexpr int kSelectTestDialogRu = 157;
constexpr int kSelectTestsDialogEn = 178;  // multiple-selection form
constexpr int kSelectTestsDialogRu = 124;

// Runs the picker modally.  Cancel leaves OkFlag false; the multiple form's
// OK leaves the chosen lines in ChosenTests / ChosenTestCount.
void SelectTestDialog();
void SelectTestCallback(platform::Dialog& dialog, int controlId, int reason);

// True when the test passes every active filter of TestListFilter.  The
// power filter reads the test's motor record; a test whose motor is not in
// MotorList (or cannot be read) has no known power and fails it.
bool TestPassesFilter(const records::TestRecord& test);
// The same with the motor records read through reads, as a pass over many
// tests reads them.
bool TestPassesFilter(const records::TestRecord& test, records::RecordReads& reads);
// Rebuilds ShownTests from TestSample with the filter (no dialog).
void FilterTests();
// FilterTests, then list 1060, the count in 1297 and a blank record box 1554.
void FillTestList(platform::Dialog& dialog);

// True when the first date is not later than the second (equal dates are in
// order).
bool DatesInOrder(std::int32_t yearA, std::int32_t monthA, std::int32_t dayA, std::int32_t yearB,
                  std::int32_t monthB, std::int32_t dayB);
// True when the text starts with "???", the mark of an unknown tester.
bool IsUnknownField(const records::Name64& text);
// The measured speed, rpm, slip and good-data mark of TestBuffer into the
// labels 1163, 1202, 1308 and 1188.
void ShowSelectedTest(platform::Dialog& dialog);

// --- Shared with the tests editor ---

// Fills the single-test form as the picker opens it: date combos, hull,
// motor, prop and tester combos and boxes (UserList rebuilt), power box and
// fields, the measured slip of every test of TestSample, the list; the
// measured labels blanked and the Date box unchecked.
void SetUpSingleTestForm(platform::Dialog& dialog);
// The filter controls, the index search and "?" of the single-test form.
// showFound writes the test a search found (TestBuffer) into the labels;
// withPredicted blanks the "Predicted" labels too whenever the measured ones
// are blanked.  False when controlId is none of these controls.
bool SingleTestFormControl(platform::Dialog& dialog, int controlId, void (*showFound)(platform::Dialog&),
                           bool withPredicted);

}  // namespace seatrials
