// The program: the command line, the SDL platform and the whole program on it.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "app/window_scale_setting.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/system_info.h"

int main(int argc, char** argv) {
    // Skips the program name; with argc 0 there is none to skip and the list stays empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const melo::ProgramArguments parsed = melo::parseProgramArguments(args);
    // Answered before a window is opened, so these commands work without a graphical display.
    if (parsed.command != melo::ProgramCommand::Run) return melo::answerProgramArguments(parsed, stdout, stderr);
    const std::string openFile = melo::commandLineFilePath(parsed.file);

    // Declared outside the try block because it must outlive it: runProgram works on this platform
    // until the end of main.
    std::unique_ptr<melo::SdlPlatform> platform;
    try {
        // Without --scale the window opens at the scale last chosen with F11 (while it fits).
        const int savedScale = parsed.scale > 0 ? 0
                                                : melo::readWindowScaleSetting(
                                                      melo::sdl::configFolderFor(std::getenv("XDG_CONFIG_HOME"),
                                                                                 std::getenv("HOME")) +
                                                      "melodraxium.inf");
        // A scale from the command line is passed with a saved scale of 0, and the settings file
        // is not read for it.
        platform = std::make_unique<melo::SdlPlatform>(parsed.scale, savedScale);
    } catch (const melo::SdlStartError& error) {
        // Caught apart from other errors, so that the hint about the graphical display appears
        // only when the window cannot start.
        std::fprintf(stderr,
                     "MELODRAXIUM: Das Programmfenster kann nicht geöffnet werden: %s.\n"
                     "Das Programm braucht eine grafische Oberfläche (X11 oder Wayland).\n",
                     error.what());
        return 1;
    }
    try {
        // A normal end arrives here as a return value; only unexpected errors reach the handler
        // below.
        return melo::runProgram(*platform, openFile, parsed.klang);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MELODRAXIUM: Unerwarteter Fehler: %s\n", error.what());
        return 1;
    }
}
