// The render pass of a draft.
#include "engine/draft_render.h"

#include <algorithm>
#include <cmath>

#include "display/note_view_geometry.h"
#include "platform/canvas.h"
#include "platform/rounding.h"

namespace melo {

// The swing grows with the curve's distance from 1.0, so a value of 1.0 gives no vibrato. At
// strength 4 and the largest wobble, 1.12, the factor is 0.672: a curve value of 2.0 swings the
// step between 0.328 and 1.672, and only above about 2.49 can it reach 0.
double vibratoStep(long i, float curveAtI, int strength, float randomPhase, float phaseStep) {
    const double n = static_cast<double>(i);
    const double wobble = 1.0 + 0.12 * std::sin(n * static_cast<double>(randomPhase) / 990.0);
    const double step = 1.0 + 0.15 * strength * wobble * std::sin(n * static_cast<double>(phaseStep)) *
                                  (static_cast<double>(curveAtI) - 1.0);
    // Any step above 0 plays as it is, however slow. A deep line (strength 4 on the range that
    // Ctrl doubles) can swing it to 0 or below, which would stop the tape or run it backwards
    // out of the stretch: such a step plays at 0.05. (A NaN is passed on: the pass plays it
    // as unedited.)
    return step <= 0.0 ? 0.05 : step;
}

// A rate of 5 at 44100 Hz gives about 0.000714 radians per sample, or 31.5 per second, close to
// five full turns. At 22050 Hz the step doubles, so the vibrato keeps its speed in time.
float vibratoPhaseStep(float vibratoRate, long sampleRate) {
    return static_cast<float>(static_cast<double>(vibratoRate) / 7000.0 * 44100.0 / static_cast<double>(sampleRate));
}

// 31001 becomes 29000 + 1000 = 30000, and -31001 becomes -30000, since the division truncates
// toward zero. From 36520 on the halved excess reaches the hard stop at 32760.
long vibratoSoftLimit(long s) {
    if (s > 29000) s = 29000 + (s - 29000) / 2;
    if (s > 32760) s = 32760;
    if (s < -29000) s = -29000 + (s + 29000) / 2;
    if (s < -32760) s = -32760;
    return s;
}

// For e above 1, g first holds e itself, which the second formula then takes as its ratio. A ratio
// of 0.95 gives 1 - 100 * 0.05 * 0.077 = 0.615; 1.05 gives 1 - 85 * 0.05 * 0.09 = 0.6175.
double detuneGain(double e) {
    double g = e <= 1.0 ? 1.0 - 100.0 * (1.0 - e) * (e - 0.873) : e;
    if (g > 1.0) g = 1.0 - 85.0 * (g - 1.0) * (1.14 - g);
    // Outside 0.873 .. 1.14 both parabolas would turn into gains far above 1.
    if (g > 1.0) g = 1.0;
    // Near the middle of each parabola the gain dips just under the floor: 1.07 would give 0.5835
    // and is held at 0.6.
    if (g < 0.6) g = 0.6;
    return g;
}

namespace {

// Whether a curve value or step can drive the tape (a positive, finite speed of sensible size).
bool isSpeed(double step) { return step > 0.0 && step < 1e6; }

std::int16_t limit16(long v) { return static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L)); }

// Rows count downwards, so a ratio of 2.0 lies pixelsPerOctave above firstY. The ratio must be
// above 0 for the logarithm; the caller checks that.
int screenRow(int firstY, double ratio, float pixelsPerOctave) {
    return static_cast<int>(roundHalfEven(firstY - std::log2(ratio) * pixelsPerOctave));
}

// Holds what stays the same between passes. The stretch is read from the result at each run, so
// renderDraftPass can move endIndex and run the same object again.
class Pass {
public:
    Pass(IndexedSpan<float> curve, IndexedSpan<const std::int16_t> source, IndexedSpan<std::int16_t> draft,
         const DraftRenderSettings& s, DraftRenderObserver& observer, DraftRenderResult& result)
        : curve_(curve), source_(source), draft_(draft), s_(s), observer_(observer), r_(result) {
        jump_.range = s.bas ? kJumpRangeBas : kJumpRangeNormal;
        jump_.flatLimit = s.flatLimit;
        jump_.tol = s.tol;
        phaseStep_ = vibratoPhaseStep(s.vibratoRate, s.sampleRate);
    }

