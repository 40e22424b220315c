// Numbers that read well but make no boat: the message that refuses a value
// outside the range a field accepts.
#pragma once

#include <string_view>

#include "core/bitext.h"

namespace editors {

// "<field>: the value must lie between <low> and <high>" in the program's
// language, in an "Error" box; the field is named as its label reads.
void ShowOutOfRange(const core::BiText& field, std::string_view low, std::string_view high);

}  // namespace editors
