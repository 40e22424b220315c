// The project file (*.vad in Projects): a byte stream of record keys and the
// project's own settings, written in one version ("Ver. 2.7") and read in
// four (2.7, 2.6, 2.5 and the oldest layout with any other header).  Opening
// a project reloads the hull, motor and props from their databases by key.
#pragma once

#include <string>

namespace app {

// The version header as written: "Ver. 2.7" and 16 blanks.
extern const char* const ProjectHeader;

// The file image of the current project in the 2.7 layout (106 + 4n + 12d
// bytes).  Sets a drive count of 0 to 1 first and Zg to Vcg.
std::string ProjectFileBytes();

// Writes the current project to records::FileNameBuffer through a temporary
// file renamed over the old one.  Refuses (with a message) a project of more
// than 127 props, which the one-byte count cannot hold; a failed write gives
// a message and leaves the old file as it was.  True when the file was
// written.
bool SaveProject();

// Reads records::FileNameBuffer.  OkFlag: true when the file could be opened,
// every field was read and every record read succeeded.  A file that cannot
// be opened gives the open-error message with the system's reason below it;
// a cut or damaged file gives the format-error message; the fields it lacks
// keep their values.
void LoadProject();

// The readers of the four versions; each reads the file from its start.
void LoadProject27();
void LoadProject26();
void LoadProject25();
void LoadProjectOld();

}  // namespace app
