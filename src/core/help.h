// Context help: a dialog's "?" button puts its topic into HelpTopic and calls
// ShowHelp, which opens the help file of the current language at that topic
// and returns at once.
#pragma once

#include <string>

namespace core {

// A path inside the help file such as "/Dialog/calc.htm#01"; blank for the
// start page.
extern std::string HelpTopic;

// "mk:@MSITStore:" + the Help folder + the help file of the language, and
// for a topic "::/HTML_en" (or "::/HTML_ru") and the topic.
std::string HelpAddress(const std::string& topic);

// Opens help at HelpTopic; the viewer runs on its own and the program never
// waits for it.
void ShowHelp();

}  // namespace core
