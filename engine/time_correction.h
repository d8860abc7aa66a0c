// Time correction inside the render pass and the quiet end point after it.
//
// The jump search looks, once the read position has drifted more than 700 samples from the
// output position, for a nearby place whose unedited waveform matches the current one and
// returns it as the new read position (backwards while the draft runs ahead, forwards while it
// lags). The quiet end-point search looks behind the end of a line for a quiet place where the
// remaining time offset and the blend back into the track can fall into silence.
//
// Both read only the unedited window (`source`, window indices, margins included) and work in
// samples; neither draws or touches the program's state.
#pragma once

#include <array>
#include <cstdint>

#include "engine/indexed_span.h"

namespace melo {

// The three comparison stages, strictest first.
enum class JumpStage : int { None = 0, Strict = 1, Wide = 2, Tolerant = 3 };

inline constexpr long kJumpMinDrift = 700;       // drift (samples) before a jump is looked for
inline constexpr long kJumpMinLength = 300;      // shortest jump, samples
inline constexpr long kJumpRangeNormal = 710;    // longest jump without BAS
inline constexpr long kJumpRangeBas = 1310;      // longest jump with BAS
inline constexpr long kJumpPause = 1130;         // output samples after a jump before the next
inline constexpr long kJumpFirstDelay = 230;     // output samples after the stretch start

// Tolerance of each stage for the distance |k| = 0 .. 100 from the read position:
// strict 70 + 8|k| (k = -10 .. 40), wide 100 + 15|k| (k = -5 .. 83), tolerant 130 + 24|k|
// (k = -5 .. 65).
struct JumpToleranceTables {
    std::array<std::int16_t, 101> strict{}, wide{}, tolerant{};
};
const JumpToleranceTables& jumpToleranceTables();

// Marker drawn for a jump found in a stage: half height in rows and palette colour
// (strict 3 rows, 145; wide 4, 135; tolerant 5, 120).
struct JumpMarkerStyle {
    int halfHeight = 0;
    int colour = 0;
};
JumpMarkerStyle jumpMarkerStyle(JumpStage stage);

struct JumpSearchSettings {
    long range = kJumpRangeNormal;  // 710, or 1310 with BAS
    int flatLimit = 190;            // 190 with FLA on, 380 with it off
    bool tol = false;               // run the tolerant stage too
};

struct JumpSearchResult {
    JumpStage stage = JumpStage::None;  // None: no jump
    long target = 0;                    // the new read position (a whole sample index)
    bool forward = false;               // the read position moves ahead (the draft lagged)
};

// One jump search after output sample i was written from base index D (the sample pair
// D, D + 1) at read position `readPos`. Does nothing unless |x[D] - x[D + 1]| < flatLimit and
// i > nextJumpIndex. Backward when D > i + 700: candidates round(readPos - range) up to
// round(readPos - 300); forward when D + 1 < i - 700: candidates round(readPos + range) down to
// round(readPos + 300); the longest jump is tried first. A candidate j matches a stage when
// |x[round(readPos - k)] - x[j - k]| <= tolerance(|k|) for every k of the stage. Strict over
// all candidates first, then wide, then (with tol) tolerant; the first match wins. Candidates
// whose comparison window would leave `source` are not taken. The caller sets the next jump
// index to i + 1130 after a jump.
JumpSearchResult searchJump(IndexedSpan<const std::int16_t> source, long i, long D, double readPos,
                            long nextJumpIndex, const JumpSearchSettings& settings);

struct QuietEndResult {
    bool found = false;
    long candidate = 0;  // s, the first sample of the quiet candidate window
    long quietEnd = 0;   // q = blendLength + s + w / 2, the new end of the stretch
    long offset = 0;     // o = |timeOffset|
    int window = 0;      // w = round(0.015 * sampleRate)
};

// The quiet end-point search after a pass that ended at `endIndex` with `timeOffset`. Runs only
// when 2 < o < 0.4 * sampleRate (o = |timeOffset|). Candidates s = endIndex + 100, + 200, ...
// while s <= round(lengthSamples - L - sampleRate / 10), L = blendLength + o + w: over
// n = s .. s + L the level round(sum |x[n]| / o) and the peak, the largest
// round((|x[n]| + |x[n+5]| + |x[n+12]| + |x[n+18]|) / 4), must stay below 1400 and 2100 (very
// quiet), or, when no candidate is very quiet, below 2200 and 3100. The first quiet one wins.
// Candidates that would read beyond `source` are not taken.
QuietEndResult findQuietEnd(IndexedSpan<const std::int16_t> source, long timeOffset, long endIndex,
                            long lengthSamples, long sampleRate, long blendLength);

}  // namespace melo
