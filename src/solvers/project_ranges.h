// The ranges of a project's own values, those the project file stores beside
// the record keys: what the fields of the dialogs that edit them hold (the
// options, the additional parameters, the drive layout and Calc > Model),
// in the form of the record ranges (records/record_ranges.h).  NaN and the
// infinities lie outside every range.  A project file is outside input: the
// file keeps what it holds (Open and Save As keep it, as they keep a
// record's values), and the commands that read the values check them first.
#pragma once

#include <string>
#include <vector>

#include "core/bitext.h"
#include "records/record_ranges.h"

namespace solvers {

// One project value out of its range: the field as its dialog labels it, its
// range, and the value the project takes instead (the program's start value)
// as the message writes them.
struct ProjectValueOutOfRange {
    records::FieldOutOfRange field;
    std::string startValue;
};

// Every project value out of its range, in the order of the dialogs: the
// options, the additional parameters, the drive layout, the model.
std::vector<ProjectValueOutOfRange> ProjectValuesOutOfRange();

// The project's values: those out of range are named in one error box, with
// their fields and ranges, and set to the program's start values (the
// project is then unsaved), and false is returned: the command stops before
// any dialog, and the next one meets values its dialogs can show.  The
// commands that read the values call this before their dialogs.
bool ProjectValuesInRange();

// The same for the commands that write the project into a sea-trial test
// (the tests editor's Create, Add and Replace), with the number of drives as
// a test holds it, 1..127: a project without a layout yet has 0, which the
// box names and sets to 1 (the one drive the project file then stores).
// Then the centre of gravity, which a test holds in hundredths of a metre in
// 16 bits, up to 327.67 m: a value past that is named with the range in one
// error box, kept in the project, and false is returned.
bool ProjectValuesInRangeForTest();

}  // namespace solvers
