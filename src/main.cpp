// The program's entry point: the toolkit's application object, the frame
// window, and the start-up of the program on the user-interface thread.
#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::InitApplication(argc, argv);
    return platform::RunEventLoop();
}
