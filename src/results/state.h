// Program-wide state of the Results commands, their chart option dialogs,
// the results text page and the report.  None is kept here yet; this header
// holds the library's place in the chain of program resets.
#pragma once

namespace results {

// Registers the program resets of the libraries below (platform/state.h).
void RegisterResets();

}  // namespace results
