/*
 * Checks the hints drawn over the note view, and the busy square, by comparing canvas pixels with
 * expected texts and dither grids. The hint tests share a Screen whose initial state brings up
 * only the key and mixing hints: the accompaniment is the work track's own file and both volumes
 * are equal. A test changes the paths or volumes before drawing to bring up the hint that depends
 * on them. Text lies over dither, so showsHintLine looks only at glyph pixels and showsDither only
 * at the border of the grid.
 */
#include "display/detune_hints.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "state/app_state.h"
#include "display/busy_indicator.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

constexpr int kWhite = 31;

// The texts as the font draws them (code page 437: 0x84 is a-umlaut, 0x81 u-umlaut).
constexpr std::string_view kSameFile1 =
    "DETUNE Tipp: Hole dieselbe WAV-Datei als Begleitstimme (F3) und";
constexpr std::string_view kSameFile2 =
    "             stelle linken Laustst\x84" "rkeregler leiser, den rechten laut.";
// The literal is split after \x81 because a hex escape takes in all hex digits that follow, and
// the b and e of the next word would be read as part of it.
constexpr std::string_view kKeys =
    "DETUNE:   Tasten 1-9. KORREKTUR ist vor\x81" "bergehend ausgeschaltet.";
constexpr std::string_view kVolume =
    "DETUNE  Tipp:  stelle linken Laustst\x84" "rkeregler leise, den rechten laut.";
constexpr std::string_view kMix1 =
    "DETUNE  Tipp:  Die verstimmte Version in einer DAW leise mit dem Original";
constexpr std::string_view kMix2 =
    "               mixen und mit einem Equalizer klanglich ver\x84" "ndern.";

// The order of the members matters, because they are built as declared: app is made from platform,
// and c refers to the canvas inside app.
struct Screen {
    HeadlessPlatform platform;
    AppState app{platform};
    Canvas& c = app.canvas;
    Screen() {
        c.fillBox(0, 35, 827, 703, kWhite);
        app.workTrack.path = "/SONGS/VOCAL.WAV";
        app.accompaniment.path = "/SONGS/VOCAL.WAV";
        app.settings.soloVolume = 0.5f;
        app.settings.accompVolume = 0.5f;
    }
};

// A text line drawn in black at (x, y) over a copy in colour 7 one pixel lower right.
::testing::AssertionResult showsHintLine(const Canvas& c, int x, int y, std::string_view text) {
    // The text is drawn alone on two scratch canvases in colour 1, which then serve as masks for
    // the black copy and the shifted light one.
    Canvas black, light;
    black.drawText(x, y, text, 1);
    light.drawText(x + 1, y + 1, text, 1);
    int lightSeen = 0;
    for (int py = y; py <= y + 8; ++py)
        for (int px = x; px <= x + 8 * static_cast<int>(text.size()); ++px) {
            const int got = c.getPixel(px, py);
            // Black wins where the copies overlap, so the light mask counts only outside the black
            // one. Pixels in neither mask are ignored, because the dither shows there.
            if (black.getPixel(px, py) == 1) {
                if (got != 0)
                    return ::testing::AssertionFailure()
                           << "black copy: (" << px << "," << py << ") is " << got;
            } else if (light.getPixel(px, py) == 1) {
                if (got != 7)
                    return ::testing::AssertionFailure()
                           << "light copy: (" << px << "," << py << ") is " << got;
                ++lightSeen;
            }
        }
    if (lightSeen == 0) return ::testing::AssertionFailure() << "no light copy";
    return ::testing::AssertionSuccess();
}

