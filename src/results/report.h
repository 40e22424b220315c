// Project > Export: the text report report.txt of the current project and
// its results, in Russian (WriteReportRu, which then also surveys the motor
// database, maker_list.h) or English (WriteReportEn).  The report is built
// whole in memory, in code page 1251 with CRLF line ends, and written through
// a temporary file, so a failed export leaves the previous report intact.
// The writers read the project and the result tables and change nothing.
#pragma once

#include <string>

namespace results {

// The report text (code page 1251 bytes) in the language 1 Russian or 2
// English.
std::string ReportText(int language);

// Write report.txt; true when it was written.
bool WriteReportRu();
bool WriteReportEn();

// Writes a line of text in the active window at a character cell: row and
// column count from 1 in cells of the text-output font (its height and
// average width).  Trailing blanks are dropped, leading ones kept.
void OutTextAt(int row, int column, const std::string& line);

}  // namespace results