    // One pass over startIndex .. endIndex of the result.
    DraftOutcome run() {
        DraftMarks& marks = r_.marks;
        const long len = s_.lengthSamples;
        // The whole visible window is reset to the unedited sound first. A second pass therefore
        // starts clean, and samples outside the stretch stay unedited.
        for (long n = std::max(0L, draft_.first()); n <= std::min(len, draft_.last()); ++n)
            draft_[n] = source_.contains(n) ? source_[n] : 0;
        // One sample early, because the step is added before reading: at speed 1.0 the first
        // output sample reads exactly startIndex.
        double readPos = static_cast<double>(r_.startIndex - 1);
        long nextJump = r_.startIndex + kJumpFirstDelay;
        int baseColumn = -1;  // column of the last VIBRATO base-line pixel
        for (long i = r_.startIndex; i <= r_.endIndex; ++i) {
            const int x = static_cast<int>(renderProgressColumn(static_cast<double>(i), static_cast<double>(len)));
            // Asked before sample i is written, so an abandoned pass leaves rendered samples
            // before i and unedited ones from i on.
            if ((i % 30 == 0 || i == r_.startIndex) && observer_.progress(i, marks)) return DraftOutcome::Abandoned;
            if (i % 30 == 0) {
                const double c = curveAt(i);
                if (c > 0.0 && std::isfinite(c)) marks.pixels.push_back({x, screenRow(s_.firstY, c, s_.pixelsPerOctave), 15, 0, 1});
            }
            // A curve entry that is no speed at all (never written by a line) plays as unedited,
            // and DETUNE takes its gain from the speed that plays.
            double e = curveAt(roundHalfEven(readPos));
            if (!isSpeed(e)) e = 1.0;
            double step = e;
            if (s_.tool == EditTool::Vibrato) {
                step = vibratoStep(i, static_cast<float>(curveAt(i)), s_.vibratoStrength, s_.randomPhase, phaseStep_);
                if (!isSpeed(step)) step = 1.0;  // the plot shows the step that plays
                plotVibrato(x, step, baseColumn);
            }
            readPos += step;
            // A position less than 0.05 below a whole sample counts as that sample: 9.97 gives D =
            // 10 and t = -0.03. The interpolation then reaches slightly past its two samples and
            // can exceed 16 bits, which limit16 catches.
            const long D = static_cast<long>(std::floor(readPos + 0.05));
            const double t = readPos - static_cast<double>(D);
            const double v = sourceAt(D) * (1.0 - t) + sourceAt(D + 1) * t;
            long out = 0;
            switch (s_.tool) {
                // The level follows the square of the speed: at step 1.1 a sample of 28000 becomes
                // 33880, which the soft limit brings to 31440.
                case EditTool::Vibrato: out = vibratoSoftLimit(roundHalfEven(step * step * v)); break;
                case EditTool::Detune: out = roundHalfEven(v * detuneGain(e)); break;
                default: out = roundHalfEven(v); break;
            }
            if (draft_.contains(i) && i >= 0 && i <= len) draft_[i] = limit16(out);
            if (s_.korrektur) {
                // Searched after sample i is written, so a jump takes effect from the next sample,
                // which reads one step beyond the target.
                const JumpSearchResult jump = searchJump(source_, i, D, readPos, nextJump, jump_);
                if (jump.stage != JumpStage::None) {
                    marks.jumps.push_back(jumpMark(i, x, readPos, jump));
                    readPos = static_cast<double>(jump.target);
                    nextJump = i + kJumpPause;
                    baseColumn = -1;  // the marker covers the base line's pixel: set it again
                }
            }
            // D is the position before any jump made at this sample, so a jump back does not avert
            // the refusal. With a length of 1000, D = 994 refuses; readPos in the result and the
            // offset bars are then not updated.
            if (D + 1 >= len - 5) return DraftOutcome::Refused;
            // Includes a jump just made. floor keeps the sign's direction: a lag of half a sample
            // gives -1. The quiet end search uses the last value.
            r_.timeOffset = static_cast<std::int32_t>(std::floor(readPos - static_cast<double>(i)));
        }
        r_.readPos = readPos;
        offsetBars(readPos);
        return DraftOutcome::Rendered;
    }

private:
    double curveAt(long n) const { return curve_.contains(n) ? curve_[n] : 1.0; }
    double sourceAt(long n) const { return source_.contains(n) ? source_[n] : 0.0; }

