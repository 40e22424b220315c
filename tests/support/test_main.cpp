// Common main of every test executable: the toolkit's application object
// exists (offscreen) before any test runs, as it does in the program.
#include <gtest/gtest.h>

#include "platform/application.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    platform::InitApplication(argc, argv);
    return RUN_ALL_TESTS();
}
