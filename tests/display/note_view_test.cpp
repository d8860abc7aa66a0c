// The staff with its labels, the dotted semitone lines and the voice-range buttons.
#include "display/note_view.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/note_grid.h"
#include "state/app_state.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

constexpr int kWhite = 31;

class NoteView : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    AppState app{platform};

    void SetUp() override {
        app.canvas.setTextColours(0, kWhite);
        app.canvas.clearScreen();
        app.workTrack.sampleRate = 44100;
        app.workTrack.sampleCount = 441000;
        app.view.startSample = 1;
        app.view.lengthSamples = 68355;
        choose(DetectionFilter::Umit, 0);
    }
    void choose(DetectionFilter filter, int voiceRange) {
        app.settings.detectionFilter = filter;
        app.settings.voiceRange = voiceRange;
        computeNoteGrid(app);
    }
    int pixel(int x, int y) const { return app.canvas.getPixel(x, y); }
};

// The middle staff, from F2 at the bottom to A4 at the top: the y of each line (n = -7..21)
// and its kind: 'B' a three-pixel box (C and G), 'n' another natural note, '#' a sharp.
struct Line { int y; char kind; };
const Line kMiddleStaff[] = {
    {662, 'n'}, {640, '#'}, {618, 'B'}, {596, '#'}, {574, 'n'}, {552, '#'}, {530, 'n'},  // F2..H2
    {508, 'B'}, {486, '#'}, {464, 'n'}, {442, '#'}, {420, 'n'}, {398, 'n'}, {376, '#'},  // C3..F#3
    {354, 'B'}, {332, '#'}, {310, 'n'}, {288, '#'}, {266, 'n'},                          // G3..H3
    {244, 'B'}, {222, '#'}, {200, 'n'}, {178, '#'}, {156, 'n'}, {134, 'n'}, {112, '#'},  // C4..F#4
    {90, 'B'},  {68, '#'},  {46, 'n'},                                                   // G4..A4
};

TEST_F(NoteView, StaffHasOneLineOfItsKindPerSemitone) {
    drawStaff(app);
    std::vector<int> expected(704, kWhite);
    for (const Line& l : kMiddleStaff) {
        if (l.kind == 'B')
            expected[l.y - 1] = expected[l.y] = expected[l.y + 1] = 1;
        else
            expected[l.y] = l.kind == '#' ? 3 : 1;
    }
    for (int y = 36; y < 690; ++y) {
        ASSERT_EQ(pixel(400, y), expected[y]) << "y " << y;
        // The lines run from x 26 to x 800.
        ASSERT_EQ(pixel(26, y), expected[y]) << "y " << y;
        ASSERT_EQ(pixel(800, y), expected[y]) << "y " << y;
        ASSERT_EQ(pixel(25, y), kWhite) << "y " << y;
        ASSERT_EQ(pixel(801, y), kWhite) << "y " << y;
    }
    // Then the position bar: its marker for the first 1.55 s of 10 s, the bar beyond it.
    EXPECT_EQ(pixel(100, 695), 91);
    EXPECT_EQ(pixel(400, 695), 190);
}

TEST_F(NoteView, LabelsAreOpaqueCellsOnBothMargins) {
    struct Case {
        DetectionFilter filter;
        int voiceRange;
        int textRow;  // nearest((y + 4) / 8) of the line
        const char* label;
        int colour;
    };
    using enum DetectionFilter;
    const Case cases[] = {
        // UMIT, middle: F2 (y 662) up to A4 (y 46), C3 (y 508) and G3 (354) in black.
        {Umit, 0, 83, "F2", 24}, {Umit, 0, 6, "A4", 24}, {Umit, 0, 64, "C3", 0}, {Umit, 0, 45, "G3", 0},
        // HOCH labels the same lines an octave higher.
        {Hoch, 0, 83, "F3", 24}, {Hoch, 0, 6, "A5", 24}, {Hoch, 0, 64, "C4", 0},
        // HMIT, low position: the three-pixel line at n = 0 (y 354) is C4, n = -12 (y 618)
        // is C3, n = -13 (y 640) is H2.
        {Hmit, 1, 45, "C4", 0}, {Hmit, 1, 78, "C3", 0}, {Hmit, 1, 81, "H2", 24},
        // UMIT, high position: C3 at the bottom (y 662), E5 at the top (y 46).
        {Umit, -1, 83, "C3", 0}, {Umit, -1, 6, "E5", 24},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << static_cast<int>(k.filter) << ", voiceRange " << k.voiceRange
                                        << ", " << k.label);
        SetUp();
        choose(k.filter, k.voiceRange);
        // Both margins painted over first: the labels must cover their cells entirely.
        app.canvas.fillBox(0, 36, 25, 689, 5);
        app.canvas.fillBox(801, 36, 827, 689, 5);
        drawStaff(app);

        Canvas expected;
        expected.setTextColours(k.colour, kWhite);
        expected.clearScreen();
        expected.locate(k.textRow, 2);
        expected.printAt(k.label);
        expected.locate(k.textRow, 102);
        expected.printAt(k.label);
        const int top = 8 * (k.textRow - 1);
        int ink = 0;
        for (int y = top; y < top + 8; ++y)
            for (int dx = 0; dx < 16; ++dx) {
                ASSERT_EQ(pixel(8 + dx, y), expected.getPixel(8 + dx, y)) << "left, " << dx << "," << y;
                ASSERT_EQ(pixel(808 + dx, y), expected.getPixel(808 + dx, y)) << "right, " << dx << "," << y;
                ink += pixel(8 + dx, y) == k.colour;
            }
        EXPECT_GT(ink, 10);
        // The labels stay clear of the lines, which begin at x 26 and end at x 800.
        for (int y = top; y < top + 8; ++y) {
            EXPECT_EQ(pixel(24, y), 5);
            EXPECT_EQ(pixel(25, y), 5);
            EXPECT_EQ(pixel(801, y), 5);
        }
    }
}

