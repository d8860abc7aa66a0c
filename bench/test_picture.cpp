#include "bench/test_picture.h"

#include <string>

#include "state/app_state.h"
#include "display/palette.h"
#include "display/screen_lock.h"
#include "display/text_decoration.h"
#include "platform/cp437.h"

namespace melo {

using namespace literals;

void drawTestPicture(AppState& app) {
    Canvas& c = app.canvas;
    lockScreenFor(app, kLockByRedraw);
    c.setTextColours(0, 31);
    c.clearScreen();
    // Frame: top strip, separators, right panel.
    c.fillBox(831, 0, 950, 703, 148);
    c.fillBox(828, 0, 830, 703, 8);
    c.fillBox(0, 32, 828, 34, 8);
    c.fillBox(0, 0, 827, 31, 30);
    drawEmbossedText(c, 1, 2, "MELODRAXIUM - Testbild der Zeichenfunktionen"_cp437);

    // Every palette entry as a 3 x 12 stripe.
    for (int i = 0; i < 256; ++i) c.fillBox(26 + 3 * i, 44, 28 + 3 * i, 56, i);

    // Lines: solid, dotted (one pixel in four), dashed; diagonals.
    c.drawLine(26, 70, 800, 70, 1);
    c.drawLine(26, 76, 800, 76, 57, 4369);
    c.drawLine(26, 82, 800, 82, 3, 0xF0F0);
    c.drawLine(26, 90, 300, 300, 4);
    c.drawLine(300, 90, 26, 300, 2);

    // Boxes, outline and filled, corners in any order.
    c.drawBox(340, 100, 440, 180, 0);
    c.fillBox(540, 180, 450, 100, 113);
    c.setTextColours(0, 113);
    c.locate(15, 58);
    c.printAt("SPEICHERN");
    shadeTextCells(c, 58, 15, 9, 1, 113);

    // Circles, arcs and discs.
    c.drawCircle(620, 140, 40, 0);
    c.drawCircle(720, 140, 40, 4, 0.0, 3.1415927 / 2);
    c.drawCircle(720, 140, 30, 1, 3.1415927, 3.1415927 * 1.5);
    c.drawCircle(620, 140, 8, 3, 0.0, 6.2831853, true);
    c.drawCircle(620, 140, 8, 8);

    // Transparent text over a line, opaque cell text hiding it.
    c.drawLine(26, 324, 800, 324, 1);
    c.drawText(30, 320, "Transparenter Text: äöü ÄÖÜ ß"_cp437, 0);
    c.drawLine(26, 340, 800, 340, 1);
    c.setTextColours(15, 1);
    c.locate(43, 4);
    c.printAt("Deckender Text in Zellen: Beliebige Taste drücken."_cp437, true);
    c.setTextColours(0, 31);

    // Copy a region and paste it elsewhere.
    const PixelImage image = c.copyRegion(340, 100, 540, 180);
    c.pasteRegion(340, 400, image);

    // The code-page-437 font: all 256 glyphs.
    for (int i = 0; i < 256; ++i)
        c.drawText(26 + 9 * (i % 64), 520 + 10 * (i / 64), std::string(1, static_cast<char>(i)), 0);

    c.setTextColours(0, 7);
    unlockScreenFor(app, kLockByRedraw);
}

}  // namespace melo
