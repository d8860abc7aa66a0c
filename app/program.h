// The whole program on a given platform: what main() of both the real program and the replay
// runner call.
#pragma once

#include <string>

namespace melo {

class Platform;

// Runs the program until it ends; returns its exit code. `openFile` (from the command line) is
// taken as the answer of the first open dialog; "" shows the dialog.
// `klang` ("band", "stimme" or "") is the sound the command line chose for the run.
int runProgram(Platform& platform, const std::string& openFile = "", const std::string& klang = "");

}  // namespace melo
