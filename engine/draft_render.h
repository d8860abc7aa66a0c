// The tape-style render pass: turns the edit curve into the draft of the visible window by
// reading the unedited window at a fractional position advanced by the curve's ratio, with the
// time correction and the quiet end point inside, and the blend back into the track at the end.
//
// The pass is pure: it reads the curve and the unedited window, writes the draft window and
// returns the marks the screen should show (progress pixels, jump markers, the red offset bars,
// the green quiet bars) in the order they arise. Everything the user sees or does meanwhile
// (drawing the marks as they come, the clock, Esc) goes through a small observer, so the pass
// runs the same in tests without a screen.
//
// Units: indices are window indices (0 = first visible sample, `lengthSamples` the last one
// shown); positions are in samples; x and y are screen pixels; colours are palette indices.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/indexed_span.h"
#include "engine/time_correction.h"
#include "state/app_state.h"  // EditTool only: the pass never sees the AppState

namespace melo {

// Everything the pass needs besides the arrays, copied from the settings, the work track, the
// note grid and the view by the caller.
struct DraftRenderSettings {
    EditTool tool = EditTool::Shift;
    bool korrektur = true;       // time correction (jump search) on
    bool tol = false;            // the jump search's tolerant stage
    bool bas = false;            // jumps of up to 1310 samples instead of 710
    bool lei = true;             // quiet end-point search after the first pass
    int flatLimit = 190;         // jumps start only where neighbouring samples differ by less
    float vibratoRate = 5.0f;    // Hz
    int vibratoStrength = 1;     // 1 .. 4
    float randomPhase = 0.0f;    // [0, 1), drawn anew for each render by the caller
    long sampleRate = 44100;     // Hz
    long blendLength = 882;      // round(sampleRate / 50) samples
    long lengthSamples = 0;      // the visible window's length
    int firstY = 0;              // screen row of the line's first point
    float pixelsPerOctave = 0.0f;
};

// A single pixel to set. `xorValue` != 0: the pixel's present colour XOR xorValue, applied
// `count` times (consecutive equal VIBRATO plot pixels are merged); otherwise `colour`.
struct DraftPixel {
    int x = 0, y = 0;
    int colour = 0;
    int xorValue = 0;
    int count = 1;
};

// A filled box, columns x0 .. x1 and rows y0 .. y1 inclusive.
struct DraftBox {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int colour = 0;
};

struct DraftJump {
    long outputIndex = 0;   // i, the output sample after which the read position moved
    double from = 0.0;      // read position before the jump
    long to = 0;            // read position after it
    JumpStage stage = JumpStage::None;
    bool forward = false;
    DraftBox marker;        // the stage's marker box
    long pixelsBefore = 0;  // marks.pixels entries drawn before this marker (for the drawing order)
};

// The marks of a render, in the order they arose. The observer may draw them as they come:
// each list only grows during a render. Positions that fall between pixels (the ends of the bars,
// the columns of a forward tolerant marker, the VIBRATO plot row) are rounded as the drawing
// rounds them, halves away from zero; the progress column and row round halves to even.
struct DraftMarks {
    std::vector<DraftPixel> pixels;     // progress (colour 15, every 30th sample) and VIBRATO plot
    std::vector<DraftJump> jumps;       // jump markers (colours 145, 135, 120)
    std::vector<DraftBox> offsetBars;   // two red bars (colour 39) after each pass
    std::vector<DraftBox> quietBars;    // two green bars (colour 2) when a quiet end was found
};

// What the caller does around the pass. Every member has a do-nothing default.
class DraftRenderObserver {
public:
    virtual ~DraftRenderObserver() = default;
    // Before output sample i of a pass whenever i is a multiple of 30 (and before the first
    // sample of each pass). Returning true abandons the render (Esc after the first 0.4 s).
    virtual bool progress(long i, const DraftMarks& marks) { (void)i, (void)marks; return false; }
    // After a pass, once its red bars are in `marks` (the caller shows them and waits 40 ms).
    virtual void passFinished(int pass, const DraftMarks& marks) { (void)pass, (void)marks; }
    // After the quiet end-point search moved the end: the green bars are in `marks`, the curve
    // is 1.0 behind the drawn line and the second pass follows (the caller replots the curve).
    virtual void endMoved(long lineEnd, long newEnd, const DraftMarks& marks) { (void)lineEnd, (void)newEnd, (void)marks; }
};

enum class DraftOutcome {
    Rendered,   // the draft window holds the draft
    Abandoned,  // the observer asked to stop; the draft window is partly written
    Refused,    // the read position reached the window's right edge (lengthSamples - 6)
};

struct DraftRenderResult {
    DraftOutcome outcome = DraftOutcome::Rendered;
    long startIndex = 0;     // the stretch as rendered (after the clamps and a quiet end)
    long endIndex = 0;
    long lineEnd = 0;        // the drawn end when a quiet end moved it, else 0
    std::int32_t timeOffset = 0;  // floor(readPos - i) after the last output sample
    double readPos = 0.0;    // read position after the last output sample
    int passes = 0;          // 1, or 2 after a quiet end
    QuietEndResult quietEnd; // the quiet end-point search of the first pass
    DraftMarks marks;
};

// Renders the stretch startIndex .. endIndex (inclusive; the widened line, with lineEnd
// already restored by the caller). startIndex < 2 becomes 4 and endIndex > 0.99 * lengthSamples
// becomes round(0.99 * lengthSamples). The draft window gets source[0 .. lengthSamples] with
// the rendered stretch in it; nothing outside 0 .. lengthSamples is written.
//  - curve: the ratio per window index; read at round(readPos) for SHIFT, TUNE and DETUNE and at
//    i for VIBRATO; entries outside its range, and entries that are no speed (not above 0, not
//    finite), play as 1.0. A quiet end sets it to 1.0 from the old
//    end to lengthSamples (within its range).
//  - source: the unedited window, at least -2000 .. lengthSamples + 2000 (margins filled from
//    the neighbouring track samples, or silence beyond the track's ends).
//  - draft: at least 0 .. lengthSamples.
DraftRenderResult renderDraftPass(IndexedSpan<float> curve, IndexedSpan<const std::int16_t> source,
                                  IndexedSpan<std::int16_t> draft, long startIndex, long endIndex,
                                  const DraftRenderSettings& settings, DraftRenderObserver& observer);

// The speed factor of a VIBRATO sample: 1 + 0.15 w (1 + 0.12 sin(i r / 990)) sin(i p) (q - 1)
// with w the strength, r the random phase, p the phase step (radians per sample) and q the
// curve at i. A step above 0 is returned as it is; one at or below 0 becomes 0.05, so the tape
// never stops or runs backwards.
double vibratoStep(long i, float curveAtI, int strength, float randomPhase, float phaseStep);

// Vibrato phase step in radians per sample: vibratoRate / 7000 * 44100 / sampleRate.
float vibratoPhaseStep(float vibratoRate, long sampleRate);

// The VIBRATO output's soft limit: above 29000 (below -29000) the excess is halved (truncated),
// then held to +-32760.
long vibratoSoftLimit(long s);

// The DETUNE gain for the ratio e at the read position: 1 - 100 (1 - e)(e - 0.873) up to 1,
// e above 1 gives 1 - 85 (e - 1)(1.14 - e); never below 0.6.
double detuneGain(double e);

}  // namespace melo
