// What a voice-keeping render must keep, measured on rendered samples: a sung vowel to render
// (glottal pulses through formant filters, with light vibrato and separate notes), the
// formants F1 and F2 of a stretch (peaks of its LPC envelope), the note onsets, and the
// energy above 6 kHz and the level at a join.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/engine/pitch_probe.h"

namespace melo::probe {

// A sung "a": glottal pulses at `hz` (a rising cosine opening, a faster closing, then closed)
// with a 5 Hz vibrato of `vibratoCents`, through resonators at 700, 1220 and 2600 Hz. Notes of
// `noteSeconds` with `gapSeconds` of silence between them (soft 10 ms edges); peak about `peak`.
inline std::vector<double> sungVowel(double rate, double seconds, double hz, double vibratoCents, double noteSeconds,
                                     double gapSeconds, double peak) {
    const long n = static_cast<long>(seconds * rate);
    std::vector<double> source(static_cast<std::size_t>(n));
    double phase = 0;
    for (long k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / rate;
        phase += hz * std::pow(2.0, vibratoCents / 1200.0 * std::sin(2 * kPi * 5.0 * t)) / rate;
        const double p = phase - std::floor(phase);
        double g = 0;
        if (p < 0.4) g = 0.5 * (1 - std::cos(kPi * p / 0.4));
        else if (p < 0.56) g = std::cos(kPi / 2 * (p - 0.4) / 0.16);
        source[static_cast<std::size_t>(k)] = g;
    }
    // Glottal flow to radiated pressure: the difference, then the three resonators.
    std::vector<double> y(source.size(), 0.0);
    for (std::size_t k = 1; k < y.size(); ++k) y[k] = source[k] - source[k - 1];
    for (const auto& [f, bw] : {std::pair{700.0, 80.0}, {1220.0, 90.0}, {2600.0, 120.0}}) {
        const double r = std::exp(-kPi * bw / rate), c = 2 * r * std::cos(2 * kPi * f / rate), d = -r * r;
        double y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = (1 - c - d) * v + c * y1 + d * y2;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    double top = 0;
    for (double v : y) top = std::max(top, std::fabs(v));
    const double period = noteSeconds + gapSeconds, edge = 0.01;
    for (long k = 0; k < n; ++k) {
        const double at = std::fmod(static_cast<double>(k) / rate, period);
        double e = at < noteSeconds ? 1.0 : 0.0;
        if (at < edge) e = at / edge;
        else if (at < noteSeconds && at > noteSeconds - edge) e = (noteSeconds - at) / edge;
        y[static_cast<std::size_t>(k)] *= e * peak / top;
    }
    return y;
}

// F1 and F2 in Hz of the frame at `first`: the first two peaks above 250 Hz of the envelope of
// a 12-pole LPC (autocorrelation method) of the frame taken down to about 11 kHz.
struct Formants {
    double f1 = 0, f2 = 0;
};
inline Formants measureFormants(const std::function<double(long)>& sample, long first, double rate) {
    const long factor = std::max(1L, std::lround(rate / 11025.0));
    const double low = rate / static_cast<double>(factor);
    const long frame = std::lround(0.04 * low);
    // A windowed-sinc low pass at 0.45 of the new rate before taking every factor-th sample.
    const long taps = 16 * factor;
    std::vector<double> x(static_cast<std::size_t>(frame));
    for (long j = 0; j < frame; ++j) {
        double v = 0, wsum = 0;
        for (long m = -taps; m <= taps; ++m) {
            const double u = static_cast<double>(m) / static_cast<double>(factor) * 0.9;
            const double sinc = m == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
            const double w = 0.5 + 0.5 * std::cos(kPi * static_cast<double>(m) / static_cast<double>(taps + 1));
            v += sample(first + j * factor + m) * sinc * w;
            wsum += sinc * w;
        }
        x[static_cast<std::size_t>(j)] = v / wsum;
    }
    for (long j = frame - 1; j > 0; --j) x[static_cast<std::size_t>(j)] -= 0.9 * x[static_cast<std::size_t>(j - 1)];
    for (long j = 0; j < frame; ++j)
        x[static_cast<std::size_t>(j)] *= 0.54 - 0.46 * std::cos(2 * kPi * static_cast<double>(j) / static_cast<double>(frame - 1));
    constexpr int order = 12;
    double r[order + 1];
    for (int lag = 0; lag <= order; ++lag) {
        r[lag] = 0;
        for (long j = lag; j < frame; ++j) r[lag] += x[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j - lag)];
    }
    r[0] *= 1.0001;
    double a[order + 1] = {1.0}, e = r[0];
    for (int i = 1; i <= order && e > 0; ++i) {
        double k = -r[i];
        for (int j = 1; j < i; ++j) k -= a[j] * r[i - j];
        k /= e;
        double b[order + 1];
        for (int j = 0; j <= order; ++j) b[j] = a[j];
        for (int j = 1; j < i; ++j) a[j] = b[j] + k * b[i - j];
        a[i] = k;
        e *= 1 - k * k;
    }
    const auto envelope = [&](double hz) {
        double re = 0, im = 0;
        for (int j = 0; j <= order; ++j) {
            re += a[j] * std::cos(2 * kPi * hz * j / low);
            im -= a[j] * std::sin(2 * kPi * hz * j / low);
        }
        return 1.0 / (re * re + im * im);
    };
    Formants f;
    double previous = envelope(240), here = envelope(245);
    for (double hz = 250; hz < 4500; hz += 5) {
        const double next = envelope(hz);
        if (here > previous && here >= next) {
            if (f.f1 == 0) f.f1 = hz - 5;
            else {
                f.f2 = hz - 5;
                break;
            }
        }
        previous = here;
        here = next;
    }
    return f;
}

// The gain at `hz` of one resonator of sungVowel (centre `centre`, bandwidth `bw`).
inline double resonatorGain(double hz, double centre, double bw, double rate) {
    const double r = std::exp(-kPi * bw / rate), c = 2 * r * std::cos(2 * kPi * centre / rate), d = -r * r;
    const double w = 2 * kPi * hz / rate;
    const double re = 1 - c * std::cos(w) - d * std::cos(2 * w), im = c * std::sin(w) + d * std::sin(2 * w);
    return (1 - c - d) / std::sqrt(re * re + im * im);
}

// Level (dB) of the harmonic at `hz` in the 40 ms frame at `first` (a Hann-windowed DFT).
inline double harmonicDb(const std::function<double(long)>& sample, long first, double hz, double rate) {
    const long frame = std::lround(0.04 * rate);
    double re = 0, im = 0;
    for (long j = 0; j < frame; ++j) {
        const double v = sample(first + j) * (0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(j) / static_cast<double>(frame - 1)));
        re += v * std::cos(2 * kPi * hz * static_cast<double>(j) / rate);
        im += v * std::sin(2 * kPi * hz * static_cast<double>(j) / rate);
    }
    return 10 * std::log10(re * re + im * im + 1e-6);
}

