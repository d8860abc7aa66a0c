// main of the window-test binary: sounds go to SDL's silent dummy driver unless the caller
// chose a driver, so no test needs a sound card. The shared window is closed before exit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/sdl/window_test_support.h"

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    melo::test::closeSharedWindow();
    return result;
}
