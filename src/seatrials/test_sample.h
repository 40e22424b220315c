// The sea-trial tests a command works on: which tests pass the data
// selection, the sample of the prop correction and the histograms, and the
// sample of the payload series.
#pragma once

namespace seatrials {

// True when the test in records::TestBuffer is rejected by DataSelection.
bool TestFailsSelection();

// Fills TestSample and the sample hulls, motors and props for the selected
// project prop; OkFlag true on success, false on failure (sample empty).
void SelectTestsForProp();

// Reads the hull, motor and prop of every sample test into the sample
// arrays; OkFlag false when a motor or prop read failed.
void ReadTestHullMotorProp();

// Fills TestSample with the tests of exactly the project's hull, motor,
// selected prop and number of drives that have a measured speed and rpm,
// and sets PayloadSeriesMode; OkFlag false when there are none.
void SelectTestSample();

}  // namespace seatrials
