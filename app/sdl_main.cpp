// The program: the SDL platform and the whole program on it.
#include <cstdio>
#include <exception>
#include <memory>

#include "app/program.h"
#include "platform/sdl/sdl_platform.h"

int main() {
    std::unique_ptr<melo::SdlPlatform> platform;
    try {
        platform = std::make_unique<melo::SdlPlatform>();
    } catch (const melo::SdlStartError& error) {
        std::fprintf(stderr,
                     "MELODRAXIUM: Das Programmfenster kann nicht geöffnet werden: %s.\n"
                     "Das Programm braucht eine grafische Oberfläche (X11 oder Wayland).\n",
                     error.what());
        return 1;
    }
    try {
        return melo::runProgram(*platform);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MELODRAXIUM: Unerwarteter Fehler: %s\n", error.what());
        return 1;
    }
}
