// Pitch detection of the visible window. Every redraw measures the fundamental again from the
// rising zero crossings of the filtered track, draws each measurement at once as a dot on the
// staff, draws the work track's waveform as a grey cloud, and refreshes the window buffers the
// editing engine renders from. Nothing of the measurement is kept except the pixels and the
// decaying envelope of the filtered signal, which carries over to the next pass.
#pragma once

#include <cstdint>
#include <optional>

#include "state/app_state.h"

namespace melo {

// The filter setting (settings.detectionFilter, 0..5) as a filter.
DetectionFilter detectionFilterOf(float setting);

// The high filters (HMIT, FRAU, HOCH) measure an octave up: their frequencies are halved and
// their staff is labelled an octave higher.
bool isHighFilter(float setting);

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

// One measuring pass over view.startSample .. + view.lengthSamples: refreshes
// windows.filteredWindow and windows.sourceWindow, draws the waveform (only on white pixels)
// and the pitch dots, then the dotted semitone lines and the time axis. Draw the staff first.
void analyseVisibleWindow(AppState& app);

}  // namespace melo