// The dither of colour `colour` on every second pixel of every second row from (x1, y1):
// checked along the grid's outer rows and columns (which no text reaches), with the
// pixels between the grid points left as they were.
::testing::AssertionResult showsDither(const Canvas& c, int x1, int x2, int y1, int y2,
                                       int colour, int between) {
    // The last grid point is the given end or the pixel before it: from 95 to 740 the steps of two
    // reach 739, and from 85 to 140 they reach 139.
    const int xLast = x1 + (x2 - x1) / 2 * 2, yLast = y1 + (y2 - y1) / 2 * 2;
    const auto expect = [&](int x, int y, int want) -> bool { return c.getPixel(x, y) == want; };
    for (int x = x1; x <= xLast; x += 2)
        for (int y : {y1, yLast})
            if (!expect(x, y, colour) || (x < xLast && !expect(x + 1, y, between)))
                return ::testing::AssertionFailure() << "row " << y << " at x " << x << ": "
                                                     << c.getPixel(x, y) << " "
                                                     << c.getPixel(x + 1, y);
    for (int y = y1; y <= yLast; y += 2)
        for (int x : {x1, xLast})
            if (!expect(x, y, colour) || (y < yLast && !expect(x, y + 1, between)))
                return ::testing::AssertionFailure() << "column " << x << " at y " << y;
    return ::testing::AssertionSuccess();
}

TEST(DetuneHints, FirstHintOnlyWhileTheAccompanimentIsAnotherFile) {
    struct Case { const char* accompaniment; bool shown; };
    for (const Case& k : {Case{"/SONGS/VOCAL.WAV", false}, Case{"", true},
                          Case{"/SONGS/BAND.WAV", true}}) {
        SCOPED_TRACE(k.accompaniment);
        Screen s;
        s.app.accompaniment.path = k.accompaniment;
        drawDetuneHints(s.app);
        if (k.shown) {
            // Colour 30 on odd columns of odd rows, colour 3 on even columns of even rows.
            EXPECT_TRUE(showsDither(s.c, 95, 740, 85, 140, 30, kWhite));
            EXPECT_TRUE(showsDither(s.c, 96, 739, 86, 139, 3, kWhite));
            EXPECT_EQ(s.c.getPixel(96, 85), kWhite);
            EXPECT_EQ(s.c.getPixel(95, 86), kWhite);
            EXPECT_TRUE(showsHintLine(s.c, 120, 100, kSameFile1));
            EXPECT_TRUE(showsHintLine(s.c, 120, 116, kSameFile2));
        }
        // When the hint is shown, only pixels outside its grids count, which end at x 739 and y
        // 139; when it is not, the whole band must still be white.
        int drawn = 0;
        for (int y = 83; y <= 142; ++y)
            for (int x = 0; x <= 827; ++x)
                if (x < 95 || x > 739 || y < 85 || y > 139 || !k.shown)
                    drawn += s.c.getPixel(x, y) != kWhite;
        EXPECT_EQ(drawn, 0);
    }
}

TEST(DetuneHints, KeyAndMixingHintsAreAlwaysShown) {
    Screen s;
    drawDetuneHints(s.app);
    EXPECT_TRUE(showsDither(s.c, 95, 740, 550, 575, 3, kWhite));
    EXPECT_TRUE(showsHintLine(s.c, 120, 560, kKeys));
    EXPECT_TRUE(showsDither(s.c, 95, 740, 613, 665, 3, kWhite));
    EXPECT_TRUE(showsHintLine(s.c, 120, 625, kMix1));
    EXPECT_TRUE(showsHintLine(s.c, 120, 647, kMix2));
    // Nothing around them, and no third hint between them.
    for (auto [x, y] : {std::pair{95, 548}, {93, 550}, {741, 550}, {740, 574}, {95, 576},
                        {95, 590}, {95, 611}, {95, 667}, {741, 665}})
        EXPECT_EQ(s.c.getPixel(x, y), kWhite) << x << "," << y;
}

