// The check report: the inputs and the working point of one calculation set
// line by line beside the data of one sea-trial test of TestSample, each
// calculated value followed by the test's in parentheses.  Russian only, in
// the current folder as "Check_<key>.txt".  No menu command offers it; it is
// a service for a caller that wants to see where a calculation and a test
// part.
#pragma once

#include <cstdint>
#include <string>

namespace seatrials {

// "Check_" followed by every digit of the key and ".txt".
std::string CheckReportName(std::int32_t key);

// The report of entry n (1-based) of TestSample against the calculation in
// the record buffers and the solver state: code page 1251 lines ending in
// CR LF, dated by stamp ("Www Mmm dd hh:mm:ss yyyy").  n must lie in the
// sample.
std::string CheckReportText(int n, const std::string& stamp);

// Writes the report of entry n of TestSample through a temporary file (an
// old report of the test stays whole when the write fails).  OkFlag false
// after a message when n is outside the sample or the file cannot be
// written.  Sets PropIndex to 1, the prop of both working-point rows.
void WriteCheckReport(int n);

}  // namespace seatrials
