// Two demo projects for a fresh working folder, so that a new user can open
// a project at once: the aluminium runabout with its outboard and three
// props, and the deep-V cruiser with two drives.
#pragma once

#include <string>

namespace app {

// Writes the demo projects into <workFolder>/Projects with SaveProject.  The
// demo databases must be in the working folder (they are opened here when
// they are not open yet).  False with a reason in error when a record is
// missing or a file cannot be written.
bool WriteDemoProjects(const std::string& workFolder, std::string& error);

}  // namespace app