TEST(DetuneHints, VolumeHintNeedsAnAccompanimentAndAWorkTrackOverOneAndAHalfTimesAsLoud) {
    struct Case { const char* accompaniment; float solo, accomp; bool shown; };
    // The limit is strict: 0.75, 0.5 and 1.5 are exact as floats, so the third case hits equality
    // without rounding. A volume of 0.7 gives a limit of about 1.05, which 1.0 misses, and with
    // 0.0 even 0.2 is above it.
    const Case cases[] = {
        {"/SONGS/BAND.WAV", 1.0f, 0.5f, true},
        {"/SONGS/BAND.WAV", 0.2f, 0.0f, true},
        {"/SONGS/BAND.WAV", 0.75f, 0.5f, false},  // exactly 1.5 times
        {"/SONGS/BAND.WAV", 1.0f, 0.7f, false},
        {"", 1.0f, 0.0f, false},                  // no accompaniment
        {"/SONGS/VOCAL.WAV", 1.0f, 0.5f, true},   // the same file counts as accompaniment
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << k.accompaniment << "\" " << k.solo << " "
                                          << k.accomp);
        Screen s;
        s.app.accompaniment.path = k.accompaniment;
        s.app.settings.soloVolume = k.solo;
        s.app.settings.accompVolume = k.accomp;
        drawDetuneHints(s.app);
        if (k.shown) {
            EXPECT_TRUE(showsDither(s.c, 95, 740, 574, 599, 3, kWhite));
            EXPECT_TRUE(showsHintLine(s.c, 120, 584, kVolume));
        } else {
            int drawn = 0;
            // The count starts at 576 because the key hint's dither, drawn in these cases too, has
            // its last row at 574, which is also the first row of this hint.
            for (int y = 576; y <= 605; ++y)
                for (int x = 0; x <= 827; ++x) drawn += s.c.getPixel(x, y) != kWhite;
            EXPECT_EQ(drawn, 0);
        }
    }
}

TEST(DetuneHints, TheFirstHintWaitsATenthOfASecondUnlessAKeyIsWaiting) {
    struct Case { bool key; bool waitsTheWholeTime; };
    for (const Case& k : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(k.key);
        Screen s;
        // Another file brings up the first hint, the one that waits; the equal volumes keep the
        // volume hint away.
        s.app.accompaniment.path = "/SONGS/BAND.WAV";
        if (k.key) s.platform.schedule(TimelineEvent::type(0, "5"));
        drawDetuneHints(s.app);
        if (k.waitsTheWholeTime) {
            EXPECT_GE(s.platform.elapsedUs(), 100'000);
        } else {
            EXPECT_LT(s.platform.elapsedUs(), 50'000);
            EXPECT_EQ(s.platform.readKey(), "5");  // the key stays for the caller
        }
    }
}

TEST(BusyIndicator, SquareDarkensTowardsItsCentreAndClearsToTheNoticeColour) {
    HeadlessPlatform platform;
    AppState app(platform);
    Canvas& c = app.canvas;
    c.fillBox(0, 0, 827, 31, 30);
    showBusyIndicator(app, true);
    // Ring i is a square outline i pixels inside the edge: ring 0 has colour 115, and ring 10 is
    // the centre pixel (803, 16) with 115 - 20 = 95. The samples are its four corners and the
    // middles of its top and left sides.
    for (int i = 0; i <= 10; ++i) {
        const int colour = 115 - 2 * i;
        for (auto [x, y] : {std::pair{793 + i, 6 + i}, {813 - i, 6 + i}, {793 + i, 26 - i},
                            {813 - i, 26 - i}, {803, 6 + i}, {793 + i, 16}})
            EXPECT_EQ(c.getPixel(x, y), colour) << x << "," << y;
    }
    EXPECT_EQ(c.getPixel(803, 16), 95);
    for (auto [x, y] : {std::pair{792, 6}, {814, 26}, {793, 5}, {813, 27}})
        EXPECT_EQ(c.getPixel(x, y), 30) << x << "," << y;
    showBusyIndicator(app, false);
    // Clearing leaves 115 in the square, not the 30 that was there before it was shown. ASSERT
    // stops at the first wrong pixel instead of reporting up to 441 of them.
    for (int y = 6; y <= 26; ++y)
        for (int x = 793; x <= 813; ++x) ASSERT_EQ(c.getPixel(x, y), 115) << x << "," << y;
    for (auto [x, y] : {std::pair{792, 6}, {814, 26}, {793, 5}, {813, 27}})
        EXPECT_EQ(c.getPixel(x, y), 30) << x << "," << y;
}

}  // namespace
}  // namespace melo
