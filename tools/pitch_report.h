// What melodraxium-pitch does between its command line and its exit code: the program's intake
// checks on the named file, the measurement with the chosen tracker, and the three reports (the
// pitch track, the notes, the MIDI file) with the summary on standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/note_report.h"
#include "analysis/pitch_track.h"
#include "audio/work_file_blocks.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"
#include "tools/pitch_arguments.h"

namespace melo::pitchtool {

// The program's state without a window, to run its intake and its filter on. The samples stay
// in the file and are read from it in blocks.
struct ReportSession {
    HeadlessPlatform platform;
    AppState app{platform};
    WorkFileBlocks samples;
};

// The program's checks of a work file (the name as the open dialog would return it), and the
// file opened for reading its samples. Empty when the file is taken; otherwise the lines of
// the program's message (UTF-8, empty lines left out).
std::optional<std::vector<std::string>> intakeReportFile(ReportSession& session, const std::string& path,
                                                         std::uint32_t availableMemoryBytes);

// The pitch track of the loaded file with the tracker and the settings of the options. Reports
// progress as lines on `progress` when it is given.
std::vector<PitchPoint> measureLoadedTrack(ReportSession& session, const PitchToolOptions& options,
                                           std::FILE* progress);

// The texts of the reports. The CSV files use "," between fields and "." in numbers.
std::string pitchTrackCsv(const std::vector<PitchPoint>& track, double calibrationHz);
std::string noteReportCsv(const std::vector<SteadyNote>& notes);
std::string reportSummary(const std::string& input, const PitchToolOptions& options, std::size_t points,
                          const std::vector<SteadyNote>& notes);

// Writes the whole of `bytes` to `path`; false when any of it did not reach the file.
bool writeWholeFile(const std::string& path, const std::string& bytes);

// The whole tool; returns its exit code.
int runPitchTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace melo::pitchtool
