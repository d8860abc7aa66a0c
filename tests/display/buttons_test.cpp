/*
 * Draws panel buttons from a chosen AppState and checks the pixels and text that result. Each case
 * starts with a fresh Screen, sets the state and then draws, in that order, because the checks see
 * what the last draw call left. Text cells are 8 pixels wide and high and count from 1, and a
 * button's face begins 8 pixels left of and 6 above its label: row 9, column 108 puts the text at
 * (856, 64) and the face at (848, 58).
 */
#include "display/buttons.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "state/app_state.h"
#include "platform/headless/headless_platform.h"
#include "tests/display/panel_test_support.h"

namespace melo {
namespace {

using namespace paneltest;



// One button of the 86-pixel width with its label in both states; set brings the app into the
// state that enables or disables it.
struct WideCase {
    Button button;
    int row;
    const char* enabledLabel;
    const char* disabledLabel;
    std::function<void(AppState&, bool)> set;
};

const std::vector<WideCase>& wideButtons() {
    // Makes the setter for a tool button. Both tools are captured by value because the returned
    // lambda outlives this call's parameters. Disabling means choosing another tool, so the off
    // case also shows that a button ignores its neighbour's choice.
    const auto tool = [](EditTool own, EditTool other) {
        return [own, other](AppState& a, bool on) { a.settings.tool = on ? own : other; };
    };
    static const std::vector<WideCase> cases = {
        {Button::Undo, 9, "UNDO  3", "UNDO  0",
         [](AppState& a, bool on) { a.undo.count = on ? 3 : 0; }},
        {Button::Speichern, 12, "SPEICHERN", "SPEICHERN",
         [](AppState& a, bool on) { a.editDraft.exists = on; }},
        {Button::Save, 16, "SAVE", "SAVE", [](AppState& a, bool on) { a.unsavedChanges = on; }},
        {Button::Shift, 22, "SHIFT", "SHIFT", tool(EditTool::Shift, EditTool::Tune)},
        {Button::Vibrato, 25, "VIBRATO", "VIBRATO", tool(EditTool::Vibrato, EditTool::Shift)},
        {Button::Tune, 28, "TUNE", "TUNE", tool(EditTool::Tune, EditTool::Detune)},
        {Button::Detune, 31, "DETUNE", "DETUNE", tool(EditTool::Detune, EditTool::None)},
        {Button::Korrektur, 36, "KORREKTUR", "KORREKTUR",
         [](AppState& a, bool on) { a.settings.korrektur = on; }},
    };
    return cases;
}

TEST(ButtonWide, EnabledIsBlackWithInnerOutlineAndShadowDisabledIsGreyAndFlat) {
    for (const WideCase& w : wideButtons()) {
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(on ? w.enabledLabel : w.disabledLabel) +
                         (on ? " enabled" : " disabled"));
            Screen s;
            w.set(s.app, on);
            drawButton(s.app, w.button);
            // Top left pixel of the face. Row 9 gives y0 = 58, so the 19-pixel face ends at 76 and
            // the black outline runs from 57 to 77.
            const int x0 = 848, y0 = 8 * w.row - 14;
            EXPECT_TRUE(boxIs(s.c, x0 - 1, y0 - 1, x0 + 86, y0 + 19, 0));
            EXPECT_TRUE(boxIs(s.c, x0 - 2, y0 - 2, x0 + 87, y0 + 20, kPanel));  // nothing outside
            // The outermost ring of the face carries the inner outline when enabled and has the
            // plain face colour otherwise.
            EXPECT_TRUE(boxIs(s.c, x0, y0, x0 + 85, y0 + 18, on ? 23 : kFace));
            // One pixel in from the right edge the face colour is back, so the inner outline is a
            // single pixel thick there.
            EXPECT_EQ(s.c.getPixel(x0 + 84, y0 + 9), kFace);
            EXPECT_TRUE(showsCellText(s.c, w.row, 108, on ? w.enabledLabel : w.disabledLabel,
                                      on ? 0 : 21, on));
            // Colour 18 is the label's shadow. Counting it over the whole face also catches stray
            // shadow pixels away from the text.
            const int shadow = countColour(s.c, x0, y0, x0 + 85, y0 + 18, 18);
            if (on)
                EXPECT_GT(shadow, 0);
            else
                EXPECT_EQ(shadow, 0);
        }
    }
}

