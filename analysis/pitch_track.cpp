#include "analysis/pitch_track.h"

#include <cmath>
#include <optional>

#include "analysis/window_measurement.h"

namespace melo {

std::vector<PitchPoint> measurePitchTrack(const std::int16_t* filtered, const std::int16_t* source, long count,
                                          const CrossingScanSettings& settings, int voiceRange,
                                          const ProgressReport& progress) {
    std::vector<PitchPoint> points;
    if (count < 3 || settings.sampleRate <= 0 || settings.calibrationHz <= 0) return points;
    // The note view's window index i is track index startSample + i; the whole track is the
    // window from startSample 1, so window index i is sample i of the file (counted from 0).
    const WindowMeasurement m =
        measureWindow({filtered, source, count - 1}, settings, voiceRange, 0, WindowPicture{}, progress);
    const double rate = static_cast<double>(settings.sampleRate);
    points.reserve(m.dots.size());
    for (const MeasuredDot& d : m.dots)
        points.push_back({d.crossing.position / rate, rate / d.crossing.period, d.crossing.workPeak});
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
