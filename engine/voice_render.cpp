// The voice-keeping render pass.
#include "engine/voice_render.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rounding.h"

namespace melo {

namespace {

long samplesOf(long sampleRate, double seconds) {
    return std::max(1L, roundHalfEven(static_cast<double>(sampleRate) * seconds));
}

bool isRatio(double r) { return r > 0.0 && r < 1e6; }

int screenRow(int firstY, double ratio, float pixelsPerOctave) {
    return static_cast<int>(roundHalfEven(firstY - std::log2(ratio) * pixelsPerOctave));
}

// The shifter's output for the stretch from window index `feedStart` on, with the pitch scale of
// each block and the output delay that belongs to that scale.
struct ShiftedStream {
    long feedStart = 0;
    std::vector<float> output;      // output[k]: the shifter's k-th output sample (no trim)
    std::vector<double> blockDelay; // the output delay while block b (256 inputs) was processed

    // The shifted sample that belongs to window index i: the output at i's input position plus
    // the delay of the scale then in use, taken between the block centres so that it changes
    // smoothly where the curve does.
    double at(long i, long blockLength) const {
        const double n = static_cast<double>(i - feedStart);
        const double b = n / static_cast<double>(blockLength) - 0.5;
        double d = 0.0;
        if (blockDelay.empty()) return 0.0;
        if (b <= 0.0) {
            d = blockDelay.front();
        } else if (b >= static_cast<double>(blockDelay.size() - 1)) {
            d = blockDelay.back();
        } else {
            const auto b0 = static_cast<std::size_t>(b);
            const double f = b - static_cast<double>(b0);
            d = blockDelay[b0] * (1.0 - f) + blockDelay[b0 + 1] * f;
        }
        const double k = n + d;
        if (k < 0.0) return 0.0;
        const auto k0 = static_cast<std::size_t>(k);
        const double t = k - static_cast<double>(k0);
        const double v0 = k0 < output.size() ? output[k0] : 0.0;
        const double v1 = k0 + 1 < output.size() ? output[k0 + 1] : 0.0;
        return v0 * (1.0 - t) + v1 * t;
    }
};

using RubberBand::RubberBandStretcher;

// The rate the shifter is told, as a multiple of the true one. Its analysis is sized from the
// rate, so it looks at the signal 1.47 times longer: long enough to resolve the harmonics of a
// low voice, which its envelope needs to keep the formants in place. At the true rate it keeps
// only about half of the envelope there (F1 moves by 100 to 200 cents for a shift of 2 or 3
// semitones). The pitch scale is a ratio, so the pitch stays right. Longer analysis smears
// onsets more. Between 1.44 and 1.48 every figure holds; below 1.43 F1 of a fifth up moves again,
// from 1.5 on F2 of a fifth up does and a spoken onset slips by 14 ms.
constexpr double kShifterRateFactor = 1.47;

// The delay a steady scale has, followed slowly: a centred moving average over `blocks` blocks.
// Followed block by block, a vibrato's scale would swing the delay with it and the read
// position against the pitch, cancelling most of the vibrato.
void smoothDelays(std::vector<double>& delays, long blocks) {
    const long n = static_cast<long>(delays.size()), half = blocks / 2;
    if (n == 0 || half == 0) return;
    std::vector<double> sums(static_cast<std::size_t>(n + 1), 0.0);
    for (long b = 0; b < n; ++b) sums[static_cast<std::size_t>(b + 1)] = sums[static_cast<std::size_t>(b)] + delays[static_cast<std::size_t>(b)];
    std::vector<double> smooth(delays.size());
    for (long b = 0; b < n; ++b) {
        const long lo = std::max(0L, b - half), hi = std::min(n - 1, b + half);
        smooth[static_cast<std::size_t>(b)] =
            (sums[static_cast<std::size_t>(hi + 1)] - sums[static_cast<std::size_t>(lo)]) / static_cast<double>(hi - lo + 1);
    }
    delays = std::move(smooth);
}

// Runs the shifter over window indices feedStart .. feedEnd with the ratio of each block read
// lookAhead samples ahead. Returns false when the observer asked to stop.
bool runShifter(IndexedSpan<const std::int16_t> source, const std::vector<double>& ratioFrom, long ratioFirst,
                long feedStart, long feedEnd, long progressFrom, long progressTo, const DraftRenderSettings& s,
                const VoiceRenderTimes& times, DraftRenderObserver& observer, DraftRenderResult& r,
                ShiftedStream& stream) {
    const RubberBandStretcher::Options options =
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner |
        RubberBandStretcher::OptionFormantPreserved | RubberBandStretcher::OptionWindowShort |
        RubberBandStretcher::OptionPitchHighConsistency | RubberBandStretcher::OptionThreadingNever;
    const auto ratioAt = [&](long i) {
        const long n = std::clamp(i - ratioFirst, 0L, static_cast<long>(ratioFrom.size()) - 1);
        return ratioFrom[static_cast<std::size_t>(n)];
    };
    // The shifter is told a rate kShifterRateFactor times the true one (see there).
    const auto shifterRate = static_cast<std::size_t>(roundHalfEven(kShifterRateFactor * static_cast<double>(s.sampleRate)));
    RubberBandStretcher shifter(shifterRate, 1, options, 1.0, ratioAt(feedStart + times.lookAhead));
    const auto block = static_cast<std::size_t>(times.blockLength);
    shifter.setMaxProcessSize(block);

    std::vector<float> in(block, 0.0f), out(8192);
    float* inPtr = in.data();
    float* outPtr = out.data();
    const auto collect = [&] {
        for (int available = shifter.available(); available > 0; available = shifter.available()) {
            const std::size_t got = shifter.retrieve(&outPtr, std::min<std::size_t>(out.size(), static_cast<std::size_t>(available)));
            if (got == 0) break;
            stream.output.insert(stream.output.end(), out.begin(), out.begin() + static_cast<long>(got));
        }
    };
    // The silence the shifter wants before the first real sample, so that its output begins aligned.
    for (std::size_t pad = shifter.getPreferredStartPad(); pad > 0;) {
        const std::size_t n = std::min(pad, block);
        std::fill(in.begin(), in.end(), 0.0f);
        shifter.process(&inPtr, n, false);
        pad -= n;
        collect();
    }
    stream.feedStart = feedStart;
    stream.output.reserve(static_cast<std::size_t>(feedEnd - feedStart + 8192));
    DraftMarks& marks = r.marks;
    long nextProgress = progressFrom;
    for (long from = feedStart; from <= feedEnd; from += times.blockLength) {
        const long count = std::min(times.blockLength, feedEnd - from + 1);
        for (long k = 0; k < count; ++k) {
            const long i = from + k;
            // The audio fades in over the first warm-up samples: a sudden start would spread a
            // click over the shifter's whole window, into the first join.
            const double fade = std::min(1.0, static_cast<double>(i - feedStart) / static_cast<double>(times.warmUp / 2));
            in[static_cast<std::size_t>(k)] =
                source.contains(i) ? static_cast<float>(fade * static_cast<double>(source[i]) / 32768.0) : 0.0f;
        }
        shifter.setPitchScale(ratioAt(from + times.lookAhead));
        stream.blockDelay.push_back(static_cast<double>(shifter.getStartDelay()));
        shifter.process(&inPtr, static_cast<std::size_t>(count), from + count > feedEnd);
        collect();
        // Progress along the drawn line, every 30th sample as the tape draws it.
        for (; nextProgress <= std::min(progressTo, from + count - 1); ++nextProgress) {
            if (nextProgress % 30 != 0 && nextProgress != progressFrom) continue;
            if (observer.progress(nextProgress, marks)) return false;
            if (nextProgress % 30 != 0) continue;
            const double ratio = ratioAt(nextProgress);
            marks.pixels.push_back({static_cast<int>(roundHalfEven(26.0 + 772.0 * static_cast<double>(nextProgress) /
                                                                    static_cast<double>(s.lengthSamples))),
                                    screenRow(s.firstY, ratio, s.pixelsPerOctave), 15, 0, 1});
        }
    }
    collect();
    smoothDelays(stream.blockDelay, std::max(1L, times.delaySmoothing / times.blockLength));
    return true;
}

}  // namespace

VoiceRenderTimes voiceRenderTimes(long sampleRate) {
    VoiceRenderTimes t;
    t.lookAhead = samplesOf(sampleRate, 0.017);
    t.delaySmoothing = samplesOf(sampleRate, 0.250);
    t.crossfade = samplesOf(sampleRate, 0.020);
    t.leadIn = samplesOf(sampleRate, 0.120);
    t.warmUp = samplesOf(sampleRate, 0.100);
    t.endSearchFrom = samplesOf(sampleRate, 0.020);
    t.endSearchTo = samplesOf(sampleRate, 0.500);
    return t;
}

VoicePoint voicePointAt(long i, IndexedSpan<const float> curve, const DraftRenderSettings& s) {
    double q = curve.contains(i) ? static_cast<double>(curve[i]) : 1.0;
    if (!isRatio(q) || !std::isfinite(q)) q = 1.0;
    VoicePoint p;
    switch (s.tool) {
        case EditTool::Vibrato: {
            const double step = vibratoStep(i, static_cast<float>(q), s.vibratoStrength, s.randomPhase,
                                            vibratoPhaseStep(s.vibratoRate, s.sampleRate));
            p.ratio = isRatio(step) ? step : 1.0;
            p.gain = p.ratio * p.ratio;
            break;
        }
        case EditTool::Detune:
            p.ratio = q;
            p.gain = detuneGain(q);
            break;
        default: p.ratio = q; break;
    }
    // The shifter takes scales within a few octaves; the capture never draws more.
    p.ratio = std::clamp(p.ratio, 0.125, 8.0);
    return p;
}

CrossfadeGains levelKeepingCrossfade(double w, double ea, double eb, double cab) {
    w = std::clamp(w, 0.0, 1.0);
    const double a = 1.0 - w, b = w;
    const double wanted = a * std::sqrt(std::max(ea, 0.0)) + b * std::sqrt(std::max(eb, 0.0));
    const double mixed = a * a * ea + b * b * eb + 2.0 * a * b * cab;
    double g = 1.0;
    if (mixed > 1e-12 && wanted > 0.0) g = std::clamp(wanted / std::sqrt(mixed), 0.5, 2.0);
    return {a * g, b * g};
}

DraftRenderResult renderVoicePass(IndexedSpan<float> curve, IndexedSpan<const std::int16_t> source,
                                  IndexedSpan<std::int16_t> draft, long startIndex, long endIndex,
                                  const DraftRenderSettings& settings, DraftRenderObserver& observer) {
    DraftRenderResult r;
    r.passes = 1;
    const long len = settings.lengthSamples;
    if (len < 1) {
        r.outcome = DraftOutcome::Refused;
        return r;
    }
    if (startIndex < 2) startIndex = 4;
    const long lastWritable = roundHalfEven(0.99 * static_cast<double>(len));
    if (endIndex > lastWritable) endIndex = lastWritable;
    r.startIndex = startIndex;
    r.endIndex = endIndex;
    for (long n = std::max(0L, draft.first()); n <= std::min(len, draft.last()); ++n)
        draft[n] = source.contains(n) ? source[n] : 0;
    if (endIndex < startIndex) return r;

    const IndexedSpan<const float> curveView(curve);
    std::vector<VoicePoint> points;
    points.reserve(static_cast<std::size_t>(endIndex - startIndex + 1));
    long firstChange = -1, lastChange = -1;
    for (long i = startIndex; i <= endIndex; ++i) {
        points.push_back(voicePointAt(i, curveView, settings));
        const VoicePoint& p = points.back();
        if (std::fabs(p.ratio - 1.0) > 1e-6 || std::fabs(p.gain - 1.0) > 1e-6) {
            if (firstChange < 0) firstChange = i;
            lastChange = i;
        }
    }
    if (firstChange < 0) {  // nothing to change: the draft is the unedited window
        observer.passFinished(1, r.marks);
        return r;
    }
    const auto pointAt = [&](long i) {
        return i < startIndex || i > endIndex ? VoicePoint{} : points[static_cast<std::size_t>(i - startIndex)];
    };

    // The first join: from the unedited audio into the shifter's output, ending well before the
    // pitch starts to change (the shifter's output changes some 50 to 90 ms early).
    const VoiceRenderTimes times = voiceRenderTimes(settings.sampleRate);
    const long x = times.crossfade;
    const long joinInFrom = std::clamp(firstChange - times.leadIn - x, 0L, std::max(0L, firstChange - 1));
    const long joinInTo = std::min(joinInFrom + x, firstChange);
    const long feedStart = std::max(source.first(), joinInFrom - times.warmUp);

    // The last join is looked for behind the line, where the shifter plays the original pitch
    // again; it has to end inside the part of the window a draft may change.
    long searchFrom = lastChange + times.endSearchFrom;
    long searchTo = std::min(lastChange + times.endSearchTo, lastWritable - x);
    if (searchTo < searchFrom) searchFrom = searchTo = std::max(joinInTo, lastWritable - x);
    const long feedEnd = searchTo + x + 4 * times.leadIn;

    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(feedEnd - feedStart + 1));
    for (long i = feedStart; i <= feedEnd; ++i) ratios.push_back(pointAt(i).ratio);
    ShiftedStream stream;
    if (!runShifter(source, ratios, feedStart, feedStart, feedEnd, startIndex, endIndex, settings, times, observer, r,
                    stream)) {
        r.outcome = DraftOutcome::Abandoned;
        return r;
    }

