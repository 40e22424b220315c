// The note that stands between the two writes of a prop correction's end.
//
// A correction that the user saves writes two files: the fitted
// coefficients into the prop's series in the prop database, then the
// sample's tests, computed with them, into the tests database.  Each write
// is whole or not made, but the program can stop between the two (a
// refused allocation, a crash, a power failure), leaving the one file with
// the fit and the other without.  So an entry naming the prop, both files
// and the tests goes into a note in the tests folder before the first
// write, and out of it once the second is made; the next start names every
// entry it finds there in one box and removes the note.
//
// In a group's shared folder whose sticky bit keeps a member from removing
// another member's files, a note that cannot be removed is emptied in place
// (an empty note names nothing), so that an end is named until a user who
// may clear the note has seen it, and no member's correction carries
// another member's entries on.
#pragma once

#include <string>

namespace optimisation {

// The note's file, in the tests folder.
inline constexpr const char* kCorrectionEndNote = "correction.end";
// Its path in the resolved tests folder.
std::string CorrectionEndNotePath();

// Before the prop's series is written: the entry of this end (the prop's
// name, the number of the sample's tests, the time) added to the note,
// which is written whole through a temporary file.  False after a box that
// names the note and the system's reason: neither file may then be
// written.
bool BeginCorrectionEnd(const std::string& propName, int tests);
// Both files written: this end's entry goes, and the note with it when no
// other entry is left (emptied where this user may not remove it).  Nothing
// happens when no entry was begun.
void EndCorrectionEnd();
// Whether this run's entry stands (begun, not ended).
bool CorrectionEndOpen();

// At start-up: the entries of a note left behind named in one box (one in
// full; of more, the first few, the number of the others and the two files,
// the whole list in the list file of records::WriteListToLog), so that the
// box stays on a small screen; then the note removed, or emptied where this
// user may not remove it.  A note that cannot be read, or cleared, is named
// as such with whose it is and who can clear it, and left: the next start
// names it again.  The start goes on either way.
void NameCutCorrectionEnds();

// Forgets the entry of this run (the program reset).
void ResetCorrectionEndNote();

}  // namespace optimisation
