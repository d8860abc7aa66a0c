/*
 * Lets the user pick a target row with the mouse and turns the draft's ratio curve into the
 * correction that leads there. Each poll limits the pointer, snaps its row to a quarter tone and
 * moves the bar; a click then hands the bar's row to the curve correction. Esc or leaving the plot
 * sideways sets cancelled and leaves the curve's ratios and the draft's start as they were.
 */
#include "engine/tune_target.h"

#include <cmath>

#include "display/cursor_shape.h"
#include "display/note_view_geometry.h"
#include "display/notice_panel.h"
#include "platform/cp437.h"
#include "platform/rounding.h"
#include "state/app_state.h"

namespace melo {

using namespace literals;

namespace {

constexpr int kBarColour = 12;
constexpr int kPollMs = 15;

// The strip saved under the bar ends at x 774, the plot's width taken as a column; the bar never
// reaches beyond it, since a line ends at 95 % of the window.
constexpr int kStripRight = kPlotWidth;

// The bar and the strip saved under it: x 26 to kStripRight, five rows around the target.
struct TargetBar {
    float row = 0.0f;  // 0 before the first bar is drawn
    PixelImage saved;
};

void moveBar(AppState& app, TargetBar& bar, float row) {
    Canvas& c = app.canvas;
    if (bar.row != 0.0f) c.pasteRegion(26, bar.row - 2, bar.saved);
    // Copied only after the old bar is pasted over, since neighbouring strips can overlap and the
    // old bar would be saved as background.
    bar.saved = c.copyRegion(kPlotLeft, row - 2, kStripRight, row + 2);
    setCursorShape(app, CursorShape::Hand);
    bar.row = row;
    const double len = app.view.lengthSamples;
    c.fillBox(columnAt(app.editDraft.startIndex, len), row - 2, columnAt(app.editDraft.endIndex, len),
              row + 2, kBarColour);
}

void clearNotice(AppState& app) {
    app.messages.notice1.clear();
    app.messages.notice2.clear();
}

}  // namespace

float tuneSnapRow(int y, float rowC3, float pixelsPerOctave) {
    const double quarterTone = pixelsPerOctave / 24.0;
    // Rounds to the nearest step: with 240 pixels per octave and rowC3 400, y 386 gives step -1
    // and row 390.
    const double steps = std::floor((y - rowC3) / quarterTone + 0.5);
    return static_cast<float>(rowC3 + steps * quarterTone);
}

TunePointer tunePointerRule(int x, int y, int firstY, float maxShiftOctaves, float pixelsPerOctave) {
    TunePointer r;
    r.y = y;
    if (r.y < 50) r.y = 50;
    if (r.y > 630) r.y = 630;
    const double reach = static_cast<double>(maxShiftOctaves) * pixelsPerOctave;
    // With 240 pixels per octave and a largest shift of 0.5, firstY 300 holds the row to 180 ..
    // 420.
    if (r.y < firstY - reach) r.y = static_cast<int>(roundHalfEven(firstY - reach));
    if (r.y > firstY + reach) r.y = static_cast<int>(roundHalfEven(firstY + reach));
    r.cancel = x < 26 || x > 800;
    return r;
}

long applyTuneCorrection(OffsetArray<float>& curve, long startIndex, long endIndex, int firstY,
                         float targetRow, float pixelsPerOctave) {
    const double target = std::pow(2.0, (firstY - static_cast<double>(targetRow)) / pixelsPerOctave);
    // Dividing by the old ratio cancels the line's own movement: a target of 1.414 over 1.1 gives
    // 1.286. No old ratio may be 0.
    for (long i = startIndex; i <= endIndex; ++i) curve[i] = static_cast<float>(target / curve[i]);
    // The lead-in grows with the first correction: a ratio of 1.25 gives 1050 + 700 = 1750
    // samples. It is shortened to begin no earlier than 1700, unless that leaves fewer than 10.
    long q = static_cast<long>(std::floor(4200.0 * std::fabs(curve[startIndex] - 1.0))) + 700;
    if (startIndex - q < 1700) q = startIndex - 1700;
    if (q < 10) q = 10;
    // The ramp rises from 1 at a and meets the corrected curve at b without a step, replacing the
    // line's first ten values. The line must reach b, or atB would be an uncorrected ratio.
    const long a = startIndex - q, b = startIndex + 10;
    const double atB = curve[b];
    for (long i = a; i <= b; ++i)
        curve[i] = static_cast<float>(1.0 + (atB - 1.0) * static_cast<double>(i - a) / static_cast<double>(b - a));
    return a;
}

// A button still held on entry must be released first, so that an earlier click is not taken as
// the choice.
void chooseTuneTarget(AppState& app) {
    Platform& p = app.platform;
    EditCurve& curve = app.editCurve;
    app.messages.notice1 = "=======  Auf welchen Ton soll eingerastet werden?  ======================"_cp437;
    app.messages.notice2 = "=====  Einen Ton klicken. Maus rastet automatisch ein. =================="_cp437;
    drawNoticePanel(app);
    while (p.pointer().buttons != 0) p.sleepMs(kPollMs);
    const float pixelsPerOctave = app.noteGrid.pixelsPerOctave;
    TargetBar bar;
    curve.cancelled = 0;
    for (;;) {
        p.sleepMs(kPollMs);
        if (p.keyHeld(scan::Esc)) {
            curve.cancelled = 1;
            break;
        }
        const PointerState at = p.pointer();
        const TunePointer rule =
            tunePointerRule(at.x, at.y, curve.firstY, app.settings.maxShiftOctaves, pixelsPerOctave);
        if (rule.y != at.y && !rule.cancel) p.movePointer(at.x, rule.y);
        if (rule.cancel) {
            curve.cancelled = 1;
            break;
        }
        const float row = tuneSnapRow(rule.y, app.noteGrid.rowC3, pixelsPerOctave);
        if (row != bar.row) moveBar(app, bar, row);
        // Tested after the bar has moved, so a click takes the row just shown.
        if (at.buttons != 0) break;
    }
    setCursorShape(app, CursorShape::Normal);
    clearNotice(app);
    if (curve.cancelled) return;
    EditDraft& d = app.editDraft;
    // The start moves back to the beginning of the lead-in, so the draft's range includes the
    // ramp.
    d.startIndex = static_cast<std::int32_t>(
        applyTuneCorrection(curve.ratioPerSample, d.startIndex, d.endIndex, curve.firstY, bar.row, pixelsPerOctave));
    curve.lastRatio = curve.ratioPerSample[d.endIndex];
}

}  // namespace melo
