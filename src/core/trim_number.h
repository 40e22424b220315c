// The shortest text of a formatted number, used for every number shown in
// dialogs, status lines, chart texts and result pages.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Rewrites a number text in place, keeping its length: it is left-adjusted;
// then, only when it holds a decimal point, trailing "0" characters and then
// a trailing "." become blanks, and it is left-adjusted again.
// "2.500" -> "2.5", "10.000" -> "10", "0.000" -> "0", "100" stays "100".
void TrimNumber(std::string& text);

// The trimmed text without its trailing blanks.
std::string TrimmedNumber(std::string_view text);

}  // namespace core
