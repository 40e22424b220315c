// The help window and the help viewer process that shows it.
//
// Help pages come from help files that may be damaged or crafted, and how
// long the text layout takes for a page, or how much its pictures decode
// to, is known only once the layout has run.  So the help windows run in a
// process of their own, the help viewer (boat_help_viewer, built beside the
// program), under a memory limit: the program starts it for a help file,
// hands it the pages to show over its standard input and reads its answers
// from its standard output, and never waits for it (help_viewer.cpp).
//
// The lines between them, one a line, fields separated by tabs, each field
// percent-encoded (HelpLineFields, HelpLine):
//   program -> viewer: "open" page anchor above  (above: "" or the native
//                      id and x y width height of the modal dialog that asked)
//                      "count", "text", "grab", "click" href, "place",
//                      "scroll", "escape"
//   viewer -> program: "ready"                started: fonts and layout set up
//                      "shown" windows        the page is laid out and shown
//                      "failed" message       no window: the message for a box
//                      "windows" count        a help window was closed
//                      "following" page       a window follows a link (or
//                                             goes back) to a page ...
//                      "followed" page        ... and has shown it
//                      "reply" fields...      the answer to a question
//                      "abandoned" page       the page cost more processor
//                                             time than a page may; the
//                                             viewer ends right after
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The viewer process's main: argv[1] is the help file's name (shown in
// titles and messages), argv[2] the process id of the program that started
// it, and argv[3], where the program found the file, HelpFileDescriptor: the
// viewer reads the file open on that descriptor, which the program opened
// by the rule of its file layer and judged, and never opens the name.
int RunHelpViewer(int argc, char** argv);

// The descriptor the viewer inherits the judged help file on.
inline constexpr int HelpFileDescriptor = 3;

// The viewer's file name, beside the program's executable.
inline constexpr const char* HelpViewerFileName = "boat_help_viewer";

// What the viewer process may map: the help library, the toolkit and a few
// help windows take well under a quarter of it.  A page that needs more is
// ended with the process, not with the program or the machine.
inline constexpr std::uint64_t HelpViewerMemoryBytes = std::uint64_t{2} << 30;

// True when a help window lays out the page as it stands (help_viewer.h,
// HelpPageLaidOutWhole), on the calling thread.
bool PageWithinLayoutBounds(const std::string& bytes);

// One line of the exchange, without its line end, and its fields.
std::string HelpLine(const std::vector<std::string>& fields);
std::vector<std::string> HelpLineFields(const std::string& line);

}  // namespace platform
