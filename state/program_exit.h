// Ending the program: one function closes what is open and unwinds to the top of the program
// with the exit code, so a test sees the end and its code instead of the process dying.
#pragma once

namespace melo {

struct AppState;

struct ProgramExit {
    int exitCode = 0;
};

[[noreturn]] void endProgram(AppState& app, int exitCode = 0);

}  // namespace melo
