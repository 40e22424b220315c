// The help viewer's entry point: a process of its own that shows the help
// windows of one help file, started by the program (platform/help_window.h).
#include "platform/help_window.h"

int main(int argc, char** argv)
{
    return platform::RunHelpViewer(argc, argv);
}
