// The one reader of numbers typed into dialog fields: a short decimal number
// with an optional sign, a comma taken as the decimal point; anything else
// gets a beep and an "Input Error" box.
#pragma once

#include <string>

namespace core {

// Reads the field text (changed in place: left-adjusted, commas turned into
// points).  failed comes back true after a failure, and the value then has
// no meaning.  At most 9 characters after left adjustment.
float ReadNumberField(std::string& text, bool& failed);

// The same, the number as its decimal text gives it, before it is rounded
// to a float: a caller that converts it to another unit first rounds once.
double ReadNumberFieldExact(std::string& text, bool& failed);

// Converts the first n characters (1..9) of text; sets failed when they
// cannot be read as a number.  A text without a point is read as a whole
// number ("12" is twelve).
float TextToReal(int n, const std::string& text, bool& failed);

}  // namespace core
