// The YIN pitch tracker of the aubio library as a second tracker for the intonation report.
// Zero crossings scatter on ensembles and breathy voices, where YIN's difference function
// still finds the common period. Its points have the same form as those of the note view's
// measurement, so the note report and the MIDI file work on either.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/pitch_track.h"

namespace melo {

struct YinSettings {
    double minHz = 50.0;
    double maxHz = 1100.0;
    double minConfidence = 0.8;  // 1 minus the dip of the normalised difference function
    long minLevel = 1000;        // quieter frames are not kept, as in the note view
};

// The analysis frame and the step between frames for a sample rate: a power of two of about
// 43 to 46 ms (2048 samples at 44.1 and 48 kHz), and an eighth of it.
std::uint32_t yinFrameSize(long sampleRate);
std::uint32_t yinHopSize(long sampleRate);

// The aubio pitch method the tracker uses: YIN with its difference function taken by FFT.
inline constexpr const char* kYinMethod = "yinfast";

// samples[0 .. count - 1]: the track. One point per frame with a confident pitch in the band,
// timed at the frame's centre, with the frame's peak as its level. Long tracks are cut into
// stretches tracked on up to `threads` threads; the points are the same for any number.
std::vector<PitchPoint> trackPitchYin(const std::int16_t* samples, long count, long sampleRate,
                                      const YinSettings& settings = {}, const ProgressReport& progress = {},
                                      int threads = 1);

// The same points for a track of `count` samples read in stretches of `stretchSeconds` (each
// with one frame before it), so that no more than a stretch per thread is held at a time.
std::vector<PitchPoint> trackPitchYinInBlocks(const SampleBlockReader& read, long count, long sampleRate,
                                              const YinSettings& settings = {}, const ProgressReport& progress = {},
                                              int threads = 1, double stretchSeconds = 4.0);

}  // namespace melo
