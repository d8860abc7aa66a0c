// The note grid: rows of the semitone lines for each voice range, and the German note names.
#include "analysis/note_grid.h"

#include <gtest/gtest.h>

#include "state/app_state.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

TEST(NoteGrid, RowsFollowTheLogarithmicScaleAndMoveByAFifthWithTheVoiceRange) {
    struct Case { int voiceRange; int offset; int n; double row; };
    const Case cases[] = {
        // Middle position: C3 508.1, C4 244.0, F2 662.2, A4 45.9.
        {0, 0, 0, 508.09}, {0, 0, 12, 244.00}, {0, 0, -7, 662.15}, {0, 0, 21, 45.94},
        // High position (voiceRange -1): everything 154 pixels lower, C3 at the bottom.
        {-1, 154, 0, 662.09}, {-1, 154, 28, 45.89},
        // Low position (voiceRange +1): 154 pixels higher, A#1 at the bottom, D4 at the top.
        {1, -154, -14, 662.20}, {1, -154, 14, 45.99}, {1, -154, -3, 420.12},
        // The ends of the table.
        {0, 0, -20, 948.24}, {0, 0, 30, -152.13},
    };
    HeadlessPlatform platform;
    AppState app(platform);
    for (const Case& k : cases) {
        app.settings.voiceRange = k.voiceRange;
        computeNoteGrid(app);
        const NoteGrid& g = app.noteGrid;
        EXPECT_EQ(g.rangeOffset, k.offset) << "voiceRange " << k.voiceRange;
        EXPECT_NEAR(g.rows[k.n], k.row, 0.01) << "voiceRange " << k.voiceRange << " n " << k.n;
        EXPECT_FLOAT_EQ(g.rowC3, g.rows[0]);
        EXPECT_FLOAT_EQ(g.rowC4, g.rows[12]);
        // 381 ln 2, whatever the offset; a semitone is 22.0 pixels.
        EXPECT_NEAR(g.pixelsPerOctave, 264.09, 0.01);
        EXPECT_NEAR(g.rows[k.n] - g.rows[k.n < 30 ? k.n + 1 : k.n - 1], k.n < 30 ? 22.007 : -22.007,
                    0.002);
    }
}

TEST(NoteGrid, NamesAreGermanAndTheOctaveChangesAtC) {
    struct Case { int n; const char* name; bool natural; };
    const Case cases[] = {
        {-20, "E1", true},  {-14, "A#1", false}, {-13, "H1", true}, {-12, "C2", true},
        {-11, "C#2", false}, {-1, "H2", true},   {0, "C3", true},   {1, "C#3", false},
        {3, "D#3", false},  {6, "F#3", false},   {8, "G#3", false}, {9, "A3", true},
        {11, "H3", true},   {12, "C4", true},    {21, "A4", true},  {22, "A#4", false},
        {28, "E5", true},   {40, "E6", true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(noteName(k.n), k.name) << "n " << k.n;
        EXPECT_EQ(isNaturalNote(k.n), k.natural) << "n " << k.n;
    }
}

}  // namespace
}  // namespace melo
