// Fuzz target: the replay runner's script parser. Any text either parses into a timeline in
// time order or is refused with a line number; nothing else may escape.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/headless/replay_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const melo::ReplayScript script =
            melo::parseReplayScript(text, {"/tmp/out", "/tmp/scripts"});
        const auto earlier = [](const melo::TimelineEvent& a, const melo::TimelineEvent& b) {
            return a.atMs < b.atMs;
        };
        if (!std::is_sorted(script.events.begin(), script.events.end(), earlier)) std::abort();
        if (script.endMs < 0) std::abort();
        (void)script.timeLimitMs();
        (void)script.snapshotNames();
    } catch (const melo::ReplayScriptError& error) {
        if (error.line() < 1) std::abort();
    }
    return 0;
}
