// The program's entry point: the toolkit's application object, then the
// program's start-up (frame, settings, menus, databases), then the event loop.
#include "app/startup.h"
#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::InitApplication(argc, argv);
    app::StartProgram();
    return platform::RunEventLoop();
}
