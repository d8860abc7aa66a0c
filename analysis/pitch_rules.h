// The rules that turn one measured frequency into a place on the staff: which filter halves
// it, the band of each filter, the loudness limit, the voice-range shift by a fifth, the octave
// folding onto the middle staff and the shade of the dot. The note view draws its dots with
// them and the intonation report keeps exactly the periods the note view would draw.
#pragma once

#include <cstdint>
#include <optional>

#include "state/app_state.h"

namespace melo {

// The high filters (HMIT, FRAU, HOCH) measure an octave up: their frequencies are halved and
// their staff is labelled an octave higher.
bool isHighFilter(DetectionFilter filter);

struct PitchDot {
    int row = 0;     // y of the dot's centre
    int colour = 0;  // palette index of its 3 x 5 box: a grey, red or blue ramp entry
};

// Where one measured frequency is drawn, or nothing when it gives no dot: too quiet
// (workPeak below 1000), not above 0, outside the band of the filter, or still below the staff
// after the octave folding. Frequencies below 86 Hz are drawn an octave up (red ramp), above
// 445 Hz one or two octaves down (blue ramp); louder notes get darker shades.
std::optional<PitchDot> pitchDotFor(float frequency, DetectionFilter filter, int voiceRange,
                                    std::int32_t workPeak);

}  // namespace melo
