#include "engine/edit_curve_capture.h"

#include <cmath>
#include <optional>
#include <vector>

#include "display/buttons.h"
#include "display/cursor_shape.h"
#include "display/draft_curve.h"
#include "display/messages.h"
#include "display/note_view_geometry.h"
#include "display/redraw_screen.h"
#include "engine/capture_rules.h"
#include "engine/curve_smoothing.h"
#include "engine/draft.h"
#include "engine/draft_pitch.h"
#include "engine/tune_follow.h"
#include "engine/render_draft.h"
#include "engine/tune_target.h"
#include "platform/cp437.h"
#include "platform/rounding.h"
#include "state/app_state.h"
#include "state/pointer_input.h"

namespace melo {

using namespace literals;

namespace {

constexpr double kFullCircle = 6.283185307179586;

// The dots of a segment or the tail, every 10th index: each dot is drawn once, however many
// indices fall on it (the picture is the same).
void drawLineDots(AppState& app, long from, long to, int colour) {
    const OffsetArray<float>& curve = app.editCurve.ratioPerSample;
    const double length = static_cast<double>(app.view.lengthSamples);
    DotColumnMemory dots;
    for (long i = from; i <= to; i += 10) {
        const double x = columnAt(static_cast<double>(i), length);
        if (x >= 800) continue;
        const long row = curveRow(app, curve[i]);
        if (dots.firstTime(roundCoordinate(x), row))
            app.canvas.drawCircle(x, static_cast<double>(row), 2, colour, 0.0, kFullCircle, true);
    }
}

enum class Ending {
    Finished,   // enough points: tail, smoothing, render
    Cancelled,  // Shift released too early: redraw, no draft
    Left,       // the pointer left the window: no draft, nothing redrawn
};

class Capture {
public:
    explicit Capture(AppState& app) : app_(app), p_(app.platform) {}

    bool shiftHeld() { return p_.keyHeld(scan::LShift) || p_.keyHeld(scan::RShift); }
    bool inside() const { return x_ >= 0; }

    void poll() {
        const PointerState s = pollPointer(app_);
        x_ = s.x;
        y_ = s.y;
        buttons_ = s.buttons;
    }

    void follow(const std::vector<PointerStep>& steps) {
        for (const PointerStep& s : steps) {
            p_.movePointer(s.x, s.y);
            if (s.sleepMs > 0) p_.sleepMs(s.sleepMs);
        }
    }

    // The first-point rules; a pointer outside the window is left alone.
    void keepFirstPointInside() {
        if (!inside()) return;
        const FirstPointPlacement f = placeFirstPoint(x_, y_, app_.view.startSample, app_.view.lengthSamples);
        follow(f.steps);
        x_ = f.x;
        y_ = f.y;
    }

    // The rules of point k; returns whether none had to act (then Shift is looked at).
    bool keepPointInside(int k, PointPhase phase, double rangeRows) {
        if (!inside()) return true;
        const EditCurve& c = app_.editCurve;
        const PointRuleResult r = applyPointRules({x_, y_, k, phase, c.points[static_cast<std::size_t>(k - 1)].x,
                                                   c.firstY, rangeRows, app_.settings.tool == EditTool::Vibrato});
        follow(r.steps);
        x_ = r.x;
        y_ = r.y;
        return r.checked;
    }

    double rangeRows() {
        return pointRangeOctaves(app_.settings.maxShiftOctaves, p_.keyHeld(scan::Ctrl)) *
               app_.noteGrid.pixelsPerOctave;
    }

    bool followsDots() const { return app_.settings.tool == EditTool::Tune && app_.settings.tuneFollowsDots; }

    // A TUNE point takes the row of the pitch dot near it; the line is drawn where it ends up.
    void followDots() {
        if (followsDots()) y_ = followDotRow(x_, y_, shownDots_);
    }

    void drawPointCircles() {
        app_.canvas.drawCircle(x_, y_, 3, 12);
        app_.canvas.drawCircle(x_, y_, 4, 12);
    }

