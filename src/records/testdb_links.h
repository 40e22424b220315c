// Keeping the tests' copies of hull, motor and prop data in step after a
// record was saved (UpLinks), and a maintenance routine that recomputes the
// centre of gravity of every test (RecomputeTestCg; no command calls it).
#pragma once

#include <cstdint>
#include <string_view>

namespace records {

// Pause after the summary line of UpLinks, so that the user can read it, ms
// (tests shorten it).
inline constexpr int kUpLinksPauseMs = 3000;
extern int UpLinksPauseMs;

// argument ".hub": tests with HullKey = CurrentHull.Key get Hull := its name;
// ".mob": tests with MotKey = CurrentMotor.Key get Mot := its name;
// ".prb": tests with PropKey = the key of the selected project prop get its
// name, key, diameter, pitch, blades, material, exhaust, surface-piercing and
// coaxial flags.  Any other argument relinks nothing.  Updates TestSample and
// every matching record of test.dat (deleted ones included) and reports the
// number of rewritten records.  A tests file that cannot be opened, read or
// written is reported and ends the relinking with OkFlag false.
void UpLinks(std::string_view argument);

// The relinkings that saves owe the tests, kept in the Test folder until
// each is done: one line a record, "hull <key>" or "motor <key>", whose
// tests are to carry the name the record has in its database.  A relinking
// that a refused allocation, a crash or a power failure cut short (or that
// never began) is so finished by the next start or Tests > Open Database,
// whichever comes first, and a save with a new name and its tests'
// relinking are one command on the disk.
inline constexpr const char* kRelinkNoteFile = "test.relink";

// Before a hull (".hub") or motor (".mob") record is written under a new
// name: its entry joins the note, which is on the disk when this returns.
// False when the note cannot be written (platform::LastWriteError says
// why): the record must not be written then.
bool NoteRelinkOwed(std::string_view argument, std::int32_t key);
// Whether this run noted a relinking owed for the record and has not ended
// it yet.
bool RelinkOwed(std::string_view argument, std::int32_t key);
// The record's entry leaves the note: the relinking was made, or the record
// was not written after all.  Allocates what it can: an entry that stays
// costs the next start a look at the tests, nothing more.
void DropOwedRelink(std::string_view argument, std::int32_t key);
// Finishes the relinkings the note names on the tests database open on
// TestUnit (Tests > Open Database, after its opening): each record's tests,
// in TestSample and in the file, get the record's stored name.  An entry
// whose record is no longer listed, or whose tests could not be read or
// written (a box has said so), goes; one whose database cannot be opened
// stays.  A refused allocation leaves the note as it was.
void FinishOwedRelinks();
// The same at the start, with the hull and motor databases open and the
// tests database not yet connected: test.dat is connected for the
// relinking and closed after it, the tests' state as the start left it.
void FinishOwedRelinksAtStart();

// Forgets the entries this run noted (the program reset; a restart): the
// note on the disk stays.
void ForgetOwedRelinks();

// Recomputes Xg of every record of Test/test.dat from its hull, motor and
// payload and writes the records back.
void RecomputeTestCg();

}  // namespace records
