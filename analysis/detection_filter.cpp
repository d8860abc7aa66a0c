#include "analysis/detection_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

#include "state/app_state.h"
#include "platform/rounding.h"

// The rounding trick of the fast core needs each operation rounded to its own format, not to a
// wider register format.
static_assert(FLT_EVAL_METHOD == 0, "float and double expressions must be evaluated in their own precision");

namespace melo {

// --- Kernel design ----------------------------------------------------------------------------

namespace {

struct KernelShape {
    double scale;
    std::int32_t voiceRange;
};

// The factor in front of each kernel, and the voice range that suits it.
constexpr KernelShape kShapes[kDetectionFilterCount] = {
    {0.007, 1},  // BASS
    {0.007, 1},  // MANN
    {0.007, 0},  // UMIT
    {0.009, 1},  // HMIT
    {0.012, 1},  // FRAU
    {0.015, 0},  // HOCH
};

}  // namespace

std::int32_t defaultVoiceRange(int filter) {
    return kShapes[std::clamp(filter, 0, kDetectionFilterCount - 1)].voiceRange;
}

void designKernelCoefficients(int filter, std::int32_t sampleRate, int halfLength, float* coefficients) {
    filter = std::clamp(filter, 0, kDetectionFilterCount - 1);
    const double n = halfLength;
    const double rate = sampleRate;
    const float g = static_cast<float>(96000.0 / rate);  // keeps the gain alike at every rate
    const double pi = 3.1415927;
    for (int k = 0; k <= halfLength; ++k) {
        const double window = std::cos(k * pi / (2 * n));
        const double w = window * window;
        // A cosine of frequency 44100 / (2 pi D) Hz, whatever the rate.
        const auto cw = [&](double d) { return std::cos(k / (d * rate / 44100.0)); };
        double sum = 0.0;
        switch (filter) {
            case 0: sum = cw(130); break;
            case 1: sum = 0.6 * cw(85) + 0.4 * cw(32); break;
            case 2: sum = 0.25 * cw(17) + 0.7 * cw(43) - 0.35 * cw(72); break;
            case 3: sum = 0.25 * cw(14) + 0.7 * cw(29) - 0.085 * cw(52); break;
            case 4: sum = 0.35 * cw(11) + 0.5 * cw(19) + 0.15 * cw(30) - 0.008 * cw(52); break;
            default: sum = 0.3 * cw(9) + 0.4 * cw(14) + 0.15 * cw(21); break;
        }
        const auto c = static_cast<float>(kShapes[filter].scale * g * w * sum);
        coefficients[halfLength + k] = c;
        coefficients[halfLength - k] = c;
    }
}

void designDetectionKernel(AppState& app) {
    DetectionKernel& kernel = app.detectionKernel;
    const int filter = static_cast<int>(app.settings.detectionFilter);
    const auto taps = static_cast<std::size_t>(2 * kernel.halfLength + 1);
    if (kernel.coefficients.size() < taps) kernel.coefficients.resize(taps, 0.0f);
    designKernelCoefficients(filter, app.workTrack.sampleRate, kernel.halfLength, kernel.coefficients.data());
    app.settings.voiceRange = defaultVoiceRange(filter);
}

// --- The defining loop ----------------------------------------------------------------------------

namespace {

std::int16_t clipFiltered(std::int64_t acc) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(acc, -kFilteredLimit, kFilteredLimit));
}

}  // namespace

std::int16_t filterSampleReference(const std::int16_t* centre, const float* coefficients, int halfLength) {
    std::int32_t acc = 0;
    for (int k = 0; k <= 2 * halfLength; ++k) {
        const long double sum = static_cast<long double>(acc) +
                                static_cast<long double>(centre[k - halfLength]) * static_cast<long double>(coefficients[k]);
        acc = static_cast<std::int32_t>(std::lrintl(sum));  // the default mode rounds halves to even
    }
    return clipFiltered(acc);
}