    // The first click, held and released; records point 0.
    std::optional<Ending> firstPoint() {
        EditCurve& c = app_.editCurve;
        EditDraft& d = app_.editDraft;
        c.pointCount = 0;
        p_.sleepMs(20);
        setCursorShape(app_, CursorShape::Cross);
        c.cancelled = 0;
        for (;;) {
            p_.sleepMs(10);
            poll();
            keepFirstPointInside();
            if (!shiftHeld()) return Ending::Cancelled;
            if (buttons_ != 0) break;
        }
        if (!inside()) return Ending::Left;
        discardDraft(app_);
        const long envelope = app_.filteredEnvelope;
        redrawScreen(app_);
        // TUNE points follow the dots this redraw has just drawn.
        if (followsDots()) shownDots_ = shownPitchDots(app_, envelope);
        setCursorShape(app_, CursorShape::Cross);
        do {
            poll();
            p_.sleepMs(50);
            keepFirstPointInside();
            if (!shiftHeld()) return Ending::Cancelled;
            p_.sleepMs(10);
        } while (buttons_ != 0);
        if (!inside()) return Ending::Left;
        drawButton(app_, Button::Speichern);
        if (!shiftHeld()) return Ending::Cancelled;

        beginEditCurve(app_);
        followDots();
        d.startIndex = static_cast<std::int32_t>(std::max(20L, windowIndexAt(x_, app_.view.lengthSamples)));
        c.firstY = y_;
        c.lastRatio = 1.0f;
        c.points[0] = {x_, y_, 1.0f};
        c.pointCount = 1;
        drawPointCircles();
        previousEnd_ = d.startIndex - 1;
        // TUNE rewrites the whole line after its target click: nothing of it is fixed before.
        if (app_.settings.tool != EditTool::Tune) smoothing_.begin(IndexedSpan<const float>(c.ratioPerSample), d.startIndex);
        return std::nullopt;
    }

    // Point k: waits for its click, records it on release and fills its segment.
    std::optional<Ending> nextPoint(int k) {
        double range = rangeRows();
        for (;;) {
            p_.sleepMs(10);
            poll();
            range = rangeRows();
            if (keepPointInside(k, PointPhase::Waiting, range) && !shiftHeld())
                return k < 2 ? Ending::Cancelled : Ending::Finished;
            if (buttons_ != 0) break;
        }
        if (!inside()) return Ending::Left;
        if (!shiftHeld()) return Ending::Finished;
        do {
            p_.sleepMs(10);
            poll();
            keepPointInside(k, PointPhase::Held, range);
            if (!shiftHeld()) return Ending::Finished;
        } while (buttons_ != 0);
        if (!inside()) return Ending::Left;
        if (!shiftHeld()) return Ending::Finished;
        recordPoint(k);
        return std::nullopt;
    }

