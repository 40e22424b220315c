// The Project menu: New, Open, Save, Save As..., Export and Exit, and the
// questions about unsaved data that New, Open and Exit ask first.
#pragma once

#include <string>

namespace app {

void NewProject(bool checked);
void OpenProject(bool checked);
void SaveProjectCommand(bool checked);
void SaveProjectAsCommand(bool checked);
void ExportReport(bool checked);
void ExitProgram(bool checked);

// Asks about unsaved hull, motor, prop and project data; false when the user
// answered No (the command stops).
bool ConfirmUnsavedData();

// The name Save proposes and Save As offers: the sanitized hull name, "_",
// and the sanitized motor name, preceded by "<drives>x" with more than one
// drive (UTF-8).
std::string StandardProjectName();

// Latin transliteration of a Cyrillic text (no command uses it).
std::string CyrillicToLatin(const std::string& text);

// Forgets the file the current project was opened from or saved to (tests).
void ResetProjectCommandsState();

}  // namespace app
