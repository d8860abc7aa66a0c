#include "display/draft_curve.h"

#include <cmath>

#include "display/note_view_geometry.h"
#include "platform/rounding.h"
#include "state/app_state.h"

namespace melo {

long curveRow(const AppState& app, float ratio) {
    return roundHalfEven(app.editCurve.firstY - std::log2(static_cast<double>(ratio)) * app.noteGrid.pixelsPerOctave);
}

void plotDraftCurve(AppState& app) {
    if (app.editDraft.exists != 1) return;
    Canvas& c = app.canvas;
    const EditDraft& d = app.editDraft;
    const OffsetArray<float>& curve = app.editCurve.ratioPerSample;
    const double length = app.view.lengthSamples;
    const auto columnOf = [&](long i) { return columnHalfEven(static_cast<double>(i), length); };

    for (long i = d.startIndex; i <= d.endIndex && curve.contains(i); i += 15) {
        const long x = columnOf(i);
        if (x < 800) c.drawCircle(static_cast<double>(x), static_cast<double>(curveRow(app, curve[i])), 2, 58, 0.0, 6.283185307179586, true);
        if (d.lineEnd != 0 && d.lineEnd < i) break;
    }
    for (long i = d.startIndex; i <= d.endIndex && curve.contains(i); i += 15) {
        const long x = columnOf(i);
        if (x >= 800) continue;
        const long row = curveRow(app, curve[i]);
        c.setPixel(static_cast<double>(x), static_cast<double>(row), 15);
        if (d.lineEnd != 0 && d.lineEnd < i) {
            // The stretch behind the drawn line, added to reach a quiet place.
            c.drawCircle(static_cast<double>(x), static_cast<double>(row), 2, 55, 0.0, 6.283185307179586, true);
            c.setPixel(static_cast<double>(x - 3), static_cast<double>(row), 15);
        }
    }
}

}  // namespace melo
