// The note grid: the logarithmic map from frequency to screen row that places the staff lines,
// the pitch dots and the pixels-per-octave scale of the editing tools. One octave is 264 pixels;
// voiceRange moves the whole staff by a fifth (154 pixels).
#pragma once

#include <string>

namespace melo {

struct AppState;

// Recomputes noteGrid.rangeOffset, rows, rowC3, rowC4 and pixelsPerOctave from
// settings.voiceRange. Needed at start-up, after voiceRange changed and after a filter change.
void computeNoteGrid(AppState& app);

// The German name of the note n semitones above C3, with its octave number: "C3" for 0,
// "H2" for -1, "A#4" for 22 (H is the note English calls B).
std::string noteName(int n);

// Whether note n is a natural note (C, D, E, F, G, A or H).
bool isNaturalNote(int n);

// Position of note n inside its octave: 0 for C up to 11 for H.
int semitoneInOctave(int n);

}  // namespace melo