// How far (cents) F1 and F2 of a rendered sung vowel lie from those of sungVowel (700 and
// 1220 Hz) in the frame at `first`: its harmonics up to 4 kHz are fitted with the vowel's own
// source spectrum (taken from `sameVowel`, sungVowel sung at the rendered pitch, whose harmonics
// lie at the same frequencies) through resonators whose F1 and F2 are moved by -1000 .. +1000
// cents, keeping their order. An LPC measure would be pulled towards single harmonics at these pitches; the fit
// uses every harmonic and knows the resonators' shape.
inline Formants fittedVowelFormantShift(const std::function<double(long)>& rendered,
                                        const std::function<double(long)>& sameVowel, long first, double rate) {
    const long frame = std::lround(0.04 * rate);
    const double hz = measurePitchHz(sameVowel, first, frame, rate, 70, 800);
    std::vector<double> out, source, at;
    for (double f = hz; f < 4000; f += hz) {
        out.push_back(harmonicDb(rendered, first, f, rate));
        source.push_back(harmonicDb(sameVowel, first, f, rate) -
                         20 * std::log10(resonatorGain(f, 700, 80, rate) * resonatorGain(f, 1220, 90, rate) *
                                         resonatorGain(f, 2600, 120, rate)));
        at.push_back(f);
    }
    const std::size_t n = at.size();
    const auto gains = [&](double centre, double bw) {
        std::vector<std::vector<double>> g;
        for (double c = -1000; c <= 1000; c += 5) {
            std::vector<double> row(n);
            for (std::size_t h = 0; h < n; ++h) row[h] = 20 * std::log10(resonatorGain(at[h], centre * std::pow(2.0, c / 1200), bw, rate));
            g.push_back(row);
        }
        return g;
    };
    const auto g1 = gains(700, 80), g2 = gains(1220, 90);
    std::vector<double> rest(n);
    for (std::size_t h = 0; h < n; ++h) rest[h] = out[h] - source[h] - 20 * std::log10(resonatorGain(at[h], 2600, 120, rate));
    double best = 1e300;
    Formants f;
    for (std::size_t a = 0; a < g1.size(); ++a) {
        for (std::size_t b = 0; b < g2.size(); ++b) {
            // The two resonators keep their order (F1 at least a fifth below F2): otherwise
            // a fit may swap them.
            if (700 * std::pow(2.0, (static_cast<double>(a) - static_cast<double>(b)) * 5.0 / 1200) > 1220 / 1.5) continue;
            double mean = 0;
            for (std::size_t h = 0; h < n; ++h) mean += rest[h] - g1[a][h] - g2[b][h];
            mean /= static_cast<double>(n);
            double cost = 0;
            for (std::size_t h = 0; h < n && cost < best; ++h) {
                const double d = rest[h] - g1[a][h] - g2[b][h] - mean;
                cost += d * d;
            }
            if (cost < best) {
                best = cost;
                f.f1 = -1000 + 5.0 * static_cast<double>(a);
                f.f2 = -1000 + 5.0 * static_cast<double>(b);
            }
        }
    }
    return f;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// RMS level over [first, last).
inline double rms(const std::function<double(long)>& sample, long first, long last) {
    double sum = 0;
    for (long k = first; k < last; ++k) sum += sample(k) * sample(k);
    return std::sqrt(sum / static_cast<double>(std::max(1L, last - first)));
}

// Where notes begin in [first, last): the RMS over 2 ms steps rises through 30 % of the loudest
// step after at least 30 ms below 10 % of it; each onset placed at that crossing (s).
inline std::vector<double> noteOnsets(const std::function<double(long)>& sample, long first, long last, double rate) {
    const long step = std::lround(0.002 * rate);
    std::vector<double> level;
    for (long k = first; k + step <= last; k += step) level.push_back(rms(sample, k, k + step));
    double top = 0;
    for (double v : level) top = std::max(top, v);
    std::vector<double> onsets;
    long quiet = 0;
    const long quietNeeded = 15;
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (level[i] < 0.1 * top) {
            ++quiet;
            continue;
        }
        if (quiet >= quietNeeded && level[i] >= 0.3 * top)
            onsets.push_back((static_cast<double>(first) + static_cast<double>(i * static_cast<std::size_t>(step))) / rate);
        if (level[i] >= 0.3 * top) quiet = 0;
    }
    return onsets;
}

