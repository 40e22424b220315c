// The furniture of a 2-D chart page around its plot: the two-line title
// (pane 1), the five header lines (pane 2), the date and time stamp with the
// project name and the curve legend (pane 4), and the two caption lines
// (pane 5).  Each routine selects its pane, stores it in CurrentPane and
// leaves the pane's 0..100 window coordinates in force.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace charts {

void DrawChartTitle();
void DrawChartHeader();
// colours: one packed colour per curve (CurveColours); the legend is drawn
// when showLegend is true and a curve has a name.
void DrawChartStamp(const std::vector<std::int32_t>& colours, bool showLegend);
void DrawChartCaption();

// The stamp's date and time texts: day and month right-aligned in two
// characters, the year in four ("  7. 3.2025"), the hour and minute in two
// (" 9: 5").
std::string StampDateText(int day, int month, int year);
std::string StampTimeText(int hour, int minute);

}  // namespace charts
