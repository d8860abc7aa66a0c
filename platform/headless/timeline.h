// The scripted input of the headless backend: events at virtual times, counted in
// milliseconds after the virtual start.
#pragma once

#include <cstdint>
#include <string>

namespace melo {

enum class TimelineEventKind {
    KeyDown,      // code: scan code; also types the key's buffer entry
    KeyUp,        // code: scan code
    Type,         // text: one keyboard-buffer entry
    PointerMove,  // x, y; x = -1 leaves the window
    ButtonDown,   // code: button bits
    ButtonUp,     // code: button bits
    Wheel,        // code: notches, positive towards the user
    Close,        // the window's close button
    Snapshot,     // text: the snapshot's name
    Memory,       // bytes: available memory from now on
    Kill,         // the program is ended at once, as by a kill: nothing of it runs after this
};

struct TimelineEvent {
    std::int64_t atMs = 0;
    TimelineEventKind kind = TimelineEventKind::Type;
    int code = 0;
    int x = 0;
    int y = 0;
    std::uint64_t bytes = 0;
    std::string text;

    static TimelineEvent keyDown(std::int64_t atMs, int scanCode);
    static TimelineEvent keyUp(std::int64_t atMs, int scanCode);
    static TimelineEvent type(std::int64_t atMs, std::string entry);
    static TimelineEvent pointerMove(std::int64_t atMs, int x, int y);
    static TimelineEvent buttonDown(std::int64_t atMs, int buttons);
    static TimelineEvent buttonUp(std::int64_t atMs, int buttons);
    static TimelineEvent wheel(std::int64_t atMs, int notches);
    static TimelineEvent close(std::int64_t atMs);
    static TimelineEvent snapshot(std::int64_t atMs, std::string name);
    static TimelineEvent memory(std::int64_t atMs, std::uint64_t bytes);
    static TimelineEvent kill(std::int64_t atMs);

    bool operator==(const TimelineEvent&) const = default;
};

}  // namespace melo
