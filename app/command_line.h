// The command line of the program: `melodraxium [--scale 1|2|3|4] [--klang band|stimme]
// [FILE.wav]`, `--help`, `--version`. Parsed by a pure function; the file named is taken as the answer of the first
// open dialog.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace melo {

inline constexpr int kExitAnswered = 0;    // --help or --version printed
inline constexpr int kExitWrongUsage = 2;  // an unknown option, a wrong scale or more than one file

enum class ProgramCommand { Run, Help, Version, Usage };

struct ProgramArguments {
    ProgramCommand command = ProgramCommand::Run;
    std::string file;   // "" when none was named
    std::string error;  // German, for Usage
    int scale = 0;      // --scale: 1 to 4, or 0 when not given (the window chooses)
    std::string klang;  // "band" or "stimme" after --klang, "" when not given
};

// args without the program name. "--" ends the options, so a file may start with "-". The scale
// is given as "--scale N" or "--scale=N".
ProgramArguments parseProgramArguments(const std::vector<std::string>& args);

// For every command but Run: prints the help or the version to `out`, or the error and the
// usage to `err`, and returns the exit code.
int answerProgramArguments(const ProgramArguments& parsed, std::FILE* out, std::FILE* err);

// The file as a full path from the current folder (the program remembers the folder of the
// file it opened); unchanged when it cannot be made one.
std::string commandLineFilePath(const std::string& file);

std::string programUsageText();
std::string programHelpText();
std::string programVersionText();

}  // namespace melo
