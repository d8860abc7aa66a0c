// The command line of melodraxium-pitch, parsed by a pure function: what to analyse, how, and
// where the results go. The exit codes of the tool are named here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace melo::pitchtool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;      // the file was refused by the intake checks
inline constexpr int kExitUsage = 2;        // the command line is wrong
inline constexpr int kExitFailed = 3;  // an output file could not be written, or the analysis failed

enum class Tracker { View, Yin };

struct PitchToolOptions {
    std::string input;
    int filter = 2;  // 0 .. 5: BASS, MANN, UMIT, HMIT, FRAU, HOCH; FILTER UMIT as in the program
    std::int32_t calibrationHz = 440;
    int offsetSteps = 0;  // how often F2 was pressed: 0 .. 4
    Tracker tracker = Tracker::Yin;  // --tracker view: the note view's zero crossings
    std::string csvPath, notesPath, midiPath;  // "" when not asked for
};

enum class PitchCommand { Analyse, Help, Version, Usage };

struct ParsedPitchArguments {
    PitchCommand command = PitchCommand::Usage;
    PitchToolOptions options;
    std::string error;  // German, for Usage
};

// args without the program name.
ParsedPitchArguments parsePitchArguments(const std::vector<std::string>& args);

// The OFFSET after `steps` presses of F2 from 0: 0, 0.33, 0.66, -0.67, -0.34 (as the program
// steps it, in float).
float noteOffsetAfterSteps(int steps);

// The filter names as the program's panel shows them after "FILTER ".
const char* filterName(int filter);

std::string usageText();
std::string helpText();
std::string versionText();

}  // namespace melo::pitchtool
