// The voice-keeping render (KLANG Stimme): the edited stretch gets the pitch of the edit curve
// sample for sample while its duration, its timing and the colour of the voice (the formants)
// stay as they are. The pitch shifting itself is done by the Rubber Band library (its R3 engine
// with formant preservation, in real-time mode so that the pitch scale can follow the curve).
//
// Like the tape pass it is pure: it reads the curve and the unedited window, writes the draft
// window and returns the progress marks; the observer draws them and watches for Esc. Its
// result has the tape's shape, so the render flow takes either pass.
//
// The stretch the draft replaces is wider than the drawn line: it begins with a short crossfade
// from the unedited audio into the shifted audio well before the pitch starts to change, and it
// ends with a crossfade back at the place behind the line where the shifted audio (by then at
// the original pitch again) matches the unedited audio best, so neither join clicks or dips.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/draft_render.h"

namespace melo {

// The sizes of the render, in samples for a sample rate.
struct VoiceRenderTimes {
    long blockLength = 256;   // the pitch scale is set once per block
    long lookAhead = 0;       // the curve is read this far ahead of the block (17 ms)
    long delaySmoothing = 0;  // the shifter's delay is followed over this long (250 ms)
    long crossfade = 0;       // length of each join (20 ms)
    long leadIn = 0;          // the first join ends this far before the pitch starts to change (120 ms)
    long warmUp = 0;          // the shifter runs this long before the first join begins (100 ms)
    long endSearchFrom = 0;   // the last join is looked for from this far behind the line (20 ms) ...
    long endSearchTo = 0;     // ... to this far behind it (500 ms)
};
VoiceRenderTimes voiceRenderTimes(long sampleRate);

// The pitch ratio and the gain the voice render gives window index i: SHIFT, TUNE and DETUNE
// take the curve at i as the ratio (DETUNE lowers the level as the tape does), VIBRATO takes
// the tape's vibrato step as the ratio with its coupled volume change (step squared).
struct VoicePoint {
    double ratio = 1.0;
    double gain = 1.0;
};
VoicePoint voicePointAt(long i, IndexedSpan<const float> curve, const DraftRenderSettings& s);

// The gains of a crossfade from a to b at fraction w (0 .. 1) that keep the level: with the
// energies ea, eb and the cross term cab of the two signals over the join, the mixed level
// follows a straight line between their levels whether they are in phase or not.
struct CrossfadeGains {
    double a = 1.0, b = 0.0;
};
CrossfadeGains levelKeepingCrossfade(double w, double ea, double eb, double cab);

// Renders startIndex .. endIndex (the widened line; startIndex < 2 becomes 4, endIndex >
// 0.99 * lengthSamples becomes round(0.99 * lengthSamples), as for the tape). The result's
// startIndex .. endIndex is the whole stretch the draft differs in, the joins included; it
// keeps inside 0 .. round(0.99 * lengthSamples). timeOffset is 0 (the duration is kept),
// lineEnd is 0, passes 1; the marks hold the progress pixels only. A curve that is 1.0
// everywhere leaves the draft equal to the source. The curve is not changed.
DraftRenderResult renderVoicePass(IndexedSpan<float> curve, IndexedSpan<const std::int16_t> source,
                                  IndexedSpan<std::int16_t> draft, long startIndex, long endIndex,
                                  const DraftRenderSettings& settings, DraftRenderObserver& observer);

}  // namespace melo