    const auto shifted = [&](long i) { return stream.at(i, times.blockLength) * 32768.0 * pointAt(i).gain; };
    const auto unedited = [&](long i) { return source.contains(i) ? static_cast<double>(source[i]) : 0.0; };

    // Where the shifted audio is closest to the unedited audio over a join's length: a quiet
    // place or one where both run in phase again.
    long joinOutFrom = searchFrom;
    double best = std::numeric_limits<double>::infinity();
    const long step = std::max(1L, x / 16);
    for (long c = searchFrom; c <= searchTo; c += step) {
        double cost = 0.0;
        for (long i = c; i < c + x && cost < best; i += 2) {
            const double d = shifted(i) - unedited(i);
            cost += d * d;
        }
        if (cost < best) {
            best = cost;
            joinOutFrom = c;
        }
    }
    const long joinOutTo = joinOutFrom + x;

    const auto crossfade = [&](long from, long to, bool intoShifted) {
        double ea = 0.0, eb = 0.0, cab = 0.0;
        for (long i = from; i < to; ++i) {
            const double a = intoShifted ? unedited(i) : shifted(i);
            const double b = intoShifted ? shifted(i) : unedited(i);
            ea += a * a;
            eb += b * b;
            cab += a * b;
        }
        const double n = static_cast<double>(std::max(1L, to - from));
        for (long i = from; i < to; ++i) {
            const double w = (static_cast<double>(i - from) + 0.5) / n;
            const CrossfadeGains g = levelKeepingCrossfade(w, ea / n, eb / n, cab / n);
            const double a = intoShifted ? unedited(i) : shifted(i);
            const double b = intoShifted ? shifted(i) : unedited(i);
            if (draft.contains(i) && i >= 0 && i <= len)
                draft[i] = static_cast<std::int16_t>(std::clamp(roundHalfEven(g.a * a + g.b * b), -32768L, 32767L));
        }
    };
    crossfade(joinInFrom, joinInTo, true);
    for (long i = joinInTo; i < joinOutFrom; ++i)
        if (draft.contains(i) && i >= 0 && i <= len)
            draft[i] = static_cast<std::int16_t>(std::clamp(roundHalfEven(shifted(i)), -32768L, 32767L));
    crossfade(joinOutFrom, joinOutTo, false);

    r.startIndex = std::min(startIndex, joinInFrom);
    r.endIndex = std::max(endIndex, std::min(joinOutTo, lastWritable));
    observer.passFinished(1, r.marks);
    return r;
}

}  // namespace melo
