// The program's entry point: the toolkit's application object, then the
// program's start-up (frame, settings, menus, the working folder's lock,
// databases), then the event loop; at its end the folder's lock is given up.
#include <clocale>

#include "app/startup.h"
#include "core/log.h"
#include "platform/application.h"
#include "platform/folder_lock.h"

int main(int argc, char** argv)
{
    platform::InitApplication(argc, argv);
    // The application object took the desktop's locale, whose decimal point
    // may be a comma.  The program's own conversions never consult it; this
    // keeps the C library's number texts in the files' point for any other
    // code as well.
    std::setlocale(LC_NUMERIC, "C");
    app::StartProgram();
    const int code = platform::RunEventLoop();
    // A log written into a new file takes Log.txt's place (done already
    // where Project > Exit ended the program).
    core::CloseLog();
    // The working folder is free for the next copy.
    platform::UnlockWorkingFolder();
    return code;
}
