/*
 * Builds timeline events: each factory sets time and kind through make and then only the fields
 * its kind uses. The others keep their defaults, which matters because the defaulted operator==
 * compares unused fields too.
 */
#include "platform/headless/timeline.h"

#include <utility>

namespace melo {
namespace {

TimelineEvent make(std::int64_t atMs, TimelineEventKind kind) {
    TimelineEvent e;
    e.atMs = atMs;
    e.kind = kind;
    return e;
}

}  // namespace

TimelineEvent TimelineEvent::keyDown(std::int64_t atMs, int scanCode) {
    TimelineEvent e = make(atMs, TimelineEventKind::KeyDown);
    e.code = scanCode;
    return e;
}

TimelineEvent TimelineEvent::keyUp(std::int64_t atMs, int scanCode) {
    TimelineEvent e = make(atMs, TimelineEventKind::KeyUp);
    e.code = scanCode;
    return e;
}

TimelineEvent TimelineEvent::type(std::int64_t atMs, std::string entry) {
    TimelineEvent e = make(atMs, TimelineEventKind::Type);
    e.text = std::move(entry);
    return e;
}

// Does no range check; x = -1 is stored as it is and means the pointer left the window.
TimelineEvent TimelineEvent::pointerMove(std::int64_t atMs, int x, int y) {
    TimelineEvent e = make(atMs, TimelineEventKind::PointerMove);
    e.x = x;
    e.y = y;
    return e;
}

TimelineEvent TimelineEvent::buttonDown(std::int64_t atMs, int buttons) {
    TimelineEvent e = make(atMs, TimelineEventKind::ButtonDown);
    e.code = buttons;
    return e;
}

// `buttons` is a bit mask, so one event can release both buttons.
TimelineEvent TimelineEvent::buttonUp(std::int64_t atMs, int buttons) {
    TimelineEvent e = make(atMs, TimelineEventKind::ButtonUp);
    e.code = buttons;
    return e;
}

// Shares `code` with scan codes and button bits; only `kind` tells them apart.
TimelineEvent TimelineEvent::wheel(std::int64_t atMs, int notches) {
    TimelineEvent e = make(atMs, TimelineEventKind::Wheel);
    e.code = notches;
    return e;
}

TimelineEvent TimelineEvent::close(std::int64_t atMs) {
    return make(atMs, TimelineEventKind::Close);
}

TimelineEvent TimelineEvent::kill(std::int64_t atMs) { return make(atMs, TimelineEventKind::Kill); }

TimelineEvent TimelineEvent::snapshot(std::int64_t atMs, std::string name) {
    TimelineEvent e = make(atMs, TimelineEventKind::Snapshot);
    e.text = std::move(name);
    return e;
}

// Takes 64 bits because scripts may ask for up to 8192 MB, which is 8589934592 bytes and would not
// fit in 32.
TimelineEvent TimelineEvent::memory(std::int64_t atMs, std::uint64_t bytes) {
    TimelineEvent e = make(atMs, TimelineEventKind::Memory);
    e.bytes = bytes;
    return e;
}

}  // namespace melo
