// The buttons and switches of the right-hand panel: flat grey faces with a black outline,
// black labels when enabled or active and dark grey ones when not; the active one also gets
// a dark inner outline and a shadow under its letters.
#pragma once

namespace melo {

struct AppState;

enum class Button {
    Undo,       // enabled while undo steps are available; shows their count
    Speichern,  // enabled while a rendered draft exists
    Save,       // enabled while there are unsaved changes
    Shift,      // the four tool buttons: active when their tool is chosen
    Vibrato,
    Tune,
    Detune,
    Korrektur,  // the correction switch
    Tol,        // refinements of KORREKTUR, greyed while it is off
    Bas,
    Lei,
    Fla,
    Kalib,      // the calibration pitch
};

// Draws one button in its current state; the text colours are 0 on 7 afterwards.
void drawButton(AppState& app, Button button);

// SHIFT, VIBRATO, TUNE and DETUNE.
void drawToolButtons(AppState& app);

}  // namespace melo
