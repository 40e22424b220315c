// Formatted text by edit descriptors (Iw, Fw.d, Ew.d, ...): the
// files the program writes (logs, reports, settings) and the values typed in
// dialogs use them.
//
// Output: right-justified, rounded half away from zero, a field of asterisks
// when the value does not fit; F always writes its decimal point ("1200.");
// E writes "0.ddd" mantissas ("0.123E+04").
// Input: blanks ignored, an all-blank field is 0, a field without a decimal
// point takes an implied one from d, text that is not a number fails.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

std::string FormatI(long long value, int width);
std::string FormatF(double value, int width, int decimals);
std::string FormatE(double value, int width, int decimals);
std::string FormatL(bool value, int width);
std::string FormatA(std::string_view text, int width);   // width 0: the text as it is

std::optional<long long> ReadI(std::string_view field);
std::optional<double> ReadF(std::string_view field, int decimals = 0);
std::optional<bool> ReadL(std::string_view field);

// Numbers as the C locale writes and reads them, whatever locale the process
// runs in (the toolkit adopts the desktop's, whose decimal point may be a
// comma): no conversion of the program goes through the C library's
// locale-dependent printf or strtod.
//
// printf's "%.*f": the exact binary value rounded to `decimals` places, an
// exact tie to the even digit ("0.12" for 0.125).
std::string FormatFixed(double value, int decimals);
// The whole text as a decimal number of the C locale: an optional sign,
// digits with an optional point, an optional exponent ("-3.25", "+.5", "5.",
// "1e3"; "inf" and "nan" as strtod takes them).  Blanks, a comma, anything
// after the number or a value beyond a double give std::nullopt.
std::optional<double> ReadDecimal(std::string_view text);

// A whole record by a format such as "(I4,2X,F6.0,3(1X,E9.3),/,A)".
// Descriptors: Iw, Fw.d, Ew.d, Lw, Aw and A, nX, "/" (a new line), 'text'
// literals, repeat counts before descriptors and parenthesised groups.
using FortranValue = std::variant<long long, double, bool, std::string>;
// Returns the formatted text; lines split by "/" are joined with "\n".
// An integer value given to F or E is converted; a format that cannot be
// parsed gives std::nullopt.  The values are read where the list makes
// them, never copied: the library's variant copied from a text whose copy
// the memory refuses is left in a state that its destructor cannot take.
std::optional<std::string> FortranWrite(std::string_view format, std::initializer_list<FortranValue> values);
// Reads values from one record by the format; I gives long long, F and E
// double, L bool, A string.  std::nullopt on a field that is not a number.
std::optional<std::vector<FortranValue>> FortranRead(std::string_view format, std::string_view record);

}  // namespace platform
