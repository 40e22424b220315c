// The motor maker list of the Russian export: the motors of the motor
// database grouped by the first five characters of their names (the maker
// prefix), the prefixes written to Motors.txt, and every motor listed on the
// main window with its stroke code (2 or 4) and fuel code (1 petrol, 2
// diesel), forty lines a page.  The codes are shown only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/records.h"

namespace results {

// The distinct prefixes of the names in order of first appearance, each the
// first five bytes of a name followed by blanks to 64 bytes (code page 1251
// bytes, compared as stored).
std::vector<std::string> MakerPrefixList(const std::vector<records::Name64>& names);

// Fills StrokeCode and FuelCode (results/state.h) anew, one entry per name.
void AssignMakerCodes(const std::vector<records::Name64>& names, const std::vector<std::string>& prefixes);

// The bytes of Motors.txt: one 72-character line per prefix (a blank, the
// number in four places, three blanks, the 64-byte entry), CRLF line ends.
std::string MotorsFileText(const std::vector<std::string>& prefixes);

// The survey of the motor database (MotorList): Motors.txt, the codes and
// the paged screen list, each page ended by Enter.  An empty database gives
// an empty Motors.txt and no list; a closed one is opened again first, and
// one that cannot be leaves Motors.txt as it was (the opening's box said
// why).  A Motors.txt that cannot be written gets a message box; the list is
// shown all the same.
void WriteMakerList();

}  // namespace results