    void recordPoint(int k) {
        EditCurve& c = app_.editCurve;
        EditDraft& d = app_.editDraft;
        const long length = app_.view.lengthSamples;
        // The rules move the pointer only for the next poll, so a quick move during the last
        // poll can leave the point left of the one before. It is kept 6 pixels right of it:
        // a line always runs to the right and ends behind its start.
        x_ = std::max(x_, c.points[static_cast<std::size_t>(k - 1)].x + 6);
        followDots();
        const long segmentStart = previousEnd_ + 1;
        long end = windowIndexAt(x_, length);
        previousEnd_ = end;
        // A segment ends at 95 % of the window; the next one starts behind the unclamped end.
        if (static_cast<double>(end) > 0.95 * static_cast<double>(length)) end = roundHalfEven(0.95 * static_cast<double>(length));
        d.endIndex = static_cast<std::int32_t>(end);
        const float ratio = static_cast<float>(std::exp2((c.firstY - y_) / static_cast<double>(app_.noteGrid.pixelsPerOctave)));
        const float previousRatio = c.points[static_cast<std::size_t>(k - 1)].ratio;
        c.points[static_cast<std::size_t>(k)] = {x_, y_, ratio};
        c.pointCount = static_cast<std::int16_t>(k + 1);
        drawPointCircles();
        c.lastRatio = ratio;
        fillEditSegment(IndexedSpan<float>(c.ratioPerSample), segmentStart, end, previousRatio, ratio);
        // Everything up to this point's end stays as it is: its averages can be taken now.
        smoothing_.fixedUpTo(IndexedSpan<const float>(c.ratioPerSample), d.endIndex);
        drawLineDots(app_, segmentStart, end, 58);
    }

private:
    AppState& app_;
    Platform& p_;
    int x_ = -1, y_ = 0, buttons_ = 0;
    long previousEnd_ = 0;
    std::vector<ScreenPoint> shownDots_;  // the track's dots as shown, for TUNE

public:
    IncrementalSmoothing smoothing_;
};

// No point between x 60 and 622 lies over an editable sample: say why instead of starting.
void refuseNearTrackStart(AppState& app) {
    app.messages.notice1 = "LINIE NICHT MÖGLICH: Eine Linie kann erst nach den ersten 10500 Samples beginnen."_cp437;
    app.messages.notice2 = "           Bitte den Bereich nach rechts schieben (Pfeil rechts) oder länger zoomen (F5-F10)."_cp437;
    showFlashNotice(app);
    // One press of Shift gives one notice, not a new one in every pass of the main loop.
    Platform& p = app.platform;
    while (p.keyHeld(scan::LShift) || p.keyHeld(scan::RShift)) p.sleepMs(10);
}

void cancelLine(AppState& app) {
    app.editCurve.cancelled = 1;
    discardDraftAndRedraw(app);
}

}  // namespace

void beginEditCurve(AppState& app) {
    app.editCurve.ratioPerSample.fill(1.0f);
    app.editCurve.pointCount = 0;
}

void captureEditCurve(AppState& app) {
    discardDraft(app);
    redrawScreen(app);
    Capture capture(app);
    // Without Shift (Esc with a draft) there is no line to draw: the draft is gone, done.
    if (!capture.shiftHeld()) return;
    capture.poll();
    if (!capture.inside()) return;
    if (!firstPointPossible(app.view.startSample, app.view.lengthSamples)) {
        refuseNearTrackStart(app);
        return;
    }
    capture.keepFirstPointInside();

    std::optional<Ending> ending = capture.firstPoint();
    for (int k = 1; k <= 20 && !ending; ++k) ending = capture.nextPoint(k);
    if (!ending) ending = Ending::Finished;  // the 21st point ends the line

    if (*ending == Ending::Left) {
        discardDraft(app);  // lineEnd is still 0 from the start of the line
        setCursorShape(app, CursorShape::Normal);
        return;
    }
    if (*ending == Ending::Cancelled || app.editCurve.pointCount < 2) {
        cancelLine(app);
        return;
    }
    setCursorShape(app, CursorShape::Wait);
    if (app.settings.tool == EditTool::Tune) {
        // The traced line becomes the correction onto the clicked note.
        chooseTuneTarget(app);
        if (app.editCurve.cancelled) {
            cancelLine(app);
            return;
        }
    }
    setCursorShape(app, CursorShape::Normal);
    finishEditCurve(app, LineSource::Drawn, &capture.smoothing_);
}

void finishEditCurve(AppState& app, LineSource source, IncrementalSmoothing* smoothing) {
    Platform& p = app.platform;
    EditCurve& c = app.editCurve;
    EditDraft& d = app.editDraft;
    IndexedSpan<float> curve(c.ratioPerSample);

    app.draftPitchDots.clear();  // an earlier draft's
    const long tailStart = d.endIndex + 1;
    d.endIndex = static_cast<std::int32_t>(fillEditTail(curve, d.endIndex, c.lastRatio));
    // The averages not taken yet are computed on worker threads while the tail is drawn and
    // during the pause before the smoothed line is shown.
    IncrementalSmoothing own;
    IncrementalSmoothing& averages = smoothing ? *smoothing : own;
    if (!smoothing) averages.begin(curve, d.startIndex);
    averages.finish(curve, d.startIndex, d.endIndex);
    if (source == LineSource::Drawn) {
        setCursorShape(app, CursorShape::Wait);
        drawLineDots(app, tailStart, d.endIndex, c.tailDotColour);
    }
    p.sleepMs(20);
    averages.store(curve);
    d.exists = 1;
    // The render of the widened line is computed while the screen is redrawn.
    RenderAhead ahead;
    if (source == LineSource::Drawn) ahead.start(app, d.startIndex - kSmoothingHalfWidth, d.endIndex + kSmoothingHalfWidth);
    redrawScreen(app);
    setCursorShape(app, source == LineSource::Drawn ? CursorShape::Normal : CursorShape::Wait);
    d.startIndex -= static_cast<std::int32_t>(kSmoothingHalfWidth);
    d.endIndex += static_cast<std::int32_t>(kSmoothingHalfWidth);
    plotDraftCurve(app);
    if (source == LineSource::Detune) {
        const std::string reminder = "SPEICHERN nicht vergessen.     Tipp: Zoom schlau wählen."_cp437;
        app.canvas.drawText(121, 537, reminder, 7);
        app.canvas.drawText(120, 536, reminder, 0);
        p.sleepMs(80);
        renderDraft(app);
        p.sleepMs(20);
        return;
    }
    renderDraft(app, &ahead);
    p.sleepMs(30);
}

}  // namespace melo
