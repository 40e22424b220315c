// The colour files: Color.dat (binary: the names and the three scheme
// colours of every colour-table element) read at start-up over the defaults
// and written at exit, and Color.txt, a listing for the user, written at exit.
#pragma once

#include <string>

namespace app {

// Writes Color.dat and then Color.txt in the current folder; false when
// either could not be written, and then *reason (when given) holds the
// system's reason, and *file (when given) the name of the file that could
// not; Color.txt, the listing of Color.dat, is not written when Color.dat
// could not be.  Nothing is written after the failure, so the file layer's
// last refusal (platform::RefusalText, core::ReasonLine) names that file
// and its owner.  A Color.dat that is there and cannot be read holds
// another user's colours: neither file is written then.
bool SaveColors(int* reason = nullptr, std::string* file = nullptr);
// Takes the colours of Color.dat over the colour table: each element from
// the first entry whose name in the current language equals its own; an
// element without a name takes the entry at its own position when that entry
// has no name either.  A missing file changes nothing and says nothing; a
// damaged or cut file gives a message and keeps what was read; a file that
// cannot be read gives a message with the system's reason.
void LoadColors();

// The file images SaveColors writes.
std::string ColorDatBytes();
std::string ColorTxtBytes();

}  // namespace app
