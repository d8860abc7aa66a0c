// The text scripts of the replay runner: one command per line, turned into a timeline of
// input events for the headless backend plus the settings a run needs (dialog answers,
// environment, time limit). The language is described in the README.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/headless/timeline.h"

namespace melo {

class HeadlessPlatform;

// How long `key` and `click` hold their key or button, and how far they move the time cursor.
inline constexpr std::int64_t kScriptPressMs = 60;
inline constexpr double kDefaultScriptLimitSeconds = 600.0;

struct ReplayScript {
    std::vector<TimelineEvent> events;  // in time order
    std::vector<std::string> dialogAnswers;  // in order; "" cancels
    std::vector<std::pair<std::string, std::string>> environment;  // in order; later ones win
    std::vector<std::string> programArguments;  // the program's command line, in order
    std::int64_t endMs = 0;  // the time cursor after the last line
    double limitSeconds = kDefaultScriptLimitSeconds;  // allowed after endMs

    std::int64_t timeLimitMs() const;
    std::vector<std::string> snapshotNames() const;
};

class ReplayScriptError : public std::runtime_error {
public:
    ReplayScriptError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message),
          line_(line),
          message_(message) {}
    int line() const { return line_; }
    const std::string& message() const { return message_; }  // without the line number

private:
    int line_;
    std::string message_;
};

// Texts substituted for ${OUTDIR} and ${SCRIPTDIR} in dialog answers and environment values.
struct ReplayFolders {
    std::string outDir;
    std::string scriptDir;
};

// Throws ReplayScriptError naming the first bad line.
ReplayScript parseReplayScript(std::string_view text, const ReplayFolders& folders = {});

// Schedules the events and hands over the dialog answers, environment and time limit.
void loadReplayScript(HeadlessPlatform& platform, const ReplayScript& script);

}  // namespace melo
