/*
 * Turns a digit key into a random pitch line and hands it to the same finishing step as other edit
 * curves. renderDetune clears the old draft, draws three random numbers per point, lets
 * detunePoint place each one, and has buildDetuneLine write the segments into the shared editCurve
 * and editDraft. finishEditCurve then works from that state, so it must come last.
 */
#include "engine/detune.h"

#include <algorithm>
#include <cmath>

#include "display/buttons.h"
#include "display/cursor_shape.h"
#include "display/note_view_geometry.h"
#include "display/redraw_screen.h"
#include "engine/curve_smoothing.h"
#include "engine/draft.h"
#include "engine/edit_curve_capture.h"
#include "engine/indexed_span.h"
#include "platform/rounding.h"

namespace melo {

int detuneAmountForKey(int digit) {
    long amount = roundHalfEven(2.0 * digit);
    // Key 6 stays at 12, while key 7 gives 14 and so becomes 21.
    if (amount > 13) amount = roundHalfEven(1.5 * amount);
    return static_cast<int>(std::clamp(amount, 1L, 27L));
}

DetunePoint detunePoint(int k, int amount, double u1, double u2, double u3) {
    // With amount 21 and u1 = 0.5 this is 6.3 + 8.4 = 14.7, so 15 rows.
    long offset = roundHalfEven(u1 * 0.6 * amount + 0.4 * amount);
    if (u2 < 0.5) offset = -offset;
    return {static_cast<int>(roundHalfEven((25 * u3 + 60) * k + 60)), kDetuneOrigin.y + static_cast<int>(offset)};
}

void buildDetuneLine(AppState& app, const std::array<DetunePoint, 6>& points) {
    EditCurve& curve = app.editCurve;
    EditDraft& draft = app.editDraft;
    const long length = app.view.lengthSamples;
    const double ppo = app.noteGrid.pixelsPerOctave;
    curve.points[0] = {kDetuneOrigin.x, kDetuneOrigin.y, 1.0f};
    curve.pointCount = 1;
    curve.firstY = kDetuneOrigin.y;
    draft.startIndex = static_cast<std::int32_t>(std::max(20L, windowIndexAt(kDetuneOrigin.x, length)));
    long previousEnd = draft.startIndex - 1;
    const long lastEnd = roundHalfEven(0.95 * length);
    for (int k = 1; k <= 6; ++k) {
        const DetunePoint& p = points[k - 1];
        const long segmentStart = previousEnd + 1;
        long end = windowIndexAt(p.x, length);
        // Kept before the clamp: once a point passes 95 %, the next segment starts beyond lastEnd
        // and fillEditSegment writes nothing if its end is clamped too.
        previousEnd = end;
        if (end > 0.95 * length) end = lastEnd;
        draft.endIndex = static_cast<std::int32_t>(end);
        const float from = curve.points[k - 1].ratio;
        // Rows count downwards, so a point ppo rows above firstY gives 2.0 and one as far below
        // gives 0.5.
        const float to = static_cast<float>(std::pow(2.0, (curve.firstY - p.y) / ppo));
        curve.points[k] = {p.x, p.y, to};
        curve.pointCount = static_cast<std::int16_t>(k + 1);
        curve.lastRatio = to;
        fillEditSegment(IndexedSpan<float>(curve.ratioPerSample), segmentStart, end, from, to);
    }
}

void renderDetune(AppState& app, int digit) {
    Platform& p = app.platform;
    const int amount = detuneAmountForKey(digit);
    // A detuned copy is meant to drift in time against the original: no jumps in this render.
    const bool korrektur = app.settings.korrektur;
    app.settings.korrektur = false;
    discardDraft(app);
    redrawScreen(app);
    setCursorShape(app, CursorShape::Wait);
    beginEditCurve(app);
    p.sleepMs(20);
    app.editCurve.cancelled = 0;
    redrawScreen(app);
    drawButton(app, Button::Speichern);

    p.seedRandom(p.clock());
    std::array<DetunePoint, 6> points;
    for (int k = 1; k <= 6; ++k) {
        // Separate statements fix the order of the draws; as call arguments their evaluation order
        // would be unspecified.
        const double u1 = p.random();
        const double u2 = p.random();
        const double u3 = p.random();
        points[k - 1] = detunePoint(k, amount, u1, u2, u3);
    }
    buildDetuneLine(app, points);
    finishEditCurve(app, LineSource::Detune);
    // An early return added above would have to restore this too.
    app.settings.korrektur = korrektur;
}

}  // namespace melo
