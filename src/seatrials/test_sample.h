// The sea-trial tests a command works on: which tests pass the data
// selection, the sample of the prop correction and the histograms, and the
// sample of the payload series.
#pragma once

#include <functional>
#include <vector>

#include "records/records.h"

namespace seatrials {

// True when the test in records::TestBuffer is rejected by DataSelection.
bool TestFailsSelection();

// Fills TestSample and the sample hulls, motors and props for the selected
// project prop; OkFlag true on success, false on failure (sample empty).
void SelectTestsForProp();
// The same sample without the hulls, motors and props of its tests, which
// only a correction computes with: the sample arrays are left empty, and
// the tests left out for a missing or out-of-range record are the same.
void SelectTestsForHistograms();

// The user's pick among the tests of TestSample: turns of the "Select Tests"
// form (showDialog, which leaves OkFlag and the chosen lines of ShownTests)
// until it is cancelled.  A turn that picks a test already chosen loses the
// rest of its lines and the form comes again.  Each turn kept writes a status
// line per test.  Returns the tests in the order chosen; OkFlag true.
std::vector<records::TestRecord> ManualTestChoice(const std::function<void()>& showDialog);

// Reads the hull, motor and prop of every sample test into the sample
// arrays; OkFlag false when a motor or prop read failed.  A test whose hull,
// motor or prop is not in its database's list leaves the sample first, with
// a status line.
void ReadTestHullMotorProp();

// The sample and the hulls, motors and props of its tests let go, and
// their memory with them: a command that the memory ran short gives back
// what it took before its box.
void ReleaseSample();

// Fills TestSample with the tests of exactly the project's hull, motor,
// selected prop and number of drives that have a measured speed and rpm,
// and sets PayloadSeriesMode; OkFlag false when there are none.
void SelectTestSample();

}  // namespace seatrials