TEST_F(NoteView, SemitoneDotsMarkEveryFourthPixelOfEachLine) {
    // Something already drawn on a line: a pitch dot's box.
    app.canvas.fillBox(99, 308, 101, 312, 90);
    drawSemitoneDots(app);
    for (const Line& l : kMiddleStaff)
        for (int x = 20; x <= 806; ++x) {
            const bool dot = x >= 26 && x <= 800 && (x - 26) % 4 == 3;  // 29, 33, ... 797
            const int other = (x >= 99 && x <= 101 && l.y == 310) ? 90 : kWhite;
            ASSERT_EQ(pixel(x, l.y), dot ? 57 : other) << "x " << x << ", y " << l.y;
        }
    EXPECT_EQ(pixel(400, 663), kWhite);
    EXPECT_EQ(pixel(400, 45), kWhite);
    // The other staff positions span the same rows.
    for (int range : {-1, 1}) {
        SetUp();
        choose(DetectionFilter::Umit, range);
        drawSemitoneDots(app);
        EXPECT_EQ(pixel(29, 662), 57) << "voiceRange " << range;
        EXPECT_EQ(pixel(29, 46), 57) << "voiceRange " << range;
        EXPECT_EQ(pixel(29, 684), kWhite) << "voiceRange " << range;
        EXPECT_EQ(pixel(29, 24), kWhite) << "voiceRange " << range;
    }
}

TEST_F(NoteView, VoiceRangeButtonsTickTheSelectedOneAndCrossTheOthers) {
    for (int range : {-1, 0, 1}) {
        SetUp();
        app.settings.voiceRange = range;
        drawVoiceRangeButtons(app);
        for (int j = 0; j <= 2; ++j) {
            SCOPED_TRACE(testing::Message() << "voiceRange " << range << ", button " << j);
            const int d = 17 * j;
            EXPECT_EQ(pixel(804, 658 + d), 0);  // outline
            EXPECT_EQ(pixel(823, 658 + d), 0);
            EXPECT_EQ(pixel(814, 650 + d), 0);
            EXPECT_EQ(pixel(806, 651 + d), 113);  // face
            EXPECT_EQ(pixel(821, 666 + d), 113);
            if (j == range + 1) {
                // The tick's strokes and their ends.
                EXPECT_EQ(pixel(809, 660 + d), 2);
                EXPECT_EQ(pixel(812, 663 + d), 2);
                EXPECT_EQ(pixel(818, 654 + d), 2);
                EXPECT_EQ(pixel(810, 659 + d), 2);
                EXPECT_EQ(pixel(819, 654 + d), 2);
                EXPECT_EQ(pixel(807, 653 + d), 113);
                EXPECT_EQ(pixel(820, 664 + d), 113);
            } else {
                EXPECT_EQ(pixel(807, 653 + d), 8);
                EXPECT_EQ(pixel(820, 664 + d), 8);
                EXPECT_EQ(pixel(807, 664 + d), 8);
                EXPECT_EQ(pixel(820, 653 + d), 8);
                EXPECT_EQ(pixel(818, 654 + d), 113);
            }
        }
    }
}

}  // namespace
}  // namespace melo