    void plotVibrato(int x, double step, int& baseColumn) {
        DraftMarks& marks = r_.marks;
        // 200 rows per unit of speed: step 1.1 is plotted 20 rows above the base line.
        const int y = static_cast<int>(roundCoordinate(s_.firstY - (200.0 * step - 200.0)));
        DraftPixel p{x, y, 2, 0, 1};
        if (s_.vibratoRate >= 30.0f) p = {x, y, 0, 3, 1};
        if (!marks.pixels.empty()) {
            DraftPixel& last = marks.pixels.back();
            // Merging must keep the count, because applying the same XOR twice restores the pixel.
            if (last.x == p.x && last.y == p.y && last.colour == p.colour && last.xorValue == p.xorValue) {
                ++last.count;
                p.count = 0;
            }
        }
        if (p.count > 0) marks.pixels.push_back(p);
        // The base line pixel left of the column is set at every sample; nothing else touches it
        // while the pass stays in this column (except a jump marker), so once per column suffices.
        if (baseColumn != x) {
            marks.pixels.push_back({x - 1, s_.firstY, 2, 0, 1});
            baseColumn = x;
        }
    }

    DraftJump jumpMark(long i, int x, double readPos, const JumpSearchResult& jump) const {
        const JumpMarkerStyle style = jumpMarkerStyle(jump.stage);
        DraftJump j;
        j.outputIndex = i;
        j.from = readPos;
        j.to = jump.target;
        j.stage = jump.stage;
        j.forward = jump.forward;
        // Pixels and jumps are in separate lists; this count lets the drawing put the marker back
        // in its place among the pixels.
        j.pixelsBefore = static_cast<long>(r_.marks.pixels.size());
        int x0 = x - 1, x1 = x;
        if (jump.forward && jump.stage == JumpStage::Tolerant) {
            const double len = static_cast<double>(s_.lengthSamples);
            x0 = static_cast<int>(barLeftEdge(static_cast<double>(i), len));
            x1 = static_cast<int>(columnNearest(static_cast<double>(i), len));
        }
        j.marker = {x0, x1, s_.firstY - style.halfHeight, s_.firstY + style.halfHeight, style.colour};
        return j;
    }

    void offsetBars(double readPos) {
        const double len = static_cast<double>(s_.lengthSamples);
        int a = static_cast<int>(columnNearest(readPos, len));
        int b = static_cast<int>(columnNearest(static_cast<double>(r_.endIndex), len));
        // The read position may lie on either side of the end, and a box needs its left column
        // first.
        if (a > b) std::swap(a, b);
        r_.marks.offsetBars.push_back({a, b, s_.firstY - 9, s_.firstY - 3, 39});
        r_.marks.offsetBars.push_back({a, b, s_.firstY + 3, s_.firstY + 9, 39});
    }

    IndexedSpan<float> curve_;
    IndexedSpan<const std::int16_t> source_;
    IndexedSpan<std::int16_t> draft_;
    // The settings, observer and result are references and must outlive the Pass.
    const DraftRenderSettings& s_;
    DraftRenderObserver& observer_;
    DraftRenderResult& r_;
    JumpSearchSettings jump_;
    float phaseStep_ = 0.0f;
};

