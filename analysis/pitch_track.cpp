#include "analysis/pitch_track.h"

#include <cmath>
#include <optional>

#include "analysis/pitch_rules.h"

namespace melo {

std::vector<PitchPoint> measurePitchTrack(const std::int16_t* filtered, const std::int16_t* source, long count,
                                          const CrossingScanSettings& settings, int voiceRange,
                                          const ProgressReport& progress) {
    std::vector<PitchPoint> points;
    if (count < 3 || settings.sampleRate <= 0 || settings.calibrationHz <= 0) return points;
    // The note view's window index i is track index startSample + i; the whole track is the
    // window from startSample 1, so window index i is sample i of the file (counted from 0).
    const long len = count - 1;
    CrossingScanner scanner(settings, 0);
    const double rate = static_cast<double>(settings.sampleRate);
    constexpr long kProgressStep = 1 << 20;
    long nextReport = kProgressStep;
    long i = 1;
    do {
        ++i;
        Crossing crossing;
        const bool crossed = scanner.scan(filtered, source, i, crossing);
        if (crossed && pitchDotFor(crossing.frequency, settings.filter, voiceRange,
                                   static_cast<std::int32_t>(crossing.workPeak))) {
            points.push_back({crossing.position / rate, rate / crossing.period, crossing.workPeak});
        }
        i = scanner.after(i, crossed);
        if (progress && i >= nextReport) {
            progress(static_cast<double>(i) / static_cast<double>(len));
            nextReport = i + kProgressStep;
        }
    } while (!CrossingScanner::ends(i, len));
    return points;
}

double semitonesAboveC3(double frequencyHz, double calibrationHz) {
    return 21.0 + 12.0 * std::log2(frequencyHz / calibrationHz);
}

NotePitch nearestNote(double frequencyHz, double calibrationHz) {
    const double n = semitonesAboveC3(frequencyHz, calibrationHz);
    const double note = std::floor(n + 0.5);
    return {static_cast<int>(note), 100.0 * (n - note)};
}

}  // namespace melo