// --- The fast core ----------------------------------------------------------------------------------
//
// Why it gives the defining loop's result, sample for sample:
//
// 1. The accumulator is held with a bias: A = B + acc, where B = 1.5 * 2^52 for double (the
//    doubles in [2^52, 2^53) are exactly the integers) or B = 1.5 * 2^23 for float32 (the
//    floats in [2^23, 2^24)). As long as |acc + s * c| < 2^51 (double) or 2^22 (float), the
//    exact value B + acc + s * c lies in that range, and rounding it to the format once gives
//    the nearest integer, halves to the even one (the default rounding mode). B is even, so
//    B + x is even exactly when x is: the rounded value is B + nearest(acc + s * c), which is
//    the defining step, halves included, whatever the parity of acc.
// 2. So each tap must cost exactly one rounding of the exact acc + s * c:
//    - in double, s * c itself is exact (an int16 times a float32 has at most 16 + 24
//      significant bits), so A + s * c rounds once, fused multiply-add or not;
//    - in float32 the product is not exact, so the float variant uses fmaf, which rounds
//      s * c + A once by definition; it is only chosen where the hardware has a fused
//      multiply-add and the kernel keeps the accumulator below 2^22 (checked per kernel:
//      32768 * sum |c| plus half a unit per tap; every designed kernel stays below 80000).
// 3. A tap with |c| < 2^-16 has |s * c| < 32768 * 2^-16 = 1/2, so nearest(acc + s * c) = acc:
//    taps before the first and after the last larger one are left out, and zero taps pad the
//    rest to whole groups (a zero tap changes nothing either).
// 4. Every output keeps its own accumulator and meets its taps in the defining order; the
//    vector lanes only run several outputs side by side.
// 5. The long double reference agrees with exact arithmetic too: for |c| >= 2^-16 and the
//    accumulator sizes filtering reaches (|acc| < 2^20), acc + s * c fits the 64-bit mantissa of
//    long double exactly, and the smaller taps stay strictly inside (acc - 1/2, acc + 1/2).
//
// Layout for the vector units: a chunk of outputs is cut into W equal runs, one per vector
// lane, and its source samples are converted once and interleaved, so that the W samples a tap
// needs for the W lanes form one vector ("row"). R neighbouring outputs per lane are accumulated
// at once: R independent chains of multiply-adds per tap. Output row y + r meets source row
// y + r + t at tap t, so from one tap to the next the R rows needed shift by one: they are kept
// in R vectors used in rotation, and each tap loads one new row. The code is written with the
// compiler's generic vector types, so one source serves SSE2, AVX2 and AVX-512.

#if defined(__FAST_MATH__)
#error "the filter core relies on exact IEEE rounding; build without -ffast-math"
#endif

