#include "display/controls_panel.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "state/app_state.h"
#include "display/buttons.h"
#include "display/text_decoration.h"

namespace melo {
namespace {

constexpr int kFace = 113;

void drawInfoButton(Canvas& c) {
    c.drawBox(847, 6, 897, 32, 0);
    c.drawBox(846, 5, 898, 33, 26);
    c.drawBox(845, 4, 899, 34, 26);
    c.fillBox(848, 7, 896, 31, kFace);
    c.setTextColours(0, kFace);
    c.locate(3, 108);
    c.printAt("INFO");
    shadeTextCells(c, 108, 3, 4, 1, kFace);
}

void drawExitButton(Canvas& c) {
    c.drawBox(904, 6, 934, 32, 0);
    c.drawBox(903, 5, 935, 33, 26);
    c.drawBox(902, 4, 936, 34, 26);
    c.fillBox(905, 7, 933, 31, kFace);
    // A bold cross: each diagonal twice, the second copy one pixel to the left.
    c.drawLine(911, 11, 927, 27, 0);
    c.drawLine(911, 27, 927, 11, 0);
    c.drawLine(910, 11, 926, 27, 0);
    c.drawLine(910, 27, 926, 11, 0);
}

// One knob with its left edge at x0 (text column `column`) showing the volume v (0..1).
void drawKnob(AppState& app, int x0, int column, double v) {
    Canvas& c = app.canvas;
    const int cx = x0 + 19, cy = 456;
    c.fillBox(x0 + 2, 427, x0 + 37, 472, 27);
    c.drawBox(x0 + 2, 427, x0 + 37, 472, 0);
    c.fillBox(x0 + 5, 430, x0 + 34, 440, kFace);
    c.drawCircle(cx, cy, 13, 24, 0.0, 6.283185307179586, true);
    c.drawCircle(cx, cy, 13, 0);
    // Four light arcs whose ends wander a little from one redraw to the next, so the knob
    // looks like brushed metal rather than a flat disc.
    std::array<double, 8> r{};
    for (double& value : r) value = app.platform.random();
    c.drawCircle(cx, cy, 4, 27, 0.5 - 0.15 * r[0], 3.2 - 0.15 * r[1]);
    c.drawCircle(cx, cy, 4, 27, 4.7 - 0.15 * r[2], 6.2 - 0.15 * r[3]);
    c.drawCircle(cx, cy, 7, 27, 0.6 - 0.15 * r[4], 3.9 - 0.15 * r[5]);
    c.drawCircle(cx, cy, 7, 27, 4.7 - 0.15 * r[6], 6.1 - 0.15 * r[7]);
    c.setPixel(cx, cy, 15);
    // The pointer turns through 0.775 of a full turn: lower left at 0, up at 0.5, lower
    // right at 1.
    const double a = (-v * 3.1416 + 1.5708) * 1.55;
    const double px = cx - 9 * std::sin(a), py = cy - 9 * std::cos(a);
    c.drawCircle(px, py, 5, 18, 0.0, 6.283185307179586, true);
    c.drawCircle(px, py, 3, 23, 0.0, 6.283185307179586, true);
    // The label reads 0% to 99%.
    c.setTextColours(0, kFace);
    char text[24];
    std::snprintf(text, sizeof text, "%2ld%%", static_cast<long>(std::floor(99.5 * v)));
    c.locate(55, column);
    c.printAt(text);
    shadeTextCells(c, column, 55, 4, 1, kFace);
}

// A navigation glyph: a triangle of vertical lines around the row yc, from its base at
// xBase to its tip (dx = +1 points right, -1 left), and a bar of the given height.
void drawNavigationButton(Canvas& c, int x0, int y0, int xBase, int dx, int halfHeight,
                          std::initializer_list<int> barXs) {
    c.drawBox(x0 - 1, y0 - 1, x0 + 31, y0 + 31, 0);
    c.fillBox(x0, y0, x0 + 30, y0 + 30, 27);
    const int yc = y0 + 15;
    for (int h = halfHeight; h >= 0; --h) {
        const int x = xBase + dx * (halfHeight - h);
        c.drawLine(x, yc - h, x, yc + h, 19);
    }
    for (int x : barXs) c.drawLine(x, yc - halfHeight, x, yc + halfHeight, 19);
}

void drawPlayButton(Canvas& c, int x0, bool crossedOut) {
    constexpr int y0 = 378;
    c.drawBox(x0 - 1, y0 - 1, x0 + 32, y0 + 32, 0);
    c.fillBox(x0, y0, x0 + 31, y0 + 31, 27);
    for (int x = x0 + 11, h = 11; x <= x0 + 22; ++x, --h) c.drawLine(x, 393 - h, x, 393 + h, 10);
    if (!crossedOut) return;
    c.drawLine(x0, 378, x0 + 30, 408, 7);
    c.drawLine(x0, 408, x0 + 30, 378, 7);
    c.drawLine(x0 + 1, 378, x0 + 30, 407, 24);
    c.drawLine(x0, 379, x0 + 29, 408, 24);
    c.drawLine(x0, 407, x0 + 29, 378, 24);
    c.drawLine(x0 + 1, 408, x0 + 30, 379, 24);
}

}  // namespace

void drawVolumeKnobs(AppState& app) {
    drawKnob(app, 848, 108, app.settings.soloVolume);
    drawKnob(app, 896, 114, app.settings.accompVolume);
}

void drawControlsPanel(AppState& app) {
    Canvas& c = app.canvas;
    drawInfoButton(c);
    drawExitButton(c);
    drawButton(app, Button::Korrektur);
    drawButton(app, Button::Speichern);
    drawButton(app, Button::Save);
    drawVolumeKnobs(app);
    drawNavigationButton(c, 850, 562, 872, -1, 11, {857, 858});  // page back
    drawNavigationButton(c, 902, 562, 909, +1, 11, {923, 924});  // page forward
    drawNavigationButton(c, 850, 602, 870, -1, 7, {860});        // step back
    drawNavigationButton(c, 902, 602, 912, +1, 7, {922});        // step forward
    // The right button plays the rendered draft, so it is crossed out while there is none.
    drawPlayButton(c, 852, false);
    drawPlayButton(c, 899, app.editDraft.exists == 0);
}

}  // namespace melo
