// The program's entry point: the toolkit's application object, the frame
// window with the main child window, and the event loop.
#include "core/state.h"
#include "platform/application.h"
#include "platform/frame.h"

int main(int argc, char** argv)
{
    platform::InitApplication(argc, argv);
    platform::StartFrame("Zavrion");
    platform::MaximiseFrame();
    platform::ShowFrame();
    platform::OpenChildWindow(core::MainUnit, "...");
    platform::MaximiseWindow(core::MainUnit);
    return platform::RunEventLoop();
}
