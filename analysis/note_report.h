// The notes of a pitch track: stretches of steady pitch, each with the nearest note and its
// median deviation, so that a singer sees at once which notes were off and by how much.
//
// A stretch goes on while the points keep coming (no gap longer than maxGapSeconds) and stay
// within maxStepSemitones of the median of the stretch so far. A few points that leave
// it and come back (a stray period, an octave slip) are passed over; confirmPoints points in a
// row that agree among themselves elsewhere start the next stretch. Stretches shorter than
// minSeconds, or with more than one stray point for every maxStrayShare points, are not notes.
#pragma once

#include <vector>

#include "analysis/pitch_track.h"

namespace melo {

struct SteadyNoteRules {
    double minSeconds = 0.150;
    double maxGapSeconds = 0.030;
    double maxStepSemitones = 0.5;
    int confirmPoints = 3;
    std::size_t maxStrayShare = 3;
    int referenceEvery = 8;  // a long stretch's median is taken afresh after this many points or more
};

struct SteadyNote {
    double startSeconds = 0.0;
    double endSeconds = 0.0;
    int semitone = 0;          // the nearest note, semitones above C3 (noteName gives its name)
    double medianCents = 0.0;  // median deviation from it, with A4 at the calibration
    int points = 0;
};

std::vector<SteadyNote> findSteadyNotes(const std::vector<PitchPoint>& track, double calibrationHz,
                                        const SteadyNoteRules& rules = {});

}  // namespace melo
