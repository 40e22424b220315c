// The results text page of the main window: for one payload and prop of the
// last Working Points run, a header (hull, motor and drives, prop, payload,
// displacement), the mounting figures that do not depend on speed, and a
// block of nineteen quantities in two columns, "For WOT:" at the working
// point and "For cruising speed:" at solvers::CruiseSpeed.  Drawn with the
// status lines (white on the black main window), written to no file.
#pragma once

#include <array>
#include <string>

namespace results {

// One row of a column: labels and units as shown (no trailing blanks; a
// blank unit is empty), the value and the fixed-point format of its number
// text.  A row whose value has no meaning (a divisor that is not positive,
// the acceleration times of the cruising column, the porpoising limit of a
// run with porpoising detection off, a table without the pair) is
// NotAvailable and shows "N/A".
struct ResultsTextRow {
    std::string LabelRu;
    std::string LabelEn;
    float Value = 0;
    std::string Format;      // "(F9.1)": nine places, one decimal
    std::string UnitRu;
    std::string UnitEn;
    bool NotAvailable = false;
};

// The 20 rows of a column, rows[1..20] ([0] unused).
struct ResultsTextColumnRecord {
    std::array<ResultsTextRow, 21> Rows;
};

// Column 1 "For WOT:" and column 2 "For cruising speed:" ([0] unused);
// refilled by every WriteResultsText.
extern std::array<ResultsTextColumnRecord, 3> ResultsTextColumn;

// Fills both columns for a payload and prop (1-based) and draws the page.
// A payload or prop outside the result tables gets "N/A" for every figure it
// would read; the page always has the same lines.
void WriteResultsText(int payload, int prop);

// The number text of a row: "N/A", or the value in nine places with the
// row's decimals, trimmed ("52.30" -> "52.3", "5800." -> "5800").
std::string ResultsNumberText(const ResultsTextRow& row);

// Empties both columns (program reset).
void ResetResultsTextState();

}  // namespace results
