#include "display/position_bar.h"

#include <cstdlib>

#include "analysis/pitch_detection.h"
#include "display/note_view.h"
#include "display/note_view_geometry.h"
#include "display/screen_lock.h"
#include "platform/rounding.h"
#include "state/app_state.h"

namespace melo {

void drawPositionBar(AppState& app) {
    Canvas& c = app.canvas;
    ViewState& v = app.view;
    c.fillBox(26, 690, 800, 701, 190);
    const double count = app.workTrack.sampleCount;
    if (!(count > 0)) return;  // no track: no marker
    const int left = static_cast<int>(markerColumn(static_cast<double>(v.startSample - 1), count));
    const int right = static_cast<int>(markerColumn(static_cast<double>(v.lengthSamples) + v.startSample - 1, count));
    v.markerLeft = left;
    v.markerRight = right;
    c.fillBox(left, 690, right, 701, 91);
    // Rounded ends: shades from dark at the edge to the marker's face.
    for (int i = left; i <= left + 7 && i < right; ++i)
        c.drawLine(i + 1, 690, i + 1, 701, 84 + (i - left));
    for (int i = right; i >= right - 7 && i > left + 3; --i)
        c.drawLine(i - 1, 690, i - 1, 701, 84 + (right - i));
    c.drawLine(left, 690, left, 701, 0);
    c.drawLine(right, 690, right, 701, 0);
}

void dragWindowMarker(AppState& app) {
    Platform& p = app.platform;
    ViewState& v = app.view;
    // The pointer's x is -1 while it is outside the window; such polls say nothing about where
    // the user drags to and are passed over.
    int lastX = p.pointer().x;
    for (;;) {
        const PointerState pointer = p.pointer();
        if (pointer.buttons == 0) break;
        p.sleepMs(50);
        const int x = pointer.x;
        if (x == -1) continue;
        if (lastX == -1) {
            lastX = x;  // the press itself was read outside the window
            continue;
        }
        if (std::abs(x - lastX) <= 5) continue;

        const double count = app.workTrack.sampleCount;
        long start = roundHalfEven(trackSamplesForPixels(x - lastX, count) + v.startSample);
        if (start < 1) start = 1;
        if (start + v.lengthSamples > app.workTrack.sampleCount + 1L)
            start = app.workTrack.sampleCount + 1L - v.lengthSamples;
        v.startSample = static_cast<std::int32_t>(start);

        app.canvas.setTextColours(31, 31);
        lockScreenFor(app, kLockByPositionDrag);
        app.canvas.fillBox(0, 36, 825, 702, 31);
        drawStaff(app);
        analyseVisibleWindow(app);
        unlockScreenFor(app, kLockByPositionDrag);
        lastX = x;
    }
    app.canvas.setTextColours(0, 31);
}

}  // namespace melo
