/*
 * Draws the buttons and switches of the right-hand panel from the current settings and edit state.
 * A control is picked by its enum value, its look is worked out from the state, and a shared
 * routine paints outline, face and label at a place derived from the label's text cell. Nothing is
 * remembered between calls, so whoever changes the state must have the control drawn again. Each
 * drawing covers the whole face, which is how an earlier look disappears.
 */
#include "display/buttons.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "state/app_state.h"
#include "display/text_decoration.h"
#include "platform/rounding.h"

namespace melo {
namespace {

constexpr int kFace = 113;
constexpr int kLeftColumn = 108;   // x0 = 848
constexpr int kRightColumn = 114;  // x0 = 896

// The top-left pixel of a control's face, from the text cell its label is printed in.
constexpr int faceX(int column) { return 8 * column - 16; }
// Row 9 gives y0 = 58 and a face down to 76; row 12 starts at 82, which leaves room for both
// outlines.
constexpr int faceY(int row) { return 8 * row - 14; }

// A button 85 pixels wide in the left column.
void drawWideButton(Canvas& c, int row, std::string_view label, bool enabled) {
    const int x0 = faceX(kLeftColumn), y0 = faceY(row);
    c.drawBox(x0 - 1, y0 - 1, x0 + 86, y0 + 19, 0);
    c.fillBox(x0, y0, x0 + 85, y0 + 18, kFace);
    c.setTextColours(enabled ? 0 : 21, kFace);
    c.locate(row, kLeftColumn);
    c.printAt(label);
    // Shading and the inner outline mark the enabled look. The outline lies on the face's own
    // edge, so it has to follow the fill; when disabled, the fill alone wipes out an earlier one.
    if (enabled) {
        shadeTextCells(c, kLeftColumn, row, static_cast<int>(label.size()), 1, kFace);
        c.drawBox(x0, y0, x0 + 85, y0 + 18, 23);
    }
}

// The palette entries that tell a switch's states apart; the face colour is the same in all of
// them.
struct SwitchLook {
    int outline;
    int text;
    int innerOutline;  // -1: none
    bool shaded;
};

// TOL, BAS and FLA only refine KORREKTUR, so while it is off they are drawn in greys.
SwitchLook correctionSwitchLook(bool on, bool korrektur) {
    // With KORREKTUR on, the outline is 0 and the text 0 (on) or 21 (off), with inner outline 23
    // when on. With it off, the outline is 23 and the text 23 or 25, with inner outline 27 when
    // on, so the setting stays readable in grey.
    const int k = korrektur ? 1 : 0;
    return {23 - 23 * k, on ? 23 - 23 * k : 25 - 4 * k, on ? 27 - 4 * k : -1, false};
}

// A switch 37 pixels wide.
void drawSwitch(Canvas& c, int row, int column, std::string_view label, const SwitchLook& look) {
    // A left switch's outline ends at x = 886 and the right face starts at 896. The right face
    // ends at 933, flush with the wide buttons.
    const int x0 = faceX(column), y0 = faceY(row);
    c.drawBox(x0 - 1, y0 - 1, x0 + 38, y0 + 19, look.outline);
    c.fillBox(x0, y0, x0 + 37, y0 + 18, kFace);
    c.setTextColours(look.text, kFace);
    c.locate(row, column);
    c.printAt(label);
    if (look.shaded) shadeTextCells(c, column, row, static_cast<int>(label.size()), 1, kFace);
    if (look.innerOutline >= 0) c.drawBox(x0, y0, x0 + 37, y0 + 18, look.innerOutline);
}

// The count is padded to two places, so the label keeps its seven characters from 0 to 99.
std::string undoLabel(int count) {
    char text[24];
    std::snprintf(text, sizeof text, "UNDO %2d", count);
    return text;
}

// KALIB: the label on the face, then the calibration pitch in a green that gets lighter the
// further it is from 440 Hz (entry 200 at 440, one step per 6 Hz).
void drawCalibrationButton(AppState& app) {
    Canvas& c = app.canvas;
    constexpr int row = 83;
    const int x0 = faceX(kLeftColumn), y0 = faceY(row);
    c.drawBox(x0 - 1, y0 - 1, x0 + 86, y0 + 19, 0);
    c.fillBox(x0, y0, x0 + 85, y0 + 18, kFace);
    c.setTextColours(0, kFace);
    c.locate(row, kLeftColumn);
    c.printAt("KALIB ");
    shadeTextCells(c, kLeftColumn, row, 6, 1, kFace);
    const long hz = app.settings.calibrationHz;
    // The distance counts the same both ways: 428 and 452 Hz both give (12 + 1200) / 6 = 202.
    c.setTextColours(static_cast<int>(nearestRatio(std::labs(440 - hz) + 6 * 200, 6)), kFace);
    char number[24];
    std::snprintf(number, sizeof number, "%3ld", hz);
    // No locate before this: the number carries on behind the six cells of the label, and stays
    // unshaded.
    c.printAt(number);
}

}  // namespace

void drawButton(AppState& app, Button button) {
    Canvas& c = app.canvas;
    const Settings& s = app.settings;
    switch (button) {
        case Button::Undo:
            drawWideButton(c, 9, undoLabel(app.undo.count), app.undo.count != 0);
            break;
        case Button::Speichern:
            drawWideButton(c, 12, "SPEICHERN", app.editDraft.exists != 0);
            break;
        case Button::Save:
            // Only the value 1 gives the enabled look; any other value draws the button as
            // disabled.
            drawWideButton(c, 16, "SAVE", app.unsavedChanges == 1);
            break;
        case Button::Shift:
            // For the four tools the enabled look means selected, so at most one of them has it.
            drawWideButton(c, 22, "SHIFT", s.tool == EditTool::Shift);
            break;
        case Button::Vibrato:
            drawWideButton(c, 25, "VIBRATO", s.tool == EditTool::Vibrato);
            break;
        case Button::Tune:
            drawWideButton(c, 28, "TUNE", s.tool == EditTool::Tune);
            break;
        case Button::Detune:
            drawWideButton(c, 31, "DETUNE", s.tool == EditTool::Detune);
            break;
        case Button::Korrektur:
            drawWideButton(c, 36, "KORREKTUR", s.korrektur);
            break;
        case Button::Tol:
            drawSwitch(c, 39, kLeftColumn, "TOL", correctionSwitchLook(s.tol, s.korrektur));
            break;
        case Button::Bas:
            drawSwitch(c, 39, kRightColumn, "BAS", correctionSwitchLook(s.bas, s.korrektur));
            break;
        case Button::Lei:
            // LEI does not depend on KORREKTUR: its outline stays 0, and only this switch uses the
            // shaded label.
            drawSwitch(c, 42, kLeftColumn, "LEI",
                       s.lei ? SwitchLook{0, 0, 23, true} : SwitchLook{0, 21, -1, false});
            break;
        case Button::Fla:
            // FLA has no flag of its own; it counts as on up to and including a limit of 200.
            drawSwitch(c, 42, kRightColumn, "FLA",
                       correctionSwitchLook(s.flatLimit <= 200, s.korrektur));
            break;
        case Button::Kalib:
            drawCalibrationButton(app);
            break;
    }
    // The drawing routines leave the face colour as text background; this puts back 0 on 7 for
    // whatever prints next.
    c.setTextColours(0, 7);
}

// Draws all four, since choosing one tool also takes the selected look from another.
void drawToolButtons(AppState& app) {
    for (Button b : {Button::Shift, Button::Vibrato, Button::Tune, Button::Detune})
        drawButton(app, b);
}

}  // namespace melo
