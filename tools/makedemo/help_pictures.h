// The pictures of the help pages, drawn by the program's own charts on the
// demo runabout (makedemo --pictures).
#pragma once

#include <string>

// Writes <helpFolder>/<lang>/HTML_<lang>/images/*.png for both languages from
// the demo tables in demoFolder.  Returns the tool's exit code (0: written).
int MakeHelpPictures(int& argc, char** argv, const std::string& demoFolder, const std::string& helpFolder);
