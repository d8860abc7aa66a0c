// The message box, the flash notice, the exit question and the pointer shapes.
#include "display/messages.h"

#include <gtest/gtest.h>

#include "state/app_state.h"
#include "display/cursor_shape.h"
#include "state/program_exit.h"
#include "display/palette.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "platform/wait.h"

namespace melo {
namespace {

using namespace literals;

// Headless platform and app state with the pointer at rest at (400, 300). The platform is declared
// first because app is built on it. Several tests lean on that pointer position: the notice's move
// distances and the cursor's nudge are measured from it.
struct Fixture {
    HeadlessPlatform platform;
    AppState app{platform};
    Fixture() {
        loadVgaPalette(app.canvas);
        loadColourRamps(app.canvas);
        app.startTime = platform.clock() - 10.0;  // past the 3-second grace of the pointer
        platform.schedule(TimelineEvent::pointerMove(0, 400, 300));
        // Lets virtual time pass the event at 0, so that the pointer is in place before a test
        // takes its start time.
        platform.sleepMs(1);
    }
    std::int64_t nowMs() const { return platform.elapsedUs() / 1000; }
    // Runs f and tells whether it ended the program.
    template <typename F>
    bool ends(F&& f) {
        // Only ProgramExit counts as an end; another exception passes through and fails the test.
        try {
            f();
        } catch (const ProgramExit&) {
            return true;
        }
        return false;
    }
};

// The probed corners fit three outlines of equal size, each one pixel right of and below the last:
// (60,410)-(690,520) in 27, the next in 0, the third in 27 again.
TEST(MessageBox, GeometryColoursAndCentredLines) {
    Fixture f;
    Canvas& c = f.app.canvas;
    c.setTextColours(0, 31);
    c.clearScreen();
    f.app.messages.line1 = std::string(64, 'X');
    f.app.messages.line2 = "";
    f.app.messages.line3 = "abc";
    showMessageBox(f.app);
    EXPECT_EQ(c.getPixel(60, 410), 27);
    EXPECT_EQ(c.getPixel(690, 520), 27);
    EXPECT_EQ(c.getPixel(61, 411), 0);
    EXPECT_EQ(c.getPixel(691, 521), 0);
    EXPECT_EQ(c.getPixel(62, 412), 27);
    EXPECT_EQ(c.getPixel(692, 522), 27);
    EXPECT_EQ(c.getPixel(63, 413), 14);
    EXPECT_EQ(c.getPixel(689, 519), 14);
    EXPECT_EQ(c.getPixel(59, 409), 31);
    // A 64-character line starts at column 15 (x 112) of row 56 (y 440) and ends at column 78.
    const auto inkInColumns = [&](int row, int firstCol, int lastCol) {
        // Cells count from 1, so column 15 of row 56 covers x 112 to 119 and y 440 to 447.
        int ink = 0;
        for (int x = 8 * (firstCol - 1); x < 8 * lastCol; ++x)
            for (int y = 8 * (row - 1); y < 8 * row; ++y) ink += c.getPixel(x, y) == 0;
        return ink;
    };
    EXPECT_EQ(inkInColumns(56, 14, 14), 0);
    EXPECT_GT(inkInColumns(56, 15, 15), 0);
    EXPECT_GT(inkInColumns(56, 78, 78), 0);
    EXPECT_EQ(inkInColumns(56, 79, 79), 0);
    // Columns 9 to 86 are x 64 to 687, which keeps the count clear of the black outline at x 61
    // and 691.
    EXPECT_EQ(inkInColumns(59, 9, 86), 0);  // the empty line prints nothing inside the face
    // The start column is 47 less half the length, rounded down: 47 - 32 = 15 for 64 characters,
    // 47 - 1 = 46 for three.
    EXPECT_GT(inkInColumns(62, 46, 48), 0);  // "abc" from column 47 - 1 = 46
    EXPECT_EQ(inkInColumns(62, 45, 45), 0);
}

// From the resting pointer, (500, 400) is 100 pixels away on both axes and leaves the notice up,
// while (501, 300) is 101 pixels away in x and ends it.
TEST(FlashNotice, FlashesThenStaysUntilDismissedAndClearsTheStrip) {
    // The input function gets the start time in ms and schedules its event relative to it;
    // endsAfterS counts from the same start, so it includes the 1.2 s of flashing.
    struct Case { const char* name; std::function<void(HeadlessPlatform&, std::int64_t)> input; double endsAfterS; };
    const Case cases[] = {
        {"nothing: 10 s", [](HeadlessPlatform&, std::int64_t) {}, 1.2 + 10.0},
        {"a small move does not", [](HeadlessPlatform& p, std::int64_t t) { p.schedule(TimelineEvent::pointerMove(t + 3000, 500, 400)); }, 1.2 + 10.0},
        {"a larger move", [](HeadlessPlatform& p, std::int64_t t) { p.schedule(TimelineEvent::pointerMove(t + 3000, 501, 300)); }, 3.0},
        {"a key", [](HeadlessPlatform& p, std::int64_t t) { p.schedule(TimelineEvent::type(t + 4000, "a")); }, 4.0},
        {"a click", [](HeadlessPlatform& p, std::int64_t t) { p.schedule(TimelineEvent::buttonDown(t + 5000, kLeftButton)); }, 5.0},
        {"Shift", [](HeadlessPlatform& p, std::int64_t t) { p.schedule(TimelineEvent::keyDown(t + 2000, scan::RShift)); }, 2.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new fixture per case, so that no pointer position, pending event or elapsed time
        // carries over.
        Fixture f;
        const std::int64_t start = f.nowMs();
        k.input(f.platform, start);
        f.app.messages.notice1 = "eins";
        f.app.messages.notice2 = "zwei";
        showFlashNotice(f.app);
        EXPECT_NEAR((f.nowMs() - start) / 1000.0, k.endsAfterS, 0.1);
        EXPECT_TRUE(f.app.messages.notice1.empty());
        EXPECT_TRUE(f.app.messages.notice2.empty());
        // This pixel lies in the strip that the zoom test below finds filled with 115 while its
        // notice is up; 30 means the strip was painted over.
        EXPECT_EQ(f.app.canvas.getPixel(16, 6), 30);
        EXPECT_FALSE(f.platform.keyAvailable());  // the dismissing key was read
        EXPECT_EQ(f.platform.cursor(), SystemCursor::Arrow);
    }
}

TEST(FlashNotice, TheCloseButtonEndsTheNoticeAndIsActedOn) {
    // In the main loop: with nothing unsaved the program ends; with unsaved edits the exit
    // question comes, and Esc there goes back to the program.
    for (const int unsaved : {0, 1}) {
        SCOPED_TRACE(unsaved);
        Fixture f;
        f.app.mainLoopRunning = true;
        f.app.unsavedChanges = unsaved;
        const std::int64_t start = f.nowMs();
        // The close comes after the 1.2 s of flashing. Esc is pressed a second later so that it
        // answers the exit question, and it needs its release too, because confirmExit waits for
        // the key to come up.
        f.platform.schedule(TimelineEvent::close(start + 3000));
        f.platform.schedule(TimelineEvent::keyDown(start + 4000, scan::Esc));
        f.platform.schedule(TimelineEvent::keyUp(start + 4100, scan::Esc));
        f.app.messages.notice1 = "eins";
        EXPECT_EQ(f.ends([&] { showFlashNotice(f.app); }), unsaved == 0);
        // Well short of the 11.2 s an undisturbed notice takes, so the close must have ended it.
        EXPECT_LT(f.nowMs() - start, 4500);
        // The notice uses its own two texts; line1 is filled only when the exit question is put
        // up.
        EXPECT_EQ(f.app.messages.line1.empty(), unsaved == 0) << "the exit question was asked";
    }
}

TEST(FlashNotice, ZoomRefusalTexts) {
    Fixture f;
    f.platform.schedule(TimelineEvent::type(f.nowMs() + 2000, "x"));
    // The texts are read while the notice is up: a snapshot during it shows them.
    std::vector<ShownFrame> frames;
    f.platform.setSnapshotHandler([&](const std::string&, const ShownFrame& s) { frames.push_back(s); });
    // The snapshot at 1.5 s falls between the end of the flashing at 1.2 s and the key at 2 s that
    // dismisses the notice.
    f.platform.schedule(TimelineEvent::snapshot(f.nowMs() + 1500, "up"));
    showZoomRefusedNotice(f.app);
    // Fatal on purpose: frames[0] is read below and must exist.
    ASSERT_EQ(frames.size(), 1u);
    Canvas expected;
    // The expected strip is built with the same canvas calls, so the comparison covers the
    // background and each glyph pixel of both lines.
    expected.fillBox(0, 0, 827, 31, 115);
    expected.drawText(16, 6, "ZOOM kann nicht verändert werden, wenn eine ungespeicherte Bearbeitung vorliegt."_cp437, 0);
    expected.drawText(16, 18, "Tipp: SPEICHERN, SHIFT-Taste (löscht) oder blättern.  DANN ZOOM."_cp437, 0);
    for (int y = 0; y <= 31; ++y)
        for (int x = 0; x <= 827; ++x)
            ASSERT_EQ(frames[0].pixels[static_cast<std::size_t>(y) * Canvas::kWidth + x], expected.getPixel(x, y)) << x << "," << y;
}

TEST(ConfirmExit, EndsAtOnceWithNothingUnsaved) {
    Fixture f;
    f.app.canvas.fillBox(0, 0, 949, 703, 5);
    const std::int64_t start = f.nowMs();
    EXPECT_TRUE(f.ends([&] { confirmExit(f.app); }));
    // An exact figure is possible because the headless clock is virtual.
    EXPECT_EQ(f.nowMs() - start, 15);
    // (300, 450) lies within the area of the message box, so a box would have replaced the 5.
    EXPECT_EQ(f.app.canvas.getPixel(300, 450), 5);  // nothing was drawn
}

TEST(ConfirmExit, EscStaysAndAnyOtherKeyEnds) {
    {
        Fixture f;
        f.app.unsavedChanges = 1;
        const std::int64_t t = f.nowMs();
        // Were this key kept, it would count as "any other key" and end the program, and the check
        // for a normal return would fail.
        f.platform.schedule(TimelineEvent::type(t + 20, "q"));  // typed while the box is drawn: drained
        f.platform.schedule(TimelineEvent::keyDown(t + 500, scan::Esc));
        f.platform.schedule(TimelineEvent::keyUp(t + 900, scan::Esc));
        EXPECT_FALSE(f.ends([&] { confirmExit(f.app); }));
        EXPECT_GE(f.nowMs(), t + 900);  // returns only once Esc is up again
        EXPECT_EQ(f.app.messages.line1, "Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?");
        EXPECT_EQ(f.app.messages.line3, "ESC = weiter im Programm       BELIEBIGE TASTE = Ende");
        // The face of the box has colour 14 here while the question is up.
        EXPECT_EQ(f.app.canvas.getPixel(400, 460), 31);  // redrawn: the box is gone
    }
    {
        Fixture f;
        f.app.unsavedChanges = 1;
        const std::int64_t t = f.nowMs();
        f.platform.schedule(TimelineEvent::type(t + 700, "n"));
        EXPECT_TRUE(f.ends([&] { confirmExit(f.app); }));
        // The program ends about 30 ms after the key at 700 ms, give or take 10.
        EXPECT_NEAR(static_cast<double>(f.nowMs() - t), 700 + 30, 10);
        EXPECT_EQ(f.app.canvas.getPixel(400, 460), f.app.canvas.textBackground());  // cleared
    }
}

// A request is dropped, leaving the shape Normal, during the first seconds after the start and
// while the pointer is outside the window.
TEST(CursorShape, GraceTimePointerOutsideAndBlink) {
    {
        Fixture f;
        f.app.startTime = f.platform.clock() - 2.0;  // 2 s after start: no effect
        setCursorShape(f.app, CursorShape::Wait);
        EXPECT_EQ(f.app.cursorShape, CursorShape::Normal);
        EXPECT_TRUE(f.platform.cursorHistory().empty());
        f.app.startTime = f.platform.clock() - 3.0;
        setCursorShape(f.app, CursorShape::Wait);
        EXPECT_EQ(f.app.cursorShape, CursorShape::Wait);
        EXPECT_EQ(f.platform.cursor(), SystemCursor::Wait);
        // Made visible by a one-pixel nudge and back.
        const auto& warps = f.platform.pointerWarps();
        // Guards the index size() - 2 below.
        ASSERT_GE(warps.size(), 2u);
        EXPECT_EQ(warps[warps.size() - 2], (std::pair{401, 300}));
        // The second warp undoes the first, so the pointer ends where the user left it.
        EXPECT_EQ(warps.back(), (std::pair{400, 300}));
    }
    {
        Fixture f;
        // An x of -1 stands for a pointer outside the window.
        f.platform.schedule(TimelineEvent::pointerMove(f.nowMs(), -1, 0));
        setCursorShape(f.app, CursorShape::Cross);
        EXPECT_EQ(f.app.cursorShape, CursorShape::Normal);
    }
    {
        Fixture f;
        const std::int64_t t = f.nowMs();
        // The blink does not last: the call shows NoEntry, restores the arrow and returns after 69
        // ms in all, with Normal as the stored shape.
        setCursorShape(f.app, CursorShape::NoEntryBlink);
        EXPECT_EQ(f.app.cursorShape, CursorShape::Normal);
        EXPECT_EQ(f.platform.cursor(), SystemCursor::Arrow);
        const auto& history = f.platform.cursorHistory();
        ASSERT_GE(history.size(), 2u);
        EXPECT_EQ(history[history.size() - 2], SystemCursor::NoEntry);
        EXPECT_EQ(f.nowMs() - t, 5 + 2 + 2 + 60);
    }
}

}  // namespace
}  // namespace melo
