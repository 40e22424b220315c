// Numbers that read well but make no boat: the message that refuses a value
// outside the range a field accepts, the range of the hull's sizes, and whole
// numbers of reals that may hold anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/bitext.h"

namespace records {
struct HullRecord;
}

namespace editors {

// "<field>: the value must lie between <low> and <high>" in the program's
// language, in an "Error" box; the field is named as its label reads.
void ShowOutOfRange(const core::BiText& field, std::string_view low, std::string_view high);

// The range of the hull's sizes (records::HullSizeInRange) as the messages
// write it.
constexpr std::string_view kHullSizeLow = "0";
constexpr std::string_view kHullSizeHigh = "999999.99";

// One size of a hull record, named as its Hull Data field is labelled.
struct HullSize {
    core::BiText name;
    float metres = 0;
};

// The first of the hull's length, beam overall, beam and bottom breadth
// amidships that lies outside the range its Hull Data field holds (a value
// that is no number or infinite included), or nothing when all lie inside.
std::optional<HullSize> HullSizeOutOfRange(const records::HullRecord& hull);

// A real rounded to a whole number, halves away from zero, computed in
// double so that no value can overflow an integer; a value that is no
// number, or an infinite one, reads 0.
double RoundedWhole(double value);

// The text of RoundedWhole(value): every digit, no exponent, no "-0".
std::string WholeText(double value);

}  // namespace editors
