// The curve of a waiting draft over the note view: dots along the drawn ratio, white marks on
// them, and the stretch that a quiet end point added behind the drawn line in its own colour.
// Nothing is drawn over the right panel (x 800 and beyond).
//
// A long window puts far more curve positions into one column than the column has rows (at
// F10, 15-sample steps give about 170 per column): each distinct dot is drawn once per pass,
// which leaves exactly the pixels of drawing every position.
#pragma once

#include <vector>

namespace melo {

struct AppState;

// Row of a ratio relative to the line's first point: round(firstY - log2(ratio) * pixelsPerOctave).
long curveRow(const AppState& app, float ratio);

// Remembers the dot positions already drawn in the current column, for positions that come
// column by column from left to right. Drawing the same dot (same centre, radius and colour)
// twice, with only such dots in between, changes nothing.
class DotColumnMemory {
public:
    // True the first time (x, row) is offered since the column last changed.
    bool firstTime(long x, long row) {
        if (x != column_) {
            column_ = x;
            rows_.clear();
        }
        for (long r : rows_)
            if (r == row) return false;
        rows_.push_back(row);
        return true;
    }

private:
    long column_ = -1000000;
    std::vector<long> rows_;
};

// Palette index of the draft's pitch dots: orange, apart from the grey, red and blue ramps of
// the track's dots and from the colours of the drawn line.
inline constexpr int kDraftPitchColour = 6;

// Draws the draft's pitch dots (draftPitchDots) as the note view draws its own: a 3 x 5 box
// with a black centre.
void drawDraftPitchDots(AppState& app);

// Draws the draft's pitch dots and over them the curve of editDraft.startIndex .. endIndex in
// steps of 15; does nothing without a draft.
void plotDraftCurve(AppState& app);

// The same picture drawn position by position (the reference for tests and benchmarks).
void plotDraftCurveLiteral(AppState& app);

}  // namespace melo
