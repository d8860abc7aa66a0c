// The texts of the full-screen help pages as data: per page its frame, its lines at their row
// offsets and the rules between its blocks. help_pages.cpp draws them with one function.
#pragma once

#include <span>

namespace melo {

// The frame of a page: left x0, top y0, width w, height h.
struct HelpPageFrame {
    int x0, y0, w, h;
};

// A value appended to a line's text (after `text`, followed by `after`).
enum class LineValue { None, MaxUndos, WorkPath, AccompPath, LeiState };
// Lines that are shown only with or without a loaded accompaniment.
enum class LineShown { Always, WithAccompaniment, WithoutAccompaniment };

struct HelpPageLine {
    int rowOffset;
    const char* text;  // UTF-8
    LineValue value = LineValue::None;
    const char* after = "";
    LineShown shown = LineShown::Always;
};

struct HelpPage {
    HelpPageFrame frame;
    std::span<const HelpPageLine> lines;
    // Rules, each as its pixel distance below the page's first text row.
    std::span<const int> rules;
};

// The page of a help topic, or nullptr for a topic without a page of this kind (the VIBRATO
// page, with its settings, is drawn by its own code).
const HelpPage* helpPageFor(int topic);

extern const HelpPage kWelcomePageOne;
extern const HelpPage kWelcomePageTwo;
extern const HelpPage kAccompanimentPage;

}  // namespace melo
