#include "display/draft_curve.h"

#include <cmath>

#include "display/note_view_geometry.h"
#include "platform/rounding.h"
#include "state/app_state.h"

namespace melo {

namespace {

constexpr double kFullCircle = 6.283185307179586;

void drawDot(Canvas& c, long x, long row, int colour) {
    c.drawCircle(static_cast<double>(x), static_cast<double>(row), 2, colour, 0.0, kFullCircle, true);
}

// The two passes over the curve; `once` skips the repeats that leave the picture unchanged.
void plotCurve(AppState& app, bool once) {
    if (app.editDraft.exists != 1) return;
    Canvas& c = app.canvas;
    const EditDraft& d = app.editDraft;
    const OffsetArray<float>& curve = app.editCurve.ratioPerSample;
    const double length = app.view.lengthSamples;
    const auto columnOf = [&](long i) { return columnHalfEven(static_cast<double>(i), length); };

    // First pass: dots of one colour only, so any repeat of a dot can go.
    DotColumnMemory dots;
    for (long i = d.startIndex; i <= d.endIndex && curve.contains(i); i += 15) {
        const long x = columnOf(i);
        if (x < 800) {
            const long row = curveRow(app, curve[i]);
            if (!once || dots.firstTime(x, row)) drawDot(c, x, row, 58);
        }
        if (d.lineEnd != 0 && d.lineEnd < i) break;
    }
    // Second pass: white centres along the drawn line (repeats can go), then behind it a dot,
    // its centre and a white mark 3 to the left. A dot there may cover the mark of the one
    // before, so only a repeat of the position just drawn can go.
    DotColumnMemory centres;
    long lastX = -1, lastRow = 0;
    for (long i = d.startIndex; i <= d.endIndex && curve.contains(i); i += 15) {
        const long x = columnOf(i);
        if (x >= 800) continue;
        const long row = curveRow(app, curve[i]);
        if (d.lineEnd != 0 && d.lineEnd < i) {
            // The stretch behind the drawn line, added to reach a quiet place.
            if (once && x == lastX && row == lastRow) continue;
            lastX = x, lastRow = row;
            c.setPixel(static_cast<double>(x), static_cast<double>(row), 15);
            drawDot(c, x, row, 55);
            c.setPixel(static_cast<double>(x - 3), static_cast<double>(row), 15);
        } else if (!once || centres.firstTime(x, row)) {
            c.setPixel(static_cast<double>(x), static_cast<double>(row), 15);
        }
    }
}

}  // namespace

long curveRow(const AppState& app, float ratio) {
    return roundHalfEven(app.editCurve.firstY - std::log2(static_cast<double>(ratio)) * app.noteGrid.pixelsPerOctave);
}

void drawDraftPitchDots(AppState& app) {
    Canvas& c = app.canvas;
    for (const ScreenPoint& d : app.draftPitchDots) {
        c.fillBox(d.x - 1, d.y - 2, d.x + 1, d.y + 2, kDraftPitchColour);
        c.setPixel(d.x, d.y, 0);
    }
}

void plotDraftCurve(AppState& app) {
    if (app.editDraft.exists != 1) return;
    drawDraftPitchDots(app);
    plotCurve(app, true);
}

void plotDraftCurveLiteral(AppState& app) {
    if (app.editDraft.exists != 1) return;
    drawDraftPitchDots(app);
    plotCurve(app, false);
}

}  // namespace melo
