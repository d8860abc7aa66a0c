// The pointer shapes that tell the user what the program is doing: Cross while a line is
// drawn, Hand where a note is to be clicked, Wait while busy, NoEntry during a refusal and
// NoEntryBlink when scrolling hits an end of the track.
#pragma once

namespace melo {

struct AppState;
enum class CursorShape;

// Shows the shape at once. Does nothing during the first 3 s after start, while the pointer
// is outside the window, or when the shape is already shown.
void setCursorShape(AppState& app, CursorShape shape);

}  // namespace melo
