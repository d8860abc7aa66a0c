// The note view's staff: one line per semitone with German note labels on both margins, the
// dotted semitone lines drawn over the pitch dots, and the three buttons that move the staff
// up or down by a fifth (voiceRange -1, 0, +1).
#pragma once

namespace melo {

struct AppState;

// The semitones (n = 0 is C3) whose lines the staff shows for a voice range: -14..14 for +1,
// -7..21 for 0, 0..28 for -1. All of them lie between y 46 and 662.
int lowestShownNote(int voiceRange);
int highestShownNote(int voiceRange);

// The staff lines with their labels, then the position bar. Call before analyseVisibleWindow,
// which draws the waveform only on white pixels.
void drawStaff(AppState& app);

// Dotted lines (one pixel in four, colour 57) over every shown semitone line; drawn after the
// pitch dots so the lines stay visible through them.
void drawSemitoneDots(AppState& app);

// The three voice-range buttons at the lower right; the selected one has a tick, the others a
// cross.
void drawVoiceRangeButtons(AppState& app);

}  // namespace melo