namespace {

constexpr double kSmallestActive = 1.0 / 65536.0;  // 2^-16
constexpr long kChunkOutputs = 4096;

template <typename T>
constexpr T kBias = T(0);
template <>
constexpr double kBias<double> = 6755399441055744.0;  // 1.5 * 2^52
template <>
constexpr float kBias<float> = 12582912.0f;  // 1.5 * 2^23

template <typename T, int W>
struct VectorOf {
    typedef T type __attribute__((vector_size(W * sizeof(T))));
};

// acc = acc + x * c, each lane with a single rounding of the exact value.
template <typename T, typename Vec, int W>
[[gnu::always_inline]] inline void multiplyAdd(Vec& acc, const Vec& x, T c) {
    if constexpr (std::is_same_v<T, float>) {
        for (int w = 0; w < W; ++w) acc[w] = __builtin_fmaf(x[w], c, acc[w]);
    } else {
        acc = x * c + acc;  // the product is exact
    }
}

template <typename T>
struct ChunkScratch {
    std::vector<T> source;        // [row][lane]
    std::vector<T> coefficients;  // the kernel's, padded to whole groups of R
};

template <typename T, int W, int R>
[[gnu::always_inline]] inline void filterChunkBody(const std::int16_t* centre, std::int16_t* out, long count,
                                                   const PreparedKernel& kernel, ChunkScratch<T>& scratch) {
    using Vec = typename VectorOf<T, W>::type;
    const long n = kernel.halfLength;
    scratch.coefficients.assign(kernel.coefficients.begin(), kernel.coefficients.end());
    scratch.coefficients.resize((scratch.coefficients.size() + R - 1) / R * R, T(0));
    const T* coefficients = scratch.coefficients.data();
    const long taps = static_cast<long>(scratch.coefficients.size());

    const long run = ((count + W - 1) / W + R - 1) / R * R;  // outputs per lane, whole groups of R
    const long rows = run + taps + R;                        // source rows, from the first tap on
    scratch.source.resize(static_cast<std::size_t>(rows * W));
    T* source = scratch.source.data();
    const long readableEnd = count - 1 + n;
    for (int lane = 0; lane < W; ++lane) {
        const long first = lane * run - n + kernel.firstTap;  // the source index of row 0 in this lane
        for (long x = 0; x < rows; ++x) {
            const long i = first + x;
            source[x * W + lane] = i <= readableEnd ? T(centre[i]) : T(0);  // past it: only unused outputs read
        }
    }

    for (long y = 0; y < run; y += R) {
        const T* base = source + y * W;
        Vec acc[R];
        Vec window[R];  // slot s: source row y + t + ((s - t) mod R) before tap t
        for (int r = 0; r < R; ++r) {
            acc[r] = Vec{} + kBias<T>;
            __builtin_memcpy(&window[r], base + r * W, sizeof(Vec));
        }
        for (long t = 0; t < taps; t += R) {
#pragma GCC unroll 16
            for (int m = 0; m < R; ++m) {
                const T c = coefficients[t + m];
#pragma GCC unroll 16
                for (int r = 0; r < R; ++r) multiplyAdd<T, Vec, W>(acc[r], window[(r + m) % R], c);
                // Slot m held row y + t + m, which only output row y needed; the next tap's
                // last output row needs row y + t + m + R.
                __builtin_memcpy(&window[m], base + (t + m + R) * W, sizeof(Vec));
            }
        }
        T sums[R][W];
        __builtin_memcpy(sums, acc, sizeof sums);
        for (int w = 0; w < W; ++w) {
            for (int r = 0; r < R; ++r) {
                const long i = w * run + y + r;
                if (i < count) out[i] = clipFiltered(static_cast<std::int64_t>(sums[r][w] - kBias<T>));
            }
        }
    }
}

// One build of the core: filters `count` outputs in chunks.
template <typename T, int W, int R>
[[gnu::always_inline]] inline void filterAll(const std::int16_t* centre, std::int16_t* out, long count,
                                             const PreparedKernel& kernel) {
    ChunkScratch<T> scratch;
    for (long first = 0; first < count; first += kChunkOutputs)
        filterChunkBody<T, W, R>(centre + first, out + first, std::min(kChunkOutputs, count - first), kernel, scratch);
}

using FilterFn = void (*)(const std::int16_t*, std::int16_t*, long, const PreparedKernel&);

void filterPortable(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel) {
    filterAll<double, 2, 6>(centre, out, count, kernel);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx2,fma")]] void filterAvx2(const std::int16_t* centre, std::int16_t* out, long count,
                                            const PreparedKernel& kernel) {
    if (kernel.fitsFloat) filterAll<float, 8, 8>(centre, out, count, kernel);
    else filterAll<double, 4, 8>(centre, out, count, kernel);
}

[[gnu::target("avx512f")]] void filterAvx512(const std::int16_t* centre, std::int16_t* out, long count,
                                             const PreparedKernel& kernel) {
    if (kernel.fitsFloat) filterAll<float, 16, 12>(centre, out, count, kernel);
    else filterAll<double, 8, 12>(centre, out, count, kernel);
}

bool cpuHas(FilterCore core) {
    __builtin_cpu_init();
    switch (core) {
        case FilterCore::Avx512: return __builtin_cpu_supports("avx512f");
        case FilterCore::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case FilterCore::Portable: return true;
    }
    return false;
}

FilterFn filterFunction(FilterCore core) {
    switch (core) {
        case FilterCore::Avx512: return filterAvx512;
        case FilterCore::Avx2: return filterAvx2;
        case FilterCore::Portable: break;
    }
    return filterPortable;
}
#else
bool cpuHas(FilterCore core) { return core == FilterCore::Portable; }
FilterFn filterFunction(FilterCore) { return filterPortable; }
#endif

FilterCore chooseFilterCore() {
    for (FilterCore core : {FilterCore::Avx512, FilterCore::Avx2})
        if (cpuHas(core)) return core;
    return FilterCore::Portable;
}

const FilterCore bestCore = chooseFilterCore();

}  // namespace

PreparedKernel::PreparedKernel(const float* taps, int n) : halfLength(n) {
    // Only the span from the first to the last tap that can change the accumulator is kept;
    // smaller taps inside it are harmless.
    int first = 0, last = -1;
    for (int k = 0; k <= 2 * n; ++k) {
        if (!(std::fabs(static_cast<double>(taps[k])) >= kSmallestActive)) continue;
        if (last < 0) first = k;
        last = k;
    }
    firstTap = first;
    double magnitudes = 0.0;
    for (int k = first; k <= last; ++k) {
        coefficients.push_back(taps[k]);
        magnitudes += std::fabs(static_cast<double>(taps[k]));
    }
    // No partial sum can exceed 32768 * sum |c| plus half a unit of rounding per tap.
    const double largestAccumulator = 32768.0 * magnitudes + 0.5 * static_cast<double>(coefficients.size()) + 1.0;
    fitsFloat = largestAccumulator < 4194304.0;  // 2^22
}

bool filterCoreAvailable(FilterCore core) { return cpuHas(core); }

FilterCore bestFilterCore() { return bestCore; }

void filterSamples(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel,
                   FilterCore core) {
    filterFunction(filterCoreAvailable(core) ? core : FilterCore::Portable)(centre, out, count, kernel);
}

void filterSamples(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel) {
    filterSamples(centre, out, count, kernel, bestCore);
}

}  // namespace melo
