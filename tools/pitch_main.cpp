// melodraxium-pitch FILE.wav [options]: the intonation report of a sung track, from the same
// pitch analysis that the note view draws (or from the YIN tracker). See --help.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/pitch_report.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        return melo::pitchtool::runPitchTool(args, stdout, stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "melodraxium-pitch: Unerwarteter Fehler: %s\n", error.what());
        return melo::pitchtool::kExitFailed;
    }
}
