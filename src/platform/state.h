// The one reset of the program's state, and the platform's part of it.
//
// Every library keeps a reset of its own state (its state.h values, the
// slots it exposes and the file statics of its routines).  Each library's
// state.h declares RegisterResets(), which registers the resets of the
// libraries below it first and then its own, so that one call from the top
// library that an executable links registers the whole stack; the call chain
// is explicit, so no reset depends on the linker keeping an otherwise unused
// object file.  ResetProgramState then runs them all, lowest library first.
//
// The tests run ResetProgramState before every test (tests/support).  It
// resets values, hooks and test seams; it leaves the frame and its windows
// alone.  Open file units stay with the code that opened them, except those
// whose numbers a reset forgets (the databases' units of records): once a
// number is 0 no code could close its file, so that reset closes the unit
// first, silently (a failed flush is not reported).
#pragma once

namespace platform {

using ResetRoutine = void (*)();

// Adds a reset to the program reset; a routine added again is kept once, in
// its first place.
void AddProgramReset(ResetRoutine reset);

// Runs every added reset in the order added.
void ResetProgramState();

// The resets now added (tests).
int ProgramResetCount();

// The platform's own reset: the message-box, dialog-shown, dialog-failed and
// help-viewer hooks removed, the queued dialog scripts and the help requests
// not yet shown dropped, the injected disk failure and the refused start of
// the long run's thread cleared, the lock of the working folder given up.
void ResetPlatformState();

// Adds ResetPlatformState.
void RegisterResets();

}  // namespace platform
