#include "display/redraw_screen.h"

#include "analysis/pitch_detection.h"
#include "state/app_state.h"
#include "display/buttons.h"
#include "display/controls_panel.h"
#include "display/detune_hints.h"
#include "display/draft_curve.h"
#include "display/filter_panel.h"
#include "display/note_view.h"
#include "display/screen_lock.h"
#include "display/status_help.h"

namespace melo {

void drawScreenFrame(AppState& app) {
    Canvas& c = app.canvas;
    c.fillBox(831, 0, 950, 703, 148);
    c.fillBox(828, 0, 830, 703, 8);
    c.fillBox(0, 32, 828, 34, 8);
    c.fillBox(0, 0, 827, 31, 30);
    // The six button groups: a face of colour 29 inside an outline of colour 24.
    c.fillBox(843, 52, 938, 138, 29);
    c.drawBox(842, 51, 939, 139, 24);
    c.fillBox(843, 156, 938, 258, 29);
    c.drawBox(842, 155, 939, 259, 24);
    c.drawLine(842, 242, 842, 282, 24);
    c.drawLine(939, 242, 939, 282, 24);
    c.fillBox(843, 268, 938, 354, 29);
    c.drawBox(842, 267, 939, 355, 24);
    for (const auto& [y1, y2] : {std::pair{371, 417}, {422, 478}, {558, 636}}) {
        c.fillBox(842, y1, 939, y2, 29);
        c.drawBox(842, y1, 939, y2, 24);
    }
}

void redrawScreen(AppState& app) {
    // The visible window is measured on a worker during the wait and the drawing before its dots.
    VisibleWindowMeasurement measurement;
    if (app.trackLoaded) measurement.start(app);
    app.platform.sleepMs(22);
    lockScreenFor(app, kLockByRedraw);
    Canvas& c = app.canvas;
    if (app.view.partialRedraw) {
        c.fillBox(1, 36, 826, 703, 31);
    } else {
        c.setTextColours(0, app.backgroundColour);
        c.clearScreen();
        drawScreenFrame(app);
        for (const Button b : {Button::Korrektur, Button::Tol, Button::Bas, Button::Lei, Button::Fla})
            drawButton(app, b);
        drawControlsPanel(app);
        drawButton(app, Button::Undo);
        drawToolButtons(app);
    }
    // The note view; before a file is loaded there is no track to show or measure.
    if (app.trackLoaded) {
        drawStaff(app);  // with the position bar
        drawVoiceRangeButtons(app);
    }
    drawButton(app, Button::Speichern);
    drawButton(app, Button::Save);
    if (app.trackLoaded) measurement.finish(app);  // waveform, dots, semitone lines, time axis
    drawButton(app, Button::Kalib);
    drawFilterPanel(app);
    if (!app.view.partialRedraw) {
        c.drawBox(836, 677, 943, 696, 24);
        c.fillBox(837, 678, 942, 695, 113);
        c.setTextColours(0, 113);
        c.drawText(846, 683, "ZOOM F5-F10", 0);
    }
    if (app.settings.tool == EditTool::Detune) drawDetuneHints(app);
    plotDraftCurve(app);  // only while a draft waits
    if (app.helpTopic) showStatusHelp(app);
    unlockScreenFor(app, kLockByRedraw);
}

}  // namespace melo
