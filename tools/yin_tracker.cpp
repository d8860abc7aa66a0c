#include "tools/yin_tracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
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
    std::string method = kYinMethod;
    char unit[] = "Hz";
    PitchObject pitch(new_aubio_pitch(method.data(), frame, hop, static_cast<std::uint32_t>(sampleRate)));
    if (!pitch) throw std::runtime_error("the YIN tracker could not be set up");
    aubio_pitch_set_unit(pitch.get(), unit);
    aubio_pitch_set_silence(pitch.get(), -70.0f);
    return pitch;
}

// The frames whose last hop starts at hop index firstHop .. endHop - 1, from block[0 ..], which
// holds the samples from the start of hop firstHop - hops per frame (0 before the track) to
// the end of hop endHop - 1. Each frame's result depends only on its own samples, so the
// tracker (fresh or used before) is first fed the hops of one whole frame before firstHop, and
// a stretch gives what the same frames give in one pass over the whole track.
std::vector<PitchPoint> trackStretch(aubio_pitch_t* pitch, const std::int16_t* block, long sampleRate, long firstHop,
                                     long endHop, const YinSettings& settings) {
    const std::uint32_t frame = yinFrameSize(sampleRate);
    const std::uint32_t hop = yinHopSize(sampleRate);
    const long hopsPerFrame = static_cast<long>(frame / hop);
    std::unique_ptr<fvec_t, VectorDeleter> in(new_fvec(hop)), out(new_fvec(1));
    if (!in || !out) throw std::runtime_error("the YIN tracker could not be set up");
    std::vector<long> hopPeaks(static_cast<std::size_t>(hopsPerFrame), 0);
    std::vector<PitchPoint> points;
    const double rate = static_cast<double>(sampleRate);
    const long leadIn = firstHop - hopsPerFrame;
    for (long k = leadIn; k < endHop; ++k) {
        const long first = k * static_cast<long>(hop);
        const std::int16_t* samples = block + (k - leadIn) * static_cast<long>(hop);
        long peak = 0;
        for (std::uint32_t j = 0; j < hop; ++j) {
            const std::int16_t s = samples[j];
            in->data[j] = static_cast<smpl_t>(s / 32768.0);
            peak = std::max(peak, static_cast<long>(std::abs(s)));
        }
        hopPeaks[static_cast<std::size_t>((k - leadIn) % hopsPerFrame)] = peak;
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
    }
    return points;
}

}  // namespace

std::vector<PitchPoint> trackPitchYinInBlocks(const SampleBlockReader& read, long count, long sampleRate,
                                              const YinSettings& settings, const ProgressReport& progress,
                                              int threads, double stretchSeconds) {
    if (sampleRate <= 0 || count <= 0) return {};
    const std::uint32_t frame = yinFrameSize(sampleRate), hop = yinHopSize(sampleRate);
    const long hopLength = static_cast<long>(hop), hopsPerFrame = static_cast<long>(frame / hop);
    const long hops = (count + hopLength - 1) / hopLength;
    // Stretches of a few seconds each, so that the lead-in of a stretch costs little. The
    // threads take them in turn; each keeps one stretch of samples at a time.
    const long stretchHops =
        std::max(1L, static_cast<long>(std::lround(stretchSeconds * static_cast<double>(sampleRate) / hopLength)));
    const long stretches = (hops + stretchHops - 1) / stretchHops;
    const int workers = static_cast<int>(std::clamp<long>(stretches, 1, std::max(threads, 1)));
    // The FFT plans behind the trackers are made (and freed) on this thread only.
    std::vector<PitchObject> trackers;
    for (int k = 0; k < workers; ++k) trackers.push_back(makePitchObject(frame, hop, sampleRate));

    std::vector<std::vector<PitchPoint>> parts(static_cast<std::size_t>(stretches));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(workers));
    std::atomic<long> nextStretch{0}, stretchesDone{0};
    std::atomic<bool> failed{false};
    const auto run = [&](int worker) {
        try {
            std::vector<std::int16_t> block;
            for (long s; !failed && (s = nextStretch++) < stretches;) {
                const long firstHop = s * stretchHops, endHop = std::min(hops, firstHop + stretchHops);
                const long leadIn = firstHop - hopsPerFrame;
                block.resize(static_cast<std::size_t>((endHop - leadIn) * hopLength));
                read(leadIn * hopLength, static_cast<long>(block.size()), block.data());
                parts[static_cast<std::size_t>(s)] = trackStretch(trackers[static_cast<std::size_t>(worker)].get(),
                                                                  block.data(), sampleRate, firstHop, endHop, settings);
                const long done = ++stretchesDone;
                if (worker == 0 && progress) progress(static_cast<double>(done) / static_cast<double>(stretches));
            }
        } catch (...) {
            failures[static_cast<std::size_t>(worker)] = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> threadsRunning;
    for (int k = 1; k < workers; ++k) threadsRunning.emplace_back(run, k);
    run(0);
    for (std::thread& t : threadsRunning) t.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    if (progress) progress(1.0);

    std::vector<PitchPoint> points;
    for (const auto& part : parts) points.insert(points.end(), part.begin(), part.end());
    return points;
}

std::vector<PitchPoint> trackPitchYin(const std::int16_t* samples, long count, long sampleRate,
                                      const YinSettings& settings, const ProgressReport& progress, int threads) {
    const SampleBlockReader fromMemory = [samples, count](long first, long length, std::int16_t* dest) {
        for (long k = 0; k < length; ++k) {
            const long index = first + k;
            dest[k] = index >= 0 && index < count ? samples[index] : 0;
        }
    };
    return trackPitchYinInBlocks(fromMemory, count, sampleRate, settings, progress, threads);
}

}  // namespace melo
