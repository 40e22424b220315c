// Tests > Histogram: how far the calculated speed and rpm kept in the test
// records lie from the measured ones.  The distribution of the
// measured-to-calculated ratios as two histograms (speed, then rpm), the
// relative standard deviation of each quantity (records::TestSigma), a
// deviation class per test and quantity, and on request the classes written
// back into test.dat.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace seatrials {

// The menu routine; the argument (the item's check state) is not used.
void Histo(bool checked);

// Statistics, classes, status lines and the two charts over TestSample.
void TestHistograms();

// The class of a deviation (whole percent) against TestSigma of the quantity
// (1 speed, 2 rpm): the sign of the deviation (0 counts as positive) times
// 1..6 by the thresholds sigma/3, 2 sigma/3, sigma, 2 sigma and 3 sigma,
// each strictly exceeded.
void DeviationClass(std::int16_t deviation, std::int16_t& deviationClass, int quantity);

// Size in bytes of the tests file, taken before and after the write-back of
// the classes: a file that changed its size meanwhile was damaged.
// platform::FileSize unless a test replaces it.
extern std::function<std::int64_t(const std::string& path)> TestFileSize;

// The sample selection the command runs (SelectTestsForHistograms unless a
// test replaces it).
extern std::function<void()> SelectHistogramSample;

}  // namespace seatrials
