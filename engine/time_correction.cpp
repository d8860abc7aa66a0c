// Jump search and quiet end-point search.
//
// The jump search is the hot path of a render with time correction: on material where nothing
// matches it runs after nearly every output sample over up to 1011 candidates and three stages.
// Which candidate wins does not depend on the order in which a candidate's comparisons are
// made, only on the order of the candidates, so each stage first tests its closest offset
// (k = 0, the tightest tolerance) for 16 candidates at once and makes the full comparison only
// for the candidates that pass it, still in candidate order (the next offset, k = 1, is tested
// side by side as well).
#include "engine/time_correction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rounding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace melo {

const JumpToleranceTables& jumpToleranceTables() {
    static const JumpToleranceTables tables = [] {
        JumpToleranceTables t;
        for (int k = 0; k <= 100; ++k) {
            t.strict[k] = static_cast<std::int16_t>(70 + 8 * k);
            t.wide[k] = static_cast<std::int16_t>(100 + 15 * k);
            t.tolerant[k] = static_cast<std::int16_t>(130 + 24 * k);
        }
        return t;
    }();
    return tables;
}

JumpMarkerStyle jumpMarkerStyle(JumpStage stage) {
    switch (stage) {
        case JumpStage::Strict: return {3, 145};
        case JumpStage::Wide: return {4, 135};
        case JumpStage::Tolerant: return {5, 120};
        case JumpStage::None: break;
    }
    return {};
}

namespace {

struct StageShape {
    int kFirst, kLast;  // offsets compared, kFirst <= 0 <= kLast
    const std::int16_t* tolerance;
};

StageShape stageShape(JumpStage stage) {
    const JumpToleranceTables& t = jumpToleranceTables();
    switch (stage) {
        case JumpStage::Strict: return {-10, 40, t.strict.data()};
        case JumpStage::Wide: return {-5, 83, t.wide.data()};
        default: return {-5, 65, t.tolerant.data()};
    }
}

constexpr int kMaxOffset = 83, kMinOffset = -10;

constexpr long kLanes = 16;

// Bit l set where lo <= x[l] <= hi, for x[0 .. 15].
inline unsigned closeMask(const std::int16_t* x, std::int16_t lo, std::int16_t hi) {
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(lo), high = _mm_set1_epi16(hi);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 8));
    const __m128i outA = _mm_or_si128(_mm_cmpgt_epi16(low, a), _mm_cmpgt_epi16(a, high));
    const __m128i outB = _mm_or_si128(_mm_cmpgt_epi16(low, b), _mm_cmpgt_epi16(b, high));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(outA, outB))) & 0xFFFFu;
#else
    unsigned mask = 0;
    for (long l = 0; l < kLanes; ++l) mask |= (x[l] >= lo && x[l] <= hi ? 1u : 0u) << l;
    return mask;
#endif
}

// The range lo .. hi of values within `tolerance` of `reference`, held to 16 bits.
inline void closeRange(int reference, int tolerance, std::int16_t& lo, std::int16_t& hi) {
    lo = static_cast<std::int16_t>(std::max(-32768, reference - tolerance));
    hi = static_cast<std::int16_t>(std::min(32767, reference + tolerance));
}

class StageScan {
public:
    StageScan(IndexedSpan<const std::int16_t> source, const int* reference, JumpStage stage)
        : x_(source), ref_(reference), shape_(stageShape(stage)) {
        closeRange(ref_[0], shape_.tolerance[0], lo0_, hi0_);
        closeRange(ref_[1], shape_.tolerance[1], lo1_, hi1_);
    }

    // Candidates j .. j + 15 that pass the offsets 0 and 1 (every stage compares both).
    unsigned prefilter(long j) const { return closeMask(x_.at(j), lo0_, hi0_) & closeMask(x_.at(j - 1), lo1_, hi1_); }

    // The first matching candidate of lo .. hi, in rising order (`rising`) or falling order.
    bool find(long lo, long hi, bool rising, long& found) const {
        // Candidates whose window would leave the array are not taken.
        lo = std::max(lo, x_.first() + shape_.kLast);
        hi = std::min(hi, x_.last() + shape_.kFirst);
        if (lo > hi) return false;
        if (rising) {
            long j = lo;
            for (; j + kLanes - 1 <= hi; j += kLanes) {
                for (unsigned m = prefilter(j); m != 0; m &= m - 1)
                    if (matches(j + __builtin_ctz(m))) return found = j + __builtin_ctz(m), true;
            }
            for (; j <= hi; ++j)
                if (matches(j)) return found = j, true;
        } else {
            long j = hi;
            for (; j - kLanes + 1 >= lo; j -= kLanes) {
                for (unsigned m = prefilter(j - kLanes + 1); m != 0; m &= ~(1u << (31 - __builtin_clz(m)))) {
                    const long c = j - kLanes + 1 + (31 - __builtin_clz(m));
                    if (matches(c)) return found = c, true;
                }
            }
            for (; j >= lo; --j)
                if (matches(j)) return found = j, true;
        }
        return false;
    }

private:
    bool matches(long j) const {
        for (int k = shape_.kFirst; k <= shape_.kLast; ++k) {
            const int diff = std::abs(ref_[k] - static_cast<int>(x_[j - k]));
            if (diff > shape_.tolerance[std::abs(k)]) return false;
        }
        return true;
    }

