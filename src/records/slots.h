// The upward calls of records: dialogs of the libraries above it that the
// sea-trial tests database's commands run.  The app fills them in
// app::ConnectSlots at start-up; the records reset empties them.
#pragma once

#include <functional>

namespace records {

struct RecordsSlots {
    // The tests editor of the sea-trial tests subsystem (Tests > Select/Edit),
    // which Open Database opens last with the check state true.  Empty:
    // nothing happens.
    std::function<void(bool checked)> EditTestBase;
    // The Select Test dialog over TestSample of the sea-trial tests
    // subsystem; OkFlag false when the user cancelled.  Empty: counts as
    // cancelled.
    std::function<void()> SelectTestDialog;
    // The propeller picker of the database commands (dialog 173/158), which
    // the replace dialog of the tests check runs.  It leaves OkFlag true and
    // the chosen prop in PropBuffer, or OkFlag false.  Empty: counts as
    // cancelled.
    std::function<void()> SelectPropDialog;
    // The feature dialog of the results presentation, which the Tests
    // commands run before they select or group tests: it edits the five
    // feature switches of DataSelection and leaves OkFlag true when
    // accepted, false when cancelled (the features as they were).  Empty:
    // counts as cancelled.
    std::function<void()> Design;
    // The data correlation chart of the results charts for quantity q (1
    // speed, 2 rpm) over TestSample, drawn into the active graphics window
    // with its option dialog; returns when the dialog is closed.  The payload
    // series calls it.  Empty: nothing is drawn.
    std::function<void(int quantity)> ShowDataCorrelation;
};
extern RecordsSlots Slots;

// Calls through the slot (or its default).
void CallDesign();
void CallShowDataCorrelation(int quantity);

}  // namespace records
