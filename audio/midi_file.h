// The notes of an intonation report as a standard MIDI file: format 0, one track, 480 ticks per
// quarter at 120 beats per minute (960 ticks per second). The pitch-bend range is set to two
// semitones at the start; every note is the nearest MIDI note, preceded at its start by a pitch
// bend of its median deviation, and ends with a note-off at its end.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/note_report.h"

namespace melo {

inline constexpr int kMidiTicksPerQuarter = 480;
inline constexpr int kMidiTicksPerSecond = 960;
inline constexpr int kMidiBendRangeSemitones = 2;
inline constexpr int kMidiNoteOfC3 = 48;  // C3 of the staff (130.8 Hz) is MIDI note 48

// The 14-bit pitch-bend value (8192 = none) for a deviation in cents, at the range above.
int midiBendFor(double cents);

std::vector<std::uint8_t> buildMidiFile(const std::vector<SteadyNote>& notes);

}  // namespace melo
