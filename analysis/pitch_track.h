// The pitch of a whole track as a list of measured periods, without drawing: the crossing scan
// and the pitch rules of the note view run over the track as one window, and every period the
// note view would draw as a dot becomes a point. Also the name and the deviation of a frequency
// from the nearest note under a given pitch of A.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/detection_filter.h"
#include "analysis/window_measurement.h"

namespace melo {

// One measured period.
struct PitchPoint {
    double timeSeconds = 0.0;  // where the period ends, from the start of the file
    double frequencyHz = 0.0;  // sampleRate / period: the sung frequency
    long level = 0;            // the decaying peak of the work signal there (0 .. 32767)
};

// Measures a track of `count` samples. filtered[k] and source[k] hold sample k of the filtered
// and of the work track for k = 0 .. count - 1, and both must also be readable (guard entries)
// for k = -8 .. count + 8. A point is kept where the note view would draw a dot with this
// filter and voice range.
std::vector<PitchPoint> measurePitchTrack(const std::int16_t* filtered, const std::int16_t* source, long count,
                                          const CrossingScanSettings& settings, int voiceRange,
                                          const ProgressReport& progress = {});

// Fills dest[0 .. length - 1] with samples first .. first + length - 1 of a track (counted
// from 0), with 0 for those outside it. May be called from several threads at once.
using SampleBlockReader = std::function<void(long first, long length, std::int16_t* dest)>;

// Window samples per block of measurePitchTrackInBlocks.
inline constexpr long kPitchTrackBlockSamples = 1L << 20;

// The points of filtering a track of `count` samples with the kernel into the program's filtered
// track (outputs N .. sampleCount, 0 elsewhere) and measuring it with measurePitchTrack, without
// holding either track whole: the track is read and filtered in blocks of `blockSamples` (with
// the kernel's reach and the crossing test's on either side), each block filtered on `threads`
// workers while the one before is scanned; the scan goes on across blocks. The points are the
// same for every block size and number of threads.
std::vector<PitchPoint> measurePitchTrackInBlocks(const SampleBlockReader& read, long count,
                                                  const PreparedKernel& kernel,
                                                  const CrossingScanSettings& settings, int voiceRange, int threads,
                                                  const ProgressReport& progress = {},
                                                  long blockSamples = kPitchTrackBlockSamples);

// A frequency as the nearest note and the deviation from it, with A4 at calibrationHz.
struct NotePitch {
    int semitone = 0;    // semitones above C3 (0 = C3, 21 = A4); its name is noteName(semitone)
    double cents = 0.0;  // -50 .. +50
};
NotePitch nearestNote(double frequencyHz, double calibrationHz);

// The frequency as semitones above C3 (not rounded), with A4 at calibrationHz.
double semitonesAboveC3(double frequencyHz, double calibrationHz);

}  // namespace melo