TEST(ButtonUndo, CountIsPaddedToTwoCharacters) {
    struct Case { int count; const char* label; };
    // Zero is the disabled look, and 7 and 10 lie on either side of the change from one digit to
    // two. Seven characters from column 108 end at 114, so column 115 has to stay blank.
    for (const Case& k : {Case{0, "UNDO  0"}, Case{7, "UNDO  7"}, Case{10, "UNDO 10"},
                          Case{21, "UNDO 21"}}) {
        Screen s;
        s.app.undo.count = static_cast<std::int16_t>(k.count);
        drawButton(s.app, Button::Undo);
        EXPECT_TRUE(showsCellText(s.c, 9, 108, k.label, k.count ? 0 : 21, k.count != 0));
        EXPECT_TRUE(showsCellText(s.c, 9, 115, " ", 0, false)) << k.label;  // nothing after it
    }
}

TEST(ButtonAll, LeaveTheTextColoursBlackOnSeven) {
    // The loop counts through the enum's values up to Kalib; a button placed after it would not be
    // covered.
    for (int b = 0; b <= static_cast<int>(Button::Kalib); ++b) {
        Screen s;
        // Neither value matches the expected 0 and 7, so a draw call that leaves the colours alone
        // or restores them fails.
        s.c.setTextColours(5, 6);
        drawButton(s.app, static_cast<Button>(b));
        EXPECT_EQ(s.c.textForeground(), 0) << b;
        EXPECT_EQ(s.c.textBackground(), 7) << b;
    }
}

TEST(ButtonTools, OnlyTheChosenToolIsActive) {
    const EditTool tools[] = {EditTool::Shift, EditTool::Vibrato, EditTool::Tune, EditTool::Detune};
    // Label rows in the same order as tools, since both are read with the same index.
    const int rows[] = {22, 25, 28, 31};
    // None is included to show that all four buttons can be inactive at once.
    for (EditTool chosen : {EditTool::None, EditTool::Shift, EditTool::Vibrato, EditTool::Tune,
                            EditTool::Detune}) {
        Screen s;
        s.app.settings.tool = chosen;
        drawToolButtons(s.app);
        for (int i = 0; i < 4; ++i) {
            const int y0 = 8 * rows[i] - 14;
            const bool active = tools[i] == chosen;
            EXPECT_TRUE(boxIs(s.c, 848, y0, 933, y0 + 18, active ? 23 : kFace))
                << "chosen " << static_cast<int>(chosen) << ", button " << i;
            EXPECT_TRUE(boxIs(s.c, 847, y0 - 1, 934, y0 + 19, 0));
        }
    }
}

// One 38-pixel switch. x0 and y0 are the face's top left corner and must agree with the label
// cell: row 39, column 114 gives 8 * 112 = 896 and 8 * 39 - 14 = 298.
struct SwitchCase {
    Button button;
    int row, column, x0, y0;
    const char* label;
    std::function<void(AppState&, bool)> set;
};

TEST(ButtonSwitch, TolBasFlaAreGreyedWhileKorrekturIsOff) {
    const SwitchCase switches[] = {
        {Button::Tol, 39, 108, 848, 298, "TOL", [](AppState& a, bool on) { a.settings.tol = on; }},
        {Button::Bas, 39, 114, 896, 298, "BAS", [](AppState& a, bool on) { a.settings.bas = on; }},
        // FLA is on while the flatness limit is at most 200.
        {Button::Fla, 42, 114, 896, 322, "FLA",
         [](AppState& a, bool on) { a.settings.flatLimit = on ? 200 : 201; }},
    };
    // Colours expected for each pair of states. With korrektur off the switch goes grey but on and
    // off still differ, in text colour and inner outline.
    struct Look { bool korrektur, on; int outline, text, inner; };  // inner -1: none
    const Look looks[] = {
        {true, true, 0, 0, 23},
        {true, false, 0, 21, -1},
        {false, true, 23, 23, 27},
        {false, false, 23, 25, -1},
    };
    for (const SwitchCase& sw : switches) {
        for (const Look& l : looks) {
            SCOPED_TRACE(std::string(sw.label) + (l.korrektur ? " K on" : " K off") +
                         (l.on ? ", on" : ", off"));
            Screen s;
            s.app.settings.korrektur = l.korrektur;
            sw.set(s.app, l.on);
            drawButton(s.app, sw.button);
            EXPECT_TRUE(boxIs(s.c, sw.x0 - 1, sw.y0 - 1, sw.x0 + 38, sw.y0 + 19, l.outline));
            EXPECT_TRUE(boxIs(s.c, sw.x0 - 2, sw.y0 - 2, sw.x0 + 39, sw.y0 + 20, kPanel));
            EXPECT_TRUE(boxIs(s.c, sw.x0, sw.y0, sw.x0 + 37, sw.y0 + 18,
                              l.inner < 0 ? kFace : l.inner));
            EXPECT_TRUE(showsCellText(s.c, sw.row, sw.column, sw.label, l.text, false));
            // Unlike the wide buttons, these switches have no label shadow even when on.
            EXPECT_EQ(countColour(s.c, sw.x0, sw.y0, sw.x0 + 37, sw.y0 + 18, 18), 0);
        }
    }
}

