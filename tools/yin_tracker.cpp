#include "tools/yin_tracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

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
    while (size < static_cast<double>(sampleRate) * 0.040) size *= 2;
    return size;
}

std::uint32_t yinHopSize(long sampleRate) { return yinFrameSize(sampleRate) / 8; }

namespace {

using PitchObject = std::unique_ptr<aubio_pitch_t, PitchDeleter>;

PitchObject makePitchObject(std::uint32_t frame, std::uint32_t hop, long sampleRate) {
    char method[] = "yinfast";
    char unit[] = "Hz";
    PitchObject pitch(new_aubio_pitch(method, frame, hop, static_cast<std::uint32_t>(sampleRate)));
    if (!pitch) throw std::runtime_error("the YIN tracker could not be set up");
    aubio_pitch_set_unit(pitch.get(), unit);
    aubio_pitch_set_silence(pitch.get(), -70.0f);
    return pitch;
}

// The frames whose last hop starts at hop index firstHop .. endHop - 1. Each frame's result
// depends only on its own samples, so the tracker is first fed the hops of one frame before
// firstHop, and a stretch gives what the same frames give in one pass over the whole track.
std::vector<PitchPoint> trackStretch(aubio_pitch_t* pitch, const std::int16_t* samples, long count, long sampleRate,
                                     long firstHop, long endHop, const YinSettings& settings,
                                     const ProgressReport& progress) {
    const std::uint32_t frame = yinFrameSize(sampleRate);
    const std::uint32_t hop = yinHopSize(sampleRate);
    const long hopsPerFrame = static_cast<long>(frame / hop);
    std::unique_ptr<fvec_t, VectorDeleter> in(new_fvec(hop)), out(new_fvec(1));
    if (!in || !out) throw std::runtime_error("the YIN tracker could not be set up");
    std::vector<long> hopPeaks(static_cast<std::size_t>(hopsPerFrame), 0);
    std::vector<PitchPoint> points;
    const double rate = static_cast<double>(sampleRate);
    long nextReport = firstHop + (1 << 11);
    for (long k = std::max(0L, firstHop - hopsPerFrame); k < endHop; ++k) {
        const long first = k * static_cast<long>(hop);
        long peak = 0;
        for (std::uint32_t j = 0; j < hop; ++j) {
            const long index = first + static_cast<long>(j);
            const std::int16_t s = index < count ? samples[index] : 0;
            in->data[j] = static_cast<smpl_t>(s / 32768.0);
            peak = std::max(peak, static_cast<long>(std::abs(s)));
        }
        hopPeaks[static_cast<std::size_t>(k % hopsPerFrame)] = peak;
        aubio_pitch_do(pitch, in.get(), out.get());
        if (k < firstHop) continue;
        const double hz = out->data[0];
        const double confidence = aubio_pitch_get_confidence(pitch);
        const long level = *std::max_element(hopPeaks.begin(), hopPeaks.end());
        // The frame ends with this hop; it is timed at its centre.
        const double centre = static_cast<double>(first + static_cast<long>(hop)) - frame / 2.0;
        if (centre >= 0 && hz >= settings.minHz && hz <= settings.maxHz && confidence >= settings.minConfidence &&
            level >= settings.minLevel)
            points.push_back({centre / rate, hz, level});
        if (progress && k >= nextReport) {
            progress(static_cast<double>(k - firstHop) / static_cast<double>(endHop - firstHop));
            nextReport = k + (1 << 11);
        }
    }
    return points;
}

}  // namespace

std::vector<PitchPoint> trackPitchYin(const std::int16_t* samples, long count, long sampleRate,
                                      const YinSettings& settings, const ProgressReport& progress, int threads) {
    if (sampleRate <= 0 || count <= 0) return {};
    const std::uint32_t frame = yinFrameSize(sampleRate), hop = yinHopSize(sampleRate);
    const long hops = (count + static_cast<long>(hop) - 1) / static_cast<long>(hop);
    // Stretches of at least a few seconds each, so that the lead-in of a stretch costs little.
    const long minHops = std::max(1L, 4L * sampleRate / static_cast<long>(hop));
    const int stretches = static_cast<int>(std::clamp<long>(hops / minHops, 1, std::max(threads, 1)));
    // The FFT plans behind the trackers are made (and freed) on this thread only.
    std::vector<PitchObject> trackers;
    for (int k = 0; k < stretches; ++k) trackers.push_back(makePitchObject(frame, hop, sampleRate));

    std::vector<std::vector<PitchPoint>> parts(static_cast<std::size_t>(stretches));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(stretches));
    const auto run = [&](int k) {
        try {
            const long first = hops * k / stretches, end = hops * (k + 1) / stretches;
            parts[static_cast<std::size_t>(k)] =
                trackStretch(trackers[static_cast<std::size_t>(k)].get(), samples, count, sampleRate, first, end,
                             settings, k == 0 ? progress : ProgressReport{});
        } catch (...) {
            failures[static_cast<std::size_t>(k)] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (int k = 1; k < stretches; ++k) workers.emplace_back(run, k);
    run(0);
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);

    std::vector<PitchPoint> points;
    for (const auto& part : parts) points.insert(points.end(), part.begin(), part.end());
    return points;
}

}  // namespace melo
