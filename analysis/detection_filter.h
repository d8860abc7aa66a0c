// The detection filter: six fixed FIR kernels that take the overtones off the voice so that its
// zero crossings show the fundamental, and the filter core that applies a kernel.
//
// One output sample is defined with a rounding after every tap:
//     acc = 0; for k = 0 .. 2N: acc = nearest(acc + s[j - N + k] * c[k]); clip to +-32760
// (nearest = to the nearest integer, halves to even). filterSampleReference evaluates exactly
// that, in long double. filterSamples is the fast core that the program uses; it gives the same
// result for every input (see detection_filter.cpp for why).
#pragma once

#include <cstdint>
#include <vector>

namespace melo {

struct AppState;

inline constexpr int kDetectionFilterCount = 6;  // BASS, MANN, UMIT, HMIT, FRAU, HOCH
inline constexpr std::int16_t kFilteredLimit = 32760;

// The default voice range that goes with a filter (0 .. 5).
std::int32_t defaultVoiceRange(int filter);

// Fills coefficients[0 .. 2 * halfLength] with the kernel of `filter` (0 .. 5) at `sampleRate`:
// each tap computed in double precision, stored as float32 at halfLength + k and copied to
// halfLength - k.
void designKernelCoefficients(int filter, std::int32_t sampleRate, int halfLength, float* coefficients);

// The kernel of settings.detectionFilter for the work track's rate into detectionKernel, and
// settings.voiceRange reset to that filter's default. detectionKernel.halfLength must already
// be set from the rate.
void designDetectionKernel(AppState& app);

// The defining loop for the output sample centred on *centre: reads centre[-N .. N].
// Slow; kept as the yardstick for the fast core. Coefficients are assumed modest
// (sum of magnitudes well below 65000), as every designed kernel is.
std::int16_t filterSampleReference(const std::int16_t* centre, const float* coefficients, int halfLength);

// A kernel laid out for the fast core. Built once per pass from the 2N + 1 coefficients.
struct PreparedKernel {
    PreparedKernel(const float* coefficients, int halfLength);

    int halfLength = 0;
    // The taps from the first to the last that can change the accumulator (|c| >= 2^-16):
    // coefficients[i] is tap firstTap + i.
    int firstTap = 0;
    std::vector<double> coefficients;
    // Whether no accumulator can reach 2^22, so that float32 fused multiply-adds are exact.
    bool fitsFloat = false;
};

// The builds of the fast core for the vector units of different processors; all give the
// same results.
enum class FilterCore { Portable, Avx2, Avx512 };
bool filterCoreAvailable(FilterCore core);
FilterCore bestFilterCore();  // the one filterSamples uses on this processor

// out[i] for i = 0 .. count - 1 is the output sample centred on centre[i]; reads
// centre[-N .. count - 1 + N]. Bit-exact to filterSampleReference for every kernel whose
// accumulator stays within 32-bit range (every designed kernel keeps it below 80000).
void filterSamples(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel);
// The same with a given build of the core (the portable one where `core` is not available).
void filterSamples(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel,
                   FilterCore core);

}  // namespace melo
