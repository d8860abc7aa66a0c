/*
 * Maps semitone numbers, counted from C3 as 0, to names and screen rows. Naming and the
 * natural-note test share one floored division by 12, so notes below C3 need no special case; the
 * rows come from the logarithm of each note's frequency.
 */
#include "analysis/note_grid.h"

#include <cmath>

#include "state/app_state.h"

namespace melo {

namespace {

constexpr const char* kSemitoneNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                            "F#", "G",  "G#", "A",  "A#", "H"};

// n divided by 12, rounded down (also for negative n).
int octaveIndex(int n) { return n >= 0 ? n / 12 : -((-n + 11) / 12); }

}  // namespace

// For n = -1 the octave is -1, leaving -1 + 12 = 11, a valid index into the names.
int semitoneInOctave(int n) { return n - 12 * octaveIndex(n); }

bool isNaturalNote(int n) {
    switch (semitoneInOctave(n)) {
        case 1: case 3: case 6: case 8: case 10: return false;
        default: return true;
    }
}

std::string noteName(int n) {
    return std::string(kSemitoneNames[semitoneInOctave(n)]) + std::to_string(3 + octaveIndex(n));
}

void computeNoteGrid(AppState& app) {
    NoteGrid& g = app.noteGrid;
    const int range = app.settings.voiceRange;
    g.rangeOffset = range == -1 ? 154 : range == 1 ? -154 : 0;
    for (long n = g.rows.first(); n <= g.rows.last(); ++n) {
        const float f = static_cast<float>(std::pow(2.0, static_cast<double>(n) / 12.0) *
                                           static_cast<double>(g.referenceHz));
        g.rows[n] = static_cast<float>(g.rowIntercept - g.rowSlope * std::log(static_cast<double>(f)) +
                                       g.rangeOffset);
    }
    g.rowC3 = g.rows[0];
    g.rowC4 = g.rows[12];
    // rangeOffset is in both rows and cancels, so voiceRange does not change this scale.
    g.pixelsPerOctave = g.rowC3 - g.rowC4;
}

}  // namespace melo
