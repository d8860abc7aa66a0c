/*
 * Turns a requested shape into a system pointer and remembers it in app.cursorShape, so that
 * asking for the shape already shown costs nothing. A change passes through the arrow and ends
 * with a small pointer movement that makes it visible. The refusal shapes also hold the caller for
 * at least 60 ms.
 */
#include "display/cursor_shape.h"

#include "state/app_state.h"

namespace melo {
namespace {

SystemCursor systemCursorFor(CursorShape shape) {
    switch (shape) {
        case CursorShape::Cross: return SystemCursor::Crosshair;
        case CursorShape::Hand: return SystemCursor::Hand;
        case CursorShape::Wait: return SystemCursor::Wait;
        case CursorShape::NoEntry:
        case CursorShape::NoEntryBlink: return SystemCursor::NoEntry;
        case CursorShape::Normal: break;
    }
    return SystemCursor::Arrow;
}

}  // namespace

void setCursorShape(AppState& app, CursorShape shape) {
    Platform& p = app.platform;
    // These early returns leave app.cursorShape as it was, so a request dropped here can still
    // take effect when it is repeated later.
    if (p.clock() - app.startTime < 3.0) return;
    const PointerState pointer = p.pointer();
    if (pointer.x == -1 || shape == app.cursorShape) return;

    // Back to the window's own pointer first, then the requested one.
    p.setCursor(SystemCursor::Arrow);
    app.cursorShape = CursorShape::Normal;
    const bool noEntry = shape == CursorShape::NoEntry || shape == CursorShape::NoEntryBlink;
    if (shape != CursorShape::Normal) {
        if (noEntry) p.sleepMs(5);
        p.setCursor(systemCursorFor(shape));
        app.cursorShape = shape;
    }
    // A pointer change shows only when the pointer moves: nudge it one pixel and back.
    p.sleepMs(2);
    p.movePointer(pointer.x + 1, pointer.y);
    p.sleepMs(2);
    p.movePointer(pointer.x, pointer.y);

    if (noEntry) {
        for (int i = 0; i < 12; ++i) p.sleepMs(5);
        // The blink is recorded as Normal, so the next NoEntryBlink passes the same-shape test and
        // blinks again.
        if (shape == CursorShape::NoEntryBlink) {
            p.setCursor(SystemCursor::Arrow);
            app.cursorShape = CursorShape::Normal;
        }
    }
}

}  // namespace melo
