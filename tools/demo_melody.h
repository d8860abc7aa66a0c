// The melody of DEMO.WAV: a simple tune in a tenor's range, so that the whole of it, vibrato
// included, lies inside the band of the default detection filter (FILTER UMIT, up to about
// 400 Hz). Two notes are sung off pitch, the third 40 cents sharp and the last 35 cents flat,
// so that there is something to correct.
#pragma once

#include <cmath>

namespace melo::demo {

constexpr int kRate = 44100;
constexpr double kLeadInSeconds = 0.6;  // silence before the first note and after the last
constexpr double kVibratoCents = 28.0;  // the depth the vibrato grows to
constexpr double kVibratoStartSeconds = 0.18;  // into each note: steady pitch until then

struct Note {
    int semitonesFromA4;  // 0 = A4 (440 Hz)
    double seconds;
    double centsOff;
};

// G3 A3 B3 C4 D4 D4, E4 E4 E4 E4 D4, C4 C4 C4 C4 B3 B3, A3 A3 A3 A3 G3.
inline constexpr Note kMelody[] = {
    {-14, 0.55, 0}, {-12, 0.55, 0}, {-10, 0.55, 40}, {-9, 0.55, 0}, {-7, 1.1, 0}, {-7, 1.1, 0},
    {-5, 0.55, 0},  {-5, 0.55, 0},  {-5, 0.55, 0},   {-5, 0.55, 0}, {-7, 2.0, 0},
    {-9, 0.55, 0},  {-9, 0.55, 0},  {-9, 0.55, 0},   {-9, 0.55, 0}, {-10, 1.1, 0}, {-10, 1.1, 0},
    {-12, 0.55, 0}, {-12, 0.55, 0}, {-12, 0.55, 0},  {-12, 0.55, 0}, {-14, 2.2, -35},
};
inline constexpr int kNoteCount = static_cast<int>(sizeof kMelody / sizeof kMelody[0]);

// The frequency a note is sung at (before glide and vibrato), in Hz.
inline double sungFrequency(const Note& note) {
    return 440.0 * std::pow(2.0, (note.semitonesFromA4 + note.centsOff / 100.0) / 12.0);
}

// The first sample of note n.
inline long noteStartSample(int n) {
    long start = static_cast<long>(kLeadInSeconds * kRate);
    for (int i = 0; i < n; ++i) start += static_cast<long>(kMelody[i].seconds * kRate);
    return start;
}

}  // namespace melo::demo
