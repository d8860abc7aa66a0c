// The whole program on a given platform: what main() of both the real program and the replay
// runner call.
#pragma once

namespace melo {

class Platform;

// Runs the program until it ends; returns its exit code.
int runProgram(Platform& platform);

}  // namespace melo
