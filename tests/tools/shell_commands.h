// Running shell commands from the tests of what the build installs and packages.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace melo::shelltest {

// The command's exit status, or -1 when it did not end normally.
inline int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool onPath(const std::string& tool) {
    return shell("command -v " + tool + " >/dev/null 2>&1") == 0;
}

}  // namespace melo::shelltest