TEST(ButtonSwitch, LeiDoesNotDependOnKorrektur) {
    for (bool lei : {true, false}) {
        // withK keeps the korrektur value a new Screen starts with; the black TOL outline expected
        // at the end depends on that value being on.
        Screen withK, withoutK;
        withK.app.settings.lei = withoutK.app.settings.lei = lei;
        withoutK.app.settings.korrektur = false;
        for (Screen* s : {&withK, &withoutK})
            for (Button b : {Button::Tol, Button::Bas, Button::Lei, Button::Fla}) drawButton(s->app, b);
        EXPECT_TRUE(boxIs(withoutK.c, 847, 321, 886, 341, 0));
        EXPECT_TRUE(boxIs(withoutK.c, 848, 322, 885, 340, lei ? 23 : kFace));
        EXPECT_TRUE(showsCellText(withoutK.c, 42, 108, "LEI", lei ? 0 : 21, lei));
        EXPECT_EQ(countColour(withoutK.c, 848, 322, 885, 340, 18) > 0, lei);
        // Compares LEI's whole area plus a one-pixel margin of panel. ASSERT stops at the first
        // difference, where EXPECT could report up to 966 pixels.
        for (int y = 320; y <= 342; ++y)
            for (int x = 846; x <= 887; ++x)
                ASSERT_EQ(withK.c.getPixel(x, y), withoutK.c.getPixel(x, y)) << x << "," << y;
        // ... while TOL's outline goes grey.
        EXPECT_TRUE(boxIs(withK.c, 847, 297, 886, 317, 0));
        EXPECT_TRUE(boxIs(withoutK.c, 847, 297, 886, 317, 23));
    }
}

TEST(ButtonKalib, ShadedLabelAndAGreenNumberThatLightensAwayFrom440) {
    struct Case { int hz; int colour; const char* number; };
    // A step is 6 Hz away from 440 in either direction, added to colour 200. 446 is one step, so
    // 201; 455 is 2.5 steps, which rounds to 2 and gives 202; 518 and 362 are both 13 steps away,
    // so 213.
    const Case cases[] = {
        {440, 200, "440"},
        {437, 200, "437"},  // 0.5 steps: halves go to the even entry
        {443, 200, "443"},
        {446, 201, "446"},
        {449, 202, "449"},  // 1.5 steps
        {455, 202, "455"},  // 2.5 steps
        {431, 202, "431"},
        {518, 213, "518"},
        {362, 213, "362"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hz);
        Screen s;
        s.app.settings.calibrationHz = static_cast<std::int16_t>(k.hz);
        drawButton(s.app, Button::Kalib);
        EXPECT_TRUE(boxIs(s.c, 847, 649, 934, 669, 0));
        EXPECT_TRUE(boxIs(s.c, 848, 650, 933, 668, kFace));  // no inner outline
        EXPECT_TRUE(showsCellText(s.c, 83, 108, "KALIB ", 0, true));
        EXPECT_TRUE(showsCellText(s.c, 83, 114, k.number, k.colour, false));
        // The three digits fill columns 114 to 116, x 904 to 927. The next count covers the five
        // letters at x 856 to 895, so the shadow is checked separately for each part.
        EXPECT_EQ(countColour(s.c, 904, 656, 927, 663, 18), 0);  // the number is not shaded
        EXPECT_GT(countColour(s.c, 856, 656, 895, 663, 18), 0);
    }
}

}  // namespace
}  // namespace melo
