// The program's entry point: the toolkit's application object, then the
// program's start-up (frame, settings, menus, the working folder's lock,
// databases), then the event loop; at its end the folder's lock is given up.
#include "app/startup.h"
#include "platform/application.h"
#include "platform/folder_lock.h"

int main(int argc, char** argv)
{
    platform::InitApplication(argc, argv);
    app::StartProgram();
    const int code = platform::RunEventLoop();
    // The working folder is free for the next copy.
    platform::UnlockWorkingFolder();
    return code;
}
