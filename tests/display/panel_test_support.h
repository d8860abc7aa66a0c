// Shared pieces of the right-panel drawing tests: a screen with the panel background and
// checks of outlines and colour counts.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "state/app_state.h"
#include "platform/headless/headless_platform.h"

namespace melo::paneltest {

inline constexpr int kPanel = 148;
inline constexpr int kFace = 113;

struct Screen {
    HeadlessPlatform platform;
    AppState app{platform};
    Canvas& c = app.canvas;
    Screen() { c.fillBox(831, 0, 949, 703, kPanel); }
};

// Whether every pixel of the outline of (x1,y1)-(x2,y2) has the given colour.
inline ::testing::AssertionResult boxIs(const Canvas& c, int x1, int y1, int x2, int y2, int colour) {
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y) {
            if (x != x1 && x != x2 && y != y1 && y != y2) continue;
            if (c.getPixel(x, y) != colour)
                return ::testing::AssertionFailure()
                       << "(" << x << "," << y << ") is " << c.getPixel(x, y) << ", not " << colour;
        }
    return ::testing::AssertionSuccess();
}

inline int countColour(const Canvas& c, int x1, int y1, int x2, int y2, int colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += c.getPixel(x, y) == colour;
    return n;
}

// Whether the cells from (row, column) on show `text`: the font's glyph pixels in `ink`, all
// other pixels in the face colour or, where the letters are shaded, in the shadow colour 18.
inline ::testing::AssertionResult showsCellText(const Canvas& c, int row, int column,
                                                std::string_view text, int ink, bool shaded) {
    Canvas glyphs;
    glyphs.setTextColours(1, 0);
    glyphs.locate(row, column);
    glyphs.printAt(text);
    const int x1 = 8 * (column - 1), y1 = 8 * (row - 1);
    const int x2 = x1 + 8 * static_cast<int>(text.size()) - 1, y2 = y1 + 7;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const int got = c.getPixel(x, y);
            const bool ok = glyphs.getPixel(x, y) == 1 ? got == ink
                                                       : got == kFace || (shaded && got == 18);
            if (!ok)
                return ::testing::AssertionFailure() << "\"" << text << "\": (" << x << "," << y
                                                     << ") is " << got;
        }
    return ::testing::AssertionSuccess();
}

}  // namespace melo::paneltest
