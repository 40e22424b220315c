#pragma once
// The application object the benchmarks that open windows or dialogs need,
// on Qt's offscreen platform, made once per process.

#include <cstdlib>

#include "platform/application.h"

namespace benchapp {

inline void StartOffscreenApplication()
{
    static bool started = false;
    if (started)
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "boat_benchmarks";
    static char* argv[] = {name, nullptr};
    platform::InitApplication(argc, argv);
    started = true;
}

}  // namespace benchapp