// Blends the end of the stretch back into the unedited window over its last blendLength + 1
// samples.
void blendBack(IndexedSpan<const std::int16_t> source, IndexedSpan<std::int16_t> draft, long endIndex,
               const DraftRenderSettings& s) {
    float d = 0.0f;
    // A blend length of 0 would divide by zero here; with 1 instead, the loop's single sample has
    // d = 0 and keeps the draft.
    const double increment = 1.0 / static_cast<double>(std::max(1L, s.blendLength));
    for (long i = endIndex - s.blendLength; i <= endIndex; ++i) {
        if (i >= 0 && i <= s.lengthSamples && draft.contains(i) && source.contains(i)) {
            // Halfway the weights are about 0.555 and 0.536, together 1.09, so two equal loud
            // samples can overshoot and need the clamp.
            const double mixed = draft[i] * std::pow(1.0 - static_cast<double>(d), 0.85) +
                                 source[i] * std::pow(static_cast<double>(d), 0.9);
            draft[i] = static_cast<std::int16_t>(std::clamp(roundHalfEven(mixed), -32765L, 32765L));
        }
        // Advances for skipped samples too, keeping the fade aligned to endIndex. Without the cap,
        // rounding could push d past 1, and a negative base under a fractional power gives NaN.
        d = std::min(1.0f, static_cast<float>(static_cast<double>(d) + increment));
    }
}

}  // namespace

DraftRenderResult renderDraftPass(IndexedSpan<float> curve, IndexedSpan<const std::int16_t> source,
                                  IndexedSpan<std::int16_t> draft, long startIndex, long endIndex,
                                  const DraftRenderSettings& settings, DraftRenderObserver& observer) {
    DraftRenderResult r;
    const long len = settings.lengthSamples;
    if (len < 1) {
        r.outcome = DraftOutcome::Refused;
        return r;
    }
    if (startIndex < 2) startIndex = 4;
    if (static_cast<double>(endIndex) > 0.99 * static_cast<double>(len)) endIndex = roundHalfEven(0.99 * static_cast<double>(len));
    r.startIndex = startIndex;
    r.endIndex = endIndex;
    // Built once for both passes; the marks are not cleared in between, so the second pass appends
    // to those of the first.
    Pass pass(curve, source, draft, settings, observer, r);
    for (;;) {
        ++r.passes;
        r.outcome = pass.run();
        if (r.outcome != DraftOutcome::Rendered) return r;
        observer.passFinished(r.passes, r.marks);
        if (r.passes > 1 || !settings.lei) break;
        r.quietEnd = findQuietEnd(source, r.timeOffset, r.endIndex, len, settings.sampleRate, settings.blendLength);
        if (!r.quietEnd.found) break;
        const long q = r.quietEnd.quietEnd, o = r.quietEnd.offset;
        // Must run while r.endIndex is still the drawn end: the second pass then plays the added
        // stretch up to the quiet end at original speed. This changes the caller's curve.
        for (long n = std::max(r.endIndex, curve.first()); n <= std::min(len, curve.last()); ++n) curve[n] = 1.0f;
        const double at = static_cast<double>(len);
        const int x0 = static_cast<int>(barLeftEdge(static_cast<double>(q), at));
        const int x1 = static_cast<int>(barRightEdge(static_cast<double>(q + o), at));
        r.marks.quietBars.push_back({x0, x1, settings.firstY + 3, settings.firstY + 6, 2});
        r.marks.quietBars.push_back({x0, x1, settings.firstY - 6, settings.firstY - 3, 2});
        r.lineEnd = r.endIndex;
        r.endIndex = q;
        observer.endMoved(r.lineEnd, r.endIndex, r.marks);
    }
    // Only after the last pass, at the final end; a refused or abandoned render returns earlier,
    // without the blend.
    blendBack(source, draft, r.endIndex, settings);
    return r;
}

}  // namespace melo
