#include "display/filter_panel.h"

#include <algorithm>
#include <array>

#include "state/app_state.h"

namespace melo {
namespace {

constexpr int kFace = 113;

const char* filterName(DetectionFilter filter) {
    static constexpr std::array<const char*, 6> names = {
        "FILTER BASS", "FILTER MANN", "FILTER UMIT", "FILTER HMIT", "FILTER FRAU", "FILTER HOCH"};
    return names[static_cast<std::size_t>(filter)];
}

}  // namespace

void drawFilterPanel(AppState& app) {
    Canvas& c = app.canvas;
    constexpr int L = kFilterPanelLeft, R = kFilterPanelRight, M = kFilterPanelMiddle;
    // The filter's name.
    c.fillBox(L, 487, R, 507, kFace);
    c.drawBox(L, 487, R, 507, 0);
    c.setTextColours(0, kFace);
    c.locate(63, 107);
    c.printAt(filterName(app.settings.detectionFilter));
    // The step box: minus on the left half, plus on the right.
    c.fillBox(L, kFilterStepTop, R, kFilterStepBottom, kFace);
    c.drawBox(L, kFilterStepTop, R, kFilterStepBottom, 0);
    c.locate(66, 108);
    c.printAt(" -     +");
    c.drawLine(M, kFilterStepTop, M, kFilterStepBottom, 0);
    // The note offset: a disc that moves 35 pixels per unit from the middle.
    c.fillBox(L, 533, R, 549, kFace);
    c.drawBox(L, 533, R, 549, 0);
    const double x = (L + R) / 2 + 35.0 * app.settings.noteOffset;
    c.drawCircle(x, 541, 7, 3, 0.0, 6.283185307179586, true);
    c.drawCircle(x, 541, 7, 8);
    c.drawText(854, 539, "Offset F2", 0);
    c.drawBox(841, 486, 940, 534, 23);
}

}  // namespace melo
