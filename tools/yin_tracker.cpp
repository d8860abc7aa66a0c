#include "tools/yin_tracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace melo {

namespace {

struct PitchDeleter {
    void operator()(aubio_pitch_t* p) const { del_aubio_pitch(p); }
};
struct VectorDeleter {
    void operator()(fvec_t* v) const { del_fvec(v); }
};

}  // namespace

std::uint32_t yinFrameSize(long sampleRate) {
    std::uint32_t size = 256;
    while (size < static_cast<double>(sampleRate) * 0.046) size *= 2;
    return size;
}

std::uint32_t yinHopSize(long sampleRate) { return yinFrameSize(sampleRate) / 8; }

std::vector<PitchPoint> trackPitchYin(const std::int16_t* samples, long count, long sampleRate,
                                      const YinSettings& settings, const ProgressReport& progress) {
    std::vector<PitchPoint> points;
    if (sampleRate <= 0 || count <= 0) return points;
    const std::uint32_t frame = yinFrameSize(sampleRate), hop = yinHopSize(sampleRate);
    char method[] = "yinfast";
    char unit[] = "Hz";
    std::unique_ptr<aubio_pitch_t, PitchDeleter> pitch(
        new_aubio_pitch(method, frame, hop, static_cast<std::uint32_t>(sampleRate)));
    std::unique_ptr<fvec_t, VectorDeleter> in(new_fvec(hop)), out(new_fvec(1));
    if (!pitch || !in || !out) throw std::runtime_error("the YIN tracker could not be set up");
    aubio_pitch_set_unit(pitch.get(), unit);
    aubio_pitch_set_silence(pitch.get(), -70.0f);

    // The peak of each hop, so that a frame's level is the largest of its hops.
    const std::uint32_t hopsPerFrame = frame / hop;
    std::vector<long> hopPeaks(hopsPerFrame, 0);
    const double rate = static_cast<double>(sampleRate);
    long nextReport = 1 << 22;
    for (long first = 0, k = 0; first < count; first += hop, ++k) {
        long peak = 0;
        for (std::uint32_t j = 0; j < hop; ++j) {
            const long index = first + static_cast<long>(j);
            const std::int16_t s = index < count ? samples[index] : 0;
            in->data[j] = static_cast<smpl_t>(s / 32768.0);
            peak = std::max(peak, static_cast<long>(std::abs(s)));
        }
        hopPeaks[static_cast<std::size_t>(k % hopsPerFrame)] = peak;
        aubio_pitch_do(pitch.get(), in.get(), out.get());
        const double hz = out->data[0];
        const double confidence = aubio_pitch_get_confidence(pitch.get());
        const long level = *std::max_element(hopPeaks.begin(), hopPeaks.end());
        // The frame ends with this hop; it is timed at its centre.
        const double centre = static_cast<double>(first + static_cast<long>(hop)) - frame / 2.0;
        if (centre >= 0 && hz >= settings.minHz && hz <= settings.maxHz && confidence >= settings.minConfidence &&
            level >= settings.minLevel)
            points.push_back({centre / rate, hz, level});
        if (progress && first >= nextReport) {
            progress(static_cast<double>(first) / static_cast<double>(count));
            nextReport = first + (1 << 22);
        }
    }
    return points;
}

}  // namespace melo