// How much later (s) the attack of a note at `onset` (s) comes in `later` than in `earlier`:
// the lag (within +-50 ms, 0.5 ms steps) at which the RMS levels over 15 ms (more than a period
// of a low voice, so that the periods do not count) of the two signals
// from 40 ms before to 80 ms after the onset match best (normalised correlation). Unlike a
// threshold crossing it weighs the whole rise, which a shifter smears a little both ways.
inline double attackLagSeconds(const std::function<double(long)>& earlier, const std::function<double(long)>& later,
                               double onset, double rate) {
    const long step = std::lround(0.0005 * rate), width = std::lround(0.015 * rate);
    const long from = std::lround((onset - 0.04) * rate), to = std::lround((onset + 0.08) * rate);
    std::vector<double> a;
    for (long k = from; k < to; k += step) a.push_back(rms(earlier, k - width / 2, k + width / 2));
    double best = -2, bestLag = 0;
    for (long lag = -100; lag <= 100; ++lag) {
        std::vector<double> b;
        for (long k = from; k < to; k += step) b.push_back(rms(later, k + lag * step - width / 2, k + lag * step + width / 2));
        double ma = 0, mb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
        ma /= static_cast<double>(a.size());
        mb /= static_cast<double>(b.size());
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            ab += (a[i] - ma) * (b[i] - mb);
            aa += (a[i] - ma) * (a[i] - ma);
            bb += (b[i] - mb) * (b[i] - mb);
        }
        const double r = ab / std::sqrt(aa * bb + 1e-12);
        if (r > best) {
            best = r;
            bestLag = static_cast<double>(lag * step) / rate;
        }
    }
    return bestLag;
}