    IndexedSpan<const std::int16_t> x_;
    const int* ref_;  // ref_[k] = x[round(readPos - k)], k = -10 .. 83
    StageShape shape_;
    std::int16_t lo0_, hi0_, lo1_, hi1_;
};

}  // namespace

JumpSearchResult searchJump(IndexedSpan<const std::int16_t> source, long i, long D, double readPos,
                            long nextJumpIndex, const JumpSearchSettings& settings) {
    JumpSearchResult result;
    if (!(i > nextJumpIndex)) return result;
    if (!source.contains(D) || !source.contains(D + 1)) return result;
    if (!(std::abs(static_cast<int>(source[D]) - static_cast<int>(source[D + 1])) < settings.flatLimit)) return result;
    const bool backward = D > i + kJumpMinDrift;
    const bool forward = !backward && D + 1 < i - kJumpMinDrift;
    if (!backward && !forward) return result;

    int refStore[kMaxOffset - kMinOffset + 1];
    int* reference = refStore - kMinOffset;
    // round(readPos - k) for whole k: readPos - k keeps readPos's fraction exactly, so only a
    // fraction of one half depends on k (halves go to the even neighbour).
    const double below = std::floor(readPos), fraction = readPos - below;
    const long base = static_cast<long>(below);
    if (!source.contains(base - kMaxOffset) || !source.contains(base + 1 - kMinOffset)) return result;
    for (int k = kMinOffset; k <= kMaxOffset; ++k) {
        const long n = base - k;
        const long nearest = fraction < 0.5 ? n : fraction > 0.5 ? n + 1 : (n % 2 == 0 ? n : n + 1);
        reference[k] = source[nearest];
    }
    const double range = static_cast<double>(settings.range);
    const long lo = backward ? roundHalfEven(readPos - range) : roundHalfEven(readPos + kJumpMinLength);
    const long hi = backward ? roundHalfEven(readPos - kJumpMinLength) : roundHalfEven(readPos + range);

    const JumpStage stages[] = {JumpStage::Strict, JumpStage::Wide, JumpStage::Tolerant};
    for (JumpStage stage : stages) {
        if (stage == JumpStage::Tolerant && !settings.tol) break;
        long found = 0;
        if (StageScan(source, reference, stage).find(lo, hi, backward, found)) {
            result.stage = stage;
            result.target = found;
            result.forward = forward;
            return result;
        }
    }
    return result;
}

namespace {

constexpr long kQuietStep = 100;

// Whether the candidate window s .. s + L stays below the limits; stops at the first excess.
bool quietAt(IndexedSpan<const std::int16_t> x, long s, long L, long o, long levelLimit, long peakLimit) {
    long long sum = 0;
    for (long n = s; n <= s + L; ++n) {
        const long a = std::abs(static_cast<long>(x[n]));
        sum += a;
        const long peak = nearestRatio(a + std::abs(static_cast<long>(x[n + 5])) + std::abs(static_cast<long>(x[n + 12])) +
                                           std::abs(static_cast<long>(x[n + 18])),
                                       4);
        if (peak >= peakLimit) return false;
        // The level only grows with the sum, so a level already at the limit cannot recover.
        if (nearestRatio(static_cast<long>(sum), o) >= levelLimit) return false;
    }
    return true;
}

}  // namespace

QuietEndResult findQuietEnd(IndexedSpan<const std::int16_t> source, long timeOffset, long endIndex,
                            long lengthSamples, long sampleRate, long blendLength) {
    QuietEndResult result;
    const long o = std::labs(timeOffset);
    result.offset = o;
    result.window = static_cast<int>(roundHalfEven(0.015 * static_cast<double>(sampleRate)));
    if (!(2 < o && static_cast<double>(o) < 0.4 * static_cast<double>(sampleRate))) return result;
    const long w = result.window;
    const long L = blendLength + o + w;
    const long lastCandidate =
        roundHalfEven(static_cast<double>(lengthSamples - L) - static_cast<double>(sampleRate) / 10.0);
    const long limits[2][2] = {{1400, 2100}, {2200, 3100}};
    for (const auto& limit : limits) {
        for (long s = endIndex + kQuietStep; s <= lastCandidate; s += kQuietStep) {
            if (!source.contains(s) || !source.contains(s + L + 18)) break;
            if (quietAt(source, s, L, o, limit[0], limit[1])) {
                result.found = true;
                result.candidate = s;
                result.quietEnd = blendLength + s + w / 2;
                return result;
            }
        }
    }
    return result;
}

}  // namespace melo
