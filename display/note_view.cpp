/*
 * Draws the staff from the row positions in app.noteGrid, with the voice range choosing which
 * semitones appear. The staff and the dotted lines walk the same note range and read the same
 * rows, so the dots fall exactly on the lines. The detection filter changes only the label names,
 * not the line positions.
 */
#include "display/note_view.h"

#include <algorithm>
#include <string>

#include "analysis/note_grid.h"
#include "analysis/pitch_detection.h"
#include "state/app_state.h"
#include "display/position_bar.h"
#include "platform/rounding.h"

namespace melo {

namespace {

constexpr double kPlotLeft = 26, kPlotRight = 800;
constexpr int kLineColour = 1;
constexpr int kSharpLineColour = 3;
constexpr int kStrongLabelColour = 0;
constexpr int kLabelColour = 24;
// In binary 4369 is 0001 0001 0001 0001: one set bit in each group of four gives one drawn pixel
// in four.
constexpr std::uint16_t kOneInFour = 4369;

int clampedRange(int voiceRange) { return std::clamp(voiceRange, -1, 1); }

}  // namespace

// Both limits use the clamped range and move together, so 29 semitones are shown whatever the
// setting: a range of 5 counts as 1 and gives -14 to 14.
int lowestShownNote(int voiceRange) { return -7 - 7 * clampedRange(voiceRange); }
int highestShownNote(int voiceRange) { return 21 - 7 * clampedRange(voiceRange); }

void drawStaff(AppState& app) {
    Canvas& c = app.canvas;
    const NoteGrid& grid = app.noteGrid;
    c.setTextColours(0, app.backgroundColour);
    // The high filters' frequencies are halved before they are drawn, so their lines stand
    // for the notes an octave up.
    const int labelShift = isHighFilter(app.settings.detectionFilter) ? 12 : 0;
    const int range = app.settings.voiceRange;
    for (int n = lowestShownNote(range); n <= highestShownNote(range); ++n) {
        const double y = grid.rows[n];
        const int semitone = semitoneInOctave(n);
        const bool strong = semitone == 0 || semitone == 7;  // C and G
        // C and G get a bar three pixels high, from y - 1 to y + 1, and the other notes a single
        // line.
        if (strong)
            c.fillBox(kPlotLeft, y - 1, kPlotRight, y + 1, kLineColour);
        else
            c.drawLine(kPlotLeft, y, kPlotRight, y, isNaturalNote(n) ? kLineColour : kSharpLineColour);
        // Sharps keep their line but get no label.
        if (!isNaturalNote(n)) continue;
        c.setTextColours(strong ? kStrongLabelColour : kLabelColour, app.backgroundColour);
        const std::string label = noteName(n + labelShift);
        // Picks the text row whose middle is nearest the line, with rows 8 pixels high: y 100
        // gives 104 / 8 = 13, which covers pixels 96 to 103.
        const int row = static_cast<int>(roundHalfEven((y + 4.0) / 8.0));
        c.locate(row, 102);
        c.printAt(label);
        c.locate(row, 2);
        c.printAt(label);
    }
    drawPositionBar(app);
}

void drawSemitoneDots(AppState& app) {
    const int range = app.settings.voiceRange;
    for (int n = lowestShownNote(range); n <= highestShownNote(range); ++n) {
        const double y = app.noteGrid.rows[n];
        app.canvas.drawLine(kPlotLeft, y, kPlotRight, y, 57, kOneInFour);
    }
}

void drawVoiceRangeButtons(AppState& app) {
    Canvas& c = app.canvas;
    for (int j = 0; j <= 2; ++j) {
        const int d = 17 * j;
        c.fillBox(804, 650 + d, 823, 667 + d, 113);
        c.drawBox(804, 650 + d, 823, 667 + d, 0);
        // Box j stands for voiceRange j - 1, so the top box is -1, which shows the highest notes.
        // For range 0 the tick goes into the middle box, 17 pixels down.
        if (j == app.settings.voiceRange + 1) {
            // The tick's short and long strokes are repeated one pixel to the right to thicken
            // them.
            c.drawLine(809, 660 + d, 812, 663 + d, 2);
            c.drawLine(812, 663 + d, 818, 654 + d, 2);
            c.drawLine(810, 660 + d, 813, 663 + d, 2);
            c.drawLine(810, 659 + d, 813, 663 + d, 2);
            c.drawLine(813, 663 + d, 819, 654 + d, 2);
        } else {
            c.drawLine(807, 653 + d, 820, 664 + d, 8);
            c.drawLine(807, 664 + d, 820, 653 + d, 8);
        }
    }
}

}  // namespace melo
