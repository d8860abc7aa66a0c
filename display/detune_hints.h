// The hints over the note view while the DETUNE tool is chosen: how to listen to the
// detuned copy against the original, and what to do with it afterwards.
#pragma once

namespace melo {

struct AppState;

// Draws the hint boxes. The first one (load the same file as accompaniment) only while the
// accompaniment is another file, the third (turn the work track down) only while an
// accompaniment is loaded and the work track is more than 1.5 times as loud as it.
void drawDetuneHints(AppState& app);

}  // namespace melo
