// The two small file-name dialogs: Open lists the files of one extension in
// a data folder (in folder order or newest first) and lets the user pick one;
// Save As lists them and lets the user pick or type a name, refusing the
// characters a file name must not hold.  Both give the chosen name without
// its extension; the caller adds the folder and the extension.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The eight characters a file name must not contain: \ / : * ? < > |
extern const char ForbiddenNameChars[9];

// Open (template 166 English / 109 Russian).  folder ends in "/"; extension
// has its point (".vad"); proposed goes into the edit field.  OkFlag and the
// result: true with chosen set after OK; false after Cancel or when the
// folder holds no such file (after a message).  A name holding a path
// separator is refused with the forbidden-characters message, one holding
// ".." with a message of its own, so a choice never leads outside the
// folder.
bool OpenProjectDialog(const std::string& folder, std::string_view extension, std::string_view proposed,
                       std::string& chosen);

// Save As (template 172 English / 110 Russian), as above; no message when
// the folder is empty.
bool SaveAsDialog(const std::string& folder, std::string_view extension, std::string_view proposed,
                  std::string& chosen);

// Each forbidden character becomes a blank and "." a ","; trailing blanks are
// dropped and the result holds at most 128 characters.  A sanitized name
// never contains a point.
std::string SanitizeFileName(std::string_view name);

}  // namespace core
