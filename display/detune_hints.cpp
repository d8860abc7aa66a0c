#include "display/detune_hints.h"

#include <string>
#include <string_view>

#include "state/app_state.h"
#include "platform/cp437.h"
#include "platform/wait.h"

namespace melo {
namespace {

using namespace literals;

// Every second pixel of every second row, starting at (x1, y1): the note view shows through.
void dither(Canvas& c, int x1, int x2, int y1, int y2, int colour) {
    for (int x = x1; x <= x2; x += 2)
        for (int y = y1; y <= y2; y += 2) c.setPixel(x, y, colour);
}

// Black text with a light copy one pixel lower right, (x, y) being the black copy.
void hintLine(Canvas& c, int x, int y, std::string_view cp437Text) {
    c.drawText(x + 1, y + 1, cp437Text, 7);
    c.drawText(x, y, cp437Text, 0);
}

}  // namespace

void drawDetuneHints(AppState& app) {
    Canvas& c = app.canvas;
    if (app.accompaniment.path != app.workTrack.path) {
        dither(c, 95, 740, 85, 140, 30);
        dither(c, 96, 739, 86, 139, 3);
        hintLine(c, 120, 100, "DETUNE Tipp: Hole dieselbe WAV-Datei als Begleitstimme (F3) und"_cp437);
        hintLine(c, 120, 116,
                 "             stelle linken Lauststärkeregler leiser, den rechten laut."_cp437);
        // Let the first hint show on its own for a moment before the others follow; a key
        // typed meanwhile ends the pause, as with every wait of this length.
        waitMs(app.platform, 100);
    }
    dither(c, 95, 740, 550, 575, 3);
    hintLine(c, 120, 560, "DETUNE:   Tasten 1-9. KORREKTUR ist vorübergehend ausgeschaltet."_cp437);
    if (1.5 * app.settings.accompVolume < app.settings.soloVolume &&
        !app.accompaniment.path.empty()) {
        dither(c, 95, 740, 574, 599, 3);
        hintLine(c, 120, 584,
                 "DETUNE  Tipp:  stelle linken Lauststärkeregler leise, den rechten laut."_cp437);
    }
    dither(c, 95, 740, 613, 665, 3);
    hintLine(c, 120, 625,
             "DETUNE  Tipp:  Die verstimmte Version in einer DAW leise mit dem Original"_cp437);
    hintLine(c, 120, 647, "               mixen und mit einem Equalizer klanglich verändern."_cp437);
}

}  // namespace melo