// Energy above 6 kHz of the 5 ms frame at `first` (a DFT of its Hann-windowed samples).
inline double highBandEnergy(const std::function<double(long)>& sample, long first, double rate) {
    const long frame = std::lround(0.005 * rate);
    std::vector<double> x(static_cast<std::size_t>(frame));
    for (long j = 0; j < frame; ++j)
        x[static_cast<std::size_t>(j)] =
            sample(first + j) * (0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(j) / static_cast<double>(frame - 1)));
    double energy = 0;
    for (long bin = static_cast<long>(std::ceil(6000.0 * static_cast<double>(frame) / rate)); bin <= frame / 2; ++bin) {
        double re = 0, im = 0;
        for (long j = 0; j < frame; ++j) {
            const double w = 2 * kPi * static_cast<double>(bin * j) / static_cast<double>(frame);
            re += x[static_cast<std::size_t>(j)] * std::cos(w);
            im += x[static_cast<std::size_t>(j)] * std::sin(w);
        }
        energy += re * re + im * im;
    }
    return energy;
}

// A join over [from, to) of `rendered`, compared with what lies around it (100 ms on each side):
// how far the energy above 6 kHz of the worst 5 ms frame inside the join rises over the median
// of the frames around it (dB), and the join's level relative to the level around it (dB), taken
// relative to the unedited audio at the same places so that the voice's own changes cancel.
struct JoinFigures {
    double highBandRiseDb = 0;
    double levelDb = 0;
    bool inPause = false;
};
inline JoinFigures measureJoin(const std::function<double(long)>& rendered, const std::function<double(long)>& unedited,
                               long from, long to, double rate) {
    const long around = std::lround(0.1 * rate), frame = std::lround(0.005 * rate);
    // Each frame's energy above 6 kHz against the unedited audio's in the same frame, so that a
    // consonant that lies at the join counts as what it is.
    // A floor 20 dB under the unedited audio's energy above 6 kHz around the join, so that the
    // shifted voice fading out in a pause does not count against digital silence.
    double uneditedEnergy = 0;
    long frames = 0;
    for (long k = from - around; k < to + around; k += frame / 2, ++frames) uneditedEnergy += highBandEnergy(unedited, k, rate);
    const double floorEnergy = 0.01 * uneditedEnergy / static_cast<double>(std::max(1L, frames)) + 1e-3 * rate;
    // A click stands out both from the rendered audio around the join and from what the
    // unedited audio has at the same place: the rise is the smaller of the two.
    std::vector<double> outside, outsideRelative;
    double inside = -1e9, insideRelative = -1e9;
    for (long k = from - around; k < to + around; k += frame / 2) {
        const double r = highBandEnergy(rendered, k, rate);
        const double e = 10 * std::log10(r + floorEnergy);
        const double relative = e - 10 * std::log10(highBandEnergy(unedited, k, rate) + floorEnergy);
        if (k + frame > from && k < to) {
            inside = std::max(inside, e);
            insideRelative = std::max(insideRelative, relative);
        } else {
            outside.push_back(e);
            outsideRelative.push_back(relative);
        }
    }
    JoinFigures j;
    j.highBandRiseDb = std::min(inside - median(outside), insideRelative - median(outsideRelative));
    // A floor of a tenth of the unedited level around the join, so that a join in a quiet place
    // (where the shifted voice may still fade out) counts as keeping the level.
    const double floorLevel = 0.1 * rms(unedited, from - around, to + around) + 1.0;
    const auto ratio = [&](long a, long b) { return (rms(rendered, a, b) + floorLevel) / (rms(unedited, a, b) + floorLevel); };
    const long half = std::lround(0.02 * rate);
    const double aroundRatio = 0.5 * (ratio(from - half - (to - from), from - half) + ratio(to + half, to + half + (to - from)));
    j.levelDb = 20 * std::log10(ratio(from, to) / aroundRatio);
    // A join in a pause of the voice: what is left of the shifted voice there fades out, so its
    // level is compared with the pause itself.
    j.inPause = rms(unedited, from, to) < 0.1 * rms(unedited, from - around, to + around);
    if (j.inPause) j.levelDb = 20 * std::log10(ratio(from, to));
    return j;
}

}  // namespace melo::probe
