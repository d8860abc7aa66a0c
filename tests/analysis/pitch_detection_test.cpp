// Pitch detection of the visible window: where measured frequencies are drawn, the dots of
// sine tones on the canvas, the waveform cloud and the window buffers.
#include "analysis/pitch_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "analysis/note_grid.h"
#include "analysis/pitch_track.h"
#include "state/app_state.h"
#include "analysis/derived_sizes.h"
#include "display/note_view.h"
#include "display/time_axis.h"
#include "platform/headless/headless_platform.h"
#include "tests/analysis/loaded_track.h"

namespace melo {
namespace {

using F = DetectionFilter;

TEST(PitchDot, BandsFoldingAndShadesFollowTheRules) {
    struct Case { float hz; F filter; int voiceRange; int workPeak; int row; int colour; };
    // colour -1: no dot. Rows are nearest(2365 - 381 ln f) of the folded frequency; the
    // colour is nearest(32780 / (workPeak + 10) * 1.2 + 78) plus 0, 40 (folded up) or 80
    // (folded down); workPeak 5000 gives shade 86.
    const Case cases[] = {
        {220, F::Umit, 0, 5000, 310, 86},
        // Band limits are inclusive.
        {420, F::Umit, 0, 5000, 64, 86}, {420.5f, F::Umit, 0, 5000, 0, -1},
        {50, F::Umit, 0, 5000, 610, 126}, {49.9f, F::Umit, 0, 5000, 0, -1},
        {230, F::Bass, 0, 5000, 293, 86}, {230.1f, F::Bass, 0, 5000, 0, -1},
        {320, F::Mann, 0, 5000, 167, 86}, {321, F::Mann, 0, 5000, 0, -1},
        // The high filters halve first: HMIT 100..540, FRAU 110..740, HOCH 220..940 Hz.
        {540, F::Hmit, 0, 5000, 232, 86}, {541, F::Hmit, 0, 5000, 0, -1},
        {100, F::Hmit, 0, 5000, 610, 126}, {99, F::Hmit, 0, 5000, 0, -1},
        {110, F::Frau, 0, 5000, 574, 126}, {109, F::Frau, 0, 5000, 0, -1},
        {220, F::Hoch, 0, 5000, 574, 86}, {219, F::Hoch, 0, 5000, 0, -1},
        // Above the folding band: one octave down, and a second time above 350 Hz.
        {659, F::Frau, 1, 5000, 266, 166}, {940, F::Hoch, 1, 5000, 395, 166},
        {941, F::Hoch, 1, 5000, 0, -1},
        // Below it: one octave up (55 Hz under BASS, low position: the A2 line).
        {55, F::Bass, 1, 5000, 420, 126},
        // Outside UMIT's band.
        {659, F::Umit, 1, 5000, 0, -1}, {440, F::Umit, 0, 5000, 0, -1},
        // The staff's high position divides by 1.4983.
        {172, F::Umit, -1, 5000, 558, 86},
        // Still below the staff after one octave up (60 Hz / 1.4983 * 2 = 80.1 Hz): no dot
        // rather than one over the position bar.
        {60, F::Umit, -1, 5000, 0, -1},
        // No frequency of 0 or below gives a dot, also where the band has no lower limit.
        {0, F::Bass, 0, 5000, 0, -1}, {-10, F::Bass, 0, 5000, 0, -1},
        {-150, F::Mann, 1, 5000, 0, -1}, {-500, F::Hoch, 0, 5000, 0, -1},
        // Loudness: quieter than 1000 is not drawn; 1000 is the palest shade, 117; 26214 gives
        // exactly 79.5, which rounds to 80; anything louder 79.
        {220, F::Umit, 0, 999, 0, -1}, {220, F::Umit, 0, 1000, 310, 117},
        {220, F::Umit, 0, 26214, 310, 80}, {220, F::Umit, 0, 26215, 310, 79},
        {220, F::Umit, 0, 32767, 310, 79},
    };
    for (const Case& k : cases) {
        const std::optional<PitchDot> dot = pitchDotFor(k.hz, k.filter, k.voiceRange, k.workPeak);
        SCOPED_TRACE(testing::Message() << k.hz << " Hz, filter " << static_cast<int>(k.filter)
                                        << ", voiceRange " << k.voiceRange << ", workPeak "
                                        << k.workPeak);
        if (k.colour < 0) {
            EXPECT_FALSE(dot.has_value());
        } else {
            ASSERT_TRUE(dot.has_value());
            EXPECT_EQ(dot->row, k.row);
            EXPECT_EQ(dot->colour, k.colour);
        }
    }
    EXPECT_FALSE(pitchDotFor(std::nanf(""), F::Bass, 0, 5000).has_value());
    EXPECT_FALSE(pitchDotFor(INFINITY, F::Bass, 0, 5000).has_value());
}

TEST(PitchDot, TheFiltersStepRoundAndTheHighOnesMeasureAnOctaveUp) {
    const F order[] = {F::Bass, F::Mann, F::Umit, F::Hmit, F::Frau, F::Hoch};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(nextDetectionFilter(order[i]), order[(i + 1) % 6]) << i;
        EXPECT_EQ(previousDetectionFilter(order[i]), order[(i + 5) % 6]) << i;
        EXPECT_EQ(isHighFilter(order[i]), i >= 3) << i;
    }
}

constexpr int kWhite = 31;

class PitchDetection : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    AppState app{platform};

    void SetUp() override {
        app.canvas.setTextColours(0, kWhite);
        app.canvas.clearScreen();
    }

    // A track whose work and filtered samples are both sample(k), k = 1..count, shown from its
    // first sample in the F5 window.
    void loadTrack(int rate, long count, const std::function<int(long)>& sample) {
        test::loadTrack(app, rate, count, sample);
    }
    void loadTone(int rate, double hz, double amplitude, double seconds = 2.0) {
        loadTrack(rate, std::lround(seconds * rate), [=](long k) {
            return static_cast<int>(std::lround(amplitude * std::sin(2 * M_PI * hz * (k - 1) / rate)));
        });
    }
    void choose(F filter, int voiceRange) {
        app.settings.detectionFilter = filter;
        app.settings.voiceRange = voiceRange;
        computeNoteGrid(app);
    }
    void drawNoteView() {
        drawStaff(app);
        analyseVisibleWindow(app);
    }
    int pixel(int x, int y) const { return app.canvas.getPixel(x, y); }

    // The dot centres: the black pixels of the plot from x `fromX` on, from the top of the note
    // view to the bottom of the position bar, without the marker's black edges.
    struct Centre { int x, y; };
    std::vector<Centre> dotCentres(int fromX = 26) const {
        std::vector<Centre> out;
        for (int x = fromX; x <= 800; ++x)
            for (int y = 36; y <= 703; ++y) {
                const bool markerEdge = (x == app.view.markerLeft || x == app.view.markerRight) &&
                                        y >= 690 && y <= 701;
                if (pixel(x, y) == 0 && !markerEdge) out.push_back({x, y});
            }
        return out;
    }
};

TEST_F(PitchDetection, SineTonesAreDrawnOnTheRowsOfTheirNotes) {
    struct Case {
        const char* what;
        int rate;
        double hz;
        F filter;
        int voiceRange;
        int calibration;
        int row;         // nearest(2365 - 381 ln f) of the folded frequency
        int spread;      // further rows below it that the interpolation's jitter reaches
        double exactly;  // at least this share of the dots on `row` itself
        int rampLow, rampHigh;
    };
    // Grey ramp 79..117, red 119..157 (folded up), blue 159..197 (folded down).
    const Case cases[] = {
        {"220 Hz, UMIT: the A3 line", 44100, 220, F::Umit, 0, 440, 310, 0, 1.0, 79, 117},
        {"220 Hz, UMIT at 96 kHz", 96000, 220, F::Umit, 0, 440, 310, 0, 1.0, 79, 117},
        {"220 Hz, HMIT, low position", 44100, 220, F::Hmit, 1, 440, 420, 0, 1.0, 79, 117},
        {"55 Hz, BASS, low position: red on A2", 44100, 55, F::Bass, 1, 440, 420, 0, 1.0, 119, 157},
        {"659 Hz, FRAU, low position: blue on E4", 44100, 659, F::Frau, 1, 440, 266, 2, 0.8, 159,
         197},
        {"659 Hz, FRAU at 96 kHz", 96000, 659, F::Frau, 1, 440, 266, 0, 1.0, 159, 197},
        {"430 Hz with A = 430, HOCH: the line labelled A4", 44100, 430, F::Hoch, 0, 430, 310, 1, 0.4,
         79, 117},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        app.settings.calibrationHz = static_cast<std::int16_t>(k.calibration);
        loadTone(k.rate, k.hz, 10000);
        choose(k.filter, k.voiceRange);
        // 60 periods, so that the dots stand about 13 pixels apart and each shows its centre.
        app.view.lengthSamples = static_cast<std::int32_t>(std::lround(60 * k.rate / k.hz));
        drawNoteView();
        std::vector<Centre> centres = dotCentres();
        // The window's first crossing is measured from its start and may stray.
        ASSERT_FALSE(centres.empty());
        centres.erase(centres.begin());
        // About 58 more crossings lie in the examined part; on a note line one centre in four
        // may fall on a pixel of the dotted line.
        EXPECT_GE(centres.size(), 40u);
        std::map<int, int> rows;
        for (const Centre& c : centres) ++rows[c.y];
        ASSERT_FALSE(rows.empty());
        EXPECT_GE(rows.begin()->first, k.row);
        EXPECT_LE(rows.rbegin()->first, k.row + k.spread);
        EXPECT_GE(rows[k.row], k.exactly * static_cast<double>(centres.size()));
        // The 3 x 5 box around each centre has the colour of its ramp, but where the dotted
        // semitone line crosses it.
        for (const Centre& c : centres)
            for (int y = c.y - 2; y <= c.y + 2; ++y)
                for (int x = c.x - 1; x <= c.x + 1; ++x) {
                    const int colour = pixel(x, y);
                    if ((x == c.x && y == c.y) || colour == 57) continue;
                    ASSERT_GE(colour, k.rampLow) << "dot at " << c.x << "," << c.y;
                    ASSERT_LE(colour, k.rampHigh) << "dot at " << c.x << "," << c.y;
                }
    }
}

// The whole-track measurement of the intonation report keeps exactly the periods the note view
// draws: 220 Hz and 330 Hz give points on the rows of their dots, 440 Hz (above FILTER UMIT's
// band) none, as it gives no dots.
TEST_F(PitchDetection, TheWholeTrackMeasurementKeepsThePeriodsTheViewDraws) {
    constexpr int kRate = 44100;
    loadTrack(kRate, 3 * kRate, [](long k) {
        const double t = static_cast<double>(k - 1) / kRate;
        const double hz = t < 0.5 ? 220.0 : t < 1.0 ? 330.0 : 440.0;
        return static_cast<int>(std::lround(12000.0 * std::sin(2 * M_PI * hz * t)));
    });
    ASSERT_EQ(app.view.lengthSamples, 68355);  // the F5 window: 1.55 s
    drawNoteView();
    const long window = app.view.lengthSamples;
    // The window as a track of window + 1 samples: the same first crossing, the same envelope.
    const std::vector<PitchPoint> points =
        measurePitchTrack(app.filteredTrack.samples.at(1), app.workTrack.samples.data() + 1, window + 1,
                          {.sampleRate = kRate, .filter = F::Umit}, 0);
    ASSERT_FALSE(points.empty());
    std::vector<std::pair<long, int>> predicted;  // column and row of each point's dot
    int at220 = 0, at330 = 0;
    for (const PitchPoint& p : points) {
        const double index = p.timeSeconds * kRate;
        const auto dot = pitchDotFor(static_cast<float>(p.frequencyHz), F::Umit, 0, static_cast<std::int32_t>(p.level));
        ASSERT_TRUE(dot) << "a point the view would not draw at " << p.timeSeconds;
        predicted.emplace_back(std::lround(index / static_cast<double>(window) * 774.0 + 26.0), dot->row);
        EXPECT_LT(p.timeSeconds, 1.0 + 0.01) << "440 Hz lies outside the band";
        if (std::fabs(p.frequencyHz - 220.0) < 1.0) ++at220;
        if (std::fabs(p.frequencyHz - 330.0) < 1.5) ++at330;
    }
    EXPECT_NEAR(at220, 110, 3);  // half a second of each
    EXPECT_NEAR(at330, 165, 3);
    // Every dot centre the view shows belongs to a point in its column (give or take the few
    // samples between the crossing test and the interpolated crossing) and on its row.
    const std::vector<Centre> centres = dotCentres();
    ASSERT_GT(centres.size(), 100u);
    for (const Centre& c : centres) {
        const bool matched = std::any_of(predicted.begin(), predicted.end(), [&](const auto& d) {
            return std::abs(d.first - c.x) <= 1 && d.second == c.y;
        });
        EXPECT_TRUE(matched) << "a dot at (" << c.x << ", " << c.y << ") without a point";
    }
}

TEST_F(PitchDetection, AnOffsetLevelStillMeasuresThePeriod) {
    // The crossings are taken at noteOffset times the filtered envelope, which decays between
    // the peaks; the period stays that of the tone, within a row either side at the larger
    // offsets.
    struct Case { float offset; int lowest, highest; };
    const Case cases[] = {{0.33f, 310, 310}, {-0.34f, 310, 310}, {0.66f, 309, 311}, {-0.67f, 309, 311}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "noteOffset " << k.offset);
        SetUp();
        loadTone(44100, 220, 10000);
        choose(F::Umit, 0);
        app.settings.noteOffset = k.offset;
        app.filteredEnvelope = 0;
        app.view.lengthSamples = std::lround(60 * 44100 / 220.0);
        drawNoteView();
        std::vector<Centre> centres = dotCentres();
        ASSERT_FALSE(centres.empty());
        centres.erase(centres.begin());
        EXPECT_GE(centres.size(), 40u);
        for (const Centre& c : centres) {
            EXPECT_GE(c.y, k.lowest) << "x " << c.x;
            EXPECT_LE(c.y, k.highest) << "x " << c.x;
        }
    }
}

TEST_F(PitchDetection, NoDotsOutsideTheBandForQuietNotesOrBelowTheStaff) {
    struct Case { const char* what; double hz; double amplitude; F filter; int voiceRange; int calibration; };
    const Case cases[] = {
        {"659 Hz is above UMIT's band", 659, 10000, F::Umit, 1, 440},
        {"a 430 Hz tone measures 440 Hz with A = 430, above UMIT's 420", 430, 10000, F::Umit, 0, 430},
        {"workPeak stays below 1000", 220, 900, F::Umit, 0, 440},
        {"60 Hz in the high position would fall on the position bar", 60, 10000, F::Umit, -1, 440},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        app.settings.calibrationHz = static_cast<std::int16_t>(k.calibration);
        loadTone(44100, k.hz, k.amplitude);
        choose(k.filter, k.voiceRange);
        drawNoteView();
        EXPECT_TRUE(dotCentres().empty()) << dotCentres().size() << " dots, the first at "
                                          << dotCentres()[0].x << "," << dotCentres()[0].y;
        // The waveform is drawn all the same.
        int grey = 0;
        for (int x = 26; x <= 800; ++x)
            for (int y = 197; y <= 509; ++y) grey += pixel(x, y) == 7;
        EXPECT_GT(grey, 774);
    }
}

TEST_F(PitchDetection, DottedSemitoneLinesPassThroughTheDots) {
    loadTone(44100, 220, 10000);
    choose(F::Umit, 0);
    drawNoteView();
    // The dots of 220 Hz sit on the A3 line (y 310); one pixel in four of it, from x 29 on,
    // is dotted over them in colour 57.
    int dotted = 0;
    for (int x = 29; x <= 797; x += 4) {
        EXPECT_EQ(pixel(x, 310), 57) << "x " << x;
        dotted += pixel(x, 309) != 1 && pixel(x, 309) != kWhite;  // a dot's box around it
    }
    EXPECT_GT(dotted, 150);
}

// The waveform cloud, on a window of 1548 samples: sample i lies at x = nearest(i / 2 + 26).
class PitchDetectionWaveform : public PitchDetection {
protected:
    static constexpr long kLength = 1548;
    void SetUp() override {
        PitchDetection::SetUp();
        // Work samples -2309 (y 353 - trunc(-10.995) = 363), filtered +2309 (y 343, only drawn
        // in the detail view); from window sample 1450 on, past the last examined one, work
        // samples +4200 (y 333).
        loadTrack(44100, 20000, [](long k) { return k - 1 >= 1450 ? 4200 : -2309; });
        for (long k = 1; k <= 20000; ++k) app.filteredTrack.samples[k] = 2309;
        app.view.lengthSamples = kLength;
    }
};

TEST_F(PitchDetectionWaveform, GreyOnWhiteDarkerInsideCommittedStretches) {
    // Committed: absolute samples 6 to 401, so window samples 6..399 lie strictly inside.
    // The list fills entries 1 .. historyCount; entry 0 is not a stretch.
    app.undo.historyCount = 1;
    app.undo.historyStart[1] = 6;
    app.undo.historyEnd[1] = 401;
    app.undo.historyStart[0] = 1000;
    app.undo.historyEnd[0] = 1400;
    app.canvas.setPixel(300, 363, 5);  // not white: stays
    analyseVisibleWindow(app);

    EXPECT_EQ(pixel(26, 363), kWhite);  // the loop starts at sample 2
    EXPECT_EQ(pixel(27, 363), 7);
    // Samples 3, 4, 5 share x 28 (27.5 and 28.5 round to even); 5 is not inside.
    EXPECT_EQ(pixel(28, 363), 7);
    EXPECT_EQ(pixel(29, 363), 25);   // sample 6 is the first one inside
    EXPECT_EQ(pixel(226, 363), 25);  // sample 399 (x 225.5 -> 226) is the last one inside
    EXPECT_EQ(pixel(227, 363), 7);
    EXPECT_EQ(pixel(300, 363), 5);
    EXPECT_EQ(pixel(750, 363), 7);  // sample 1449 is the last one examined
    EXPECT_EQ(pixel(751, 363), kWhite);
    for (int x = 0; x < Canvas::kWidth; ++x) {
        ASSERT_EQ(pixel(x, 364), kWhite) << "x " << x;  // truncated toward zero, not floored
        ASSERT_EQ(pixel(x, 333), kWhite) << "x " << x;  // the last 100 samples are not examined
        ASSERT_EQ(pixel(x, 343), kWhite) << "x " << x;  // no filtered signal outside detail view
    }
}

TEST_F(PitchDetectionWaveform, DetailViewAddsTheFilteredSignal) {
    app.view.detailMode = true;
    app.canvas.setPixel(300, 343, 5);
    analyseVisibleWindow(app);
    EXPECT_EQ(pixel(27, 343), 2);
    EXPECT_EQ(pixel(300, 343), 2);
    EXPECT_EQ(pixel(750, 343), 2);
    EXPECT_EQ(pixel(751, 343), kWhite);
    EXPECT_EQ(pixel(400, 363), 7);
}

TEST_F(PitchDetectionWaveform, OnlyWhitePixelsAreDrawnSoTheStaffStaysOnTop) {
    drawStaff(app);
    // The G3 line is a three-pixel box at y 353..355: a silent window leaves it as it is.
    for (long k = 1; k <= 20000; ++k) app.workTrack.samples[static_cast<std::size_t>(k)] = 0;
    analyseVisibleWindow(app);
    for (int x = 26; x <= 800; ++x) ASSERT_EQ(pixel(x, 353), 1) << "x " << x;
}

TEST_F(PitchDetectionWaveform, RefreshesTheWindowBuffersAndCarriesTheEnvelopeOver) {
    app.view.startSample = 101;
    app.workTrack.samples[101] = 1234;
    app.workTrack.samples[101 + kLength] = -4321;
    app.filteredTrack.samples[101 + kLength] = 77;
    analyseVisibleWindow(app);
    EXPECT_EQ(app.windows.sourceWindow[0], 1234);
    EXPECT_EQ(app.windows.sourceWindow[1], -2309);
    EXPECT_EQ(app.windows.sourceWindow[kLength], -4321);
    EXPECT_EQ(app.windows.filteredWindow[0], 2309);
    EXPECT_EQ(app.windows.filteredWindow[kLength], 77);
    // Each examined sample: max(envelope, 2309), then times 0.997: nearest(2302.07) = 2302.
    EXPECT_EQ(app.filteredEnvelope, 2302);
}

// The measurement written out step by step as the note view defines it (waveform pixel, both
// decaying peaks, the crossing level, the interpolated crossing, the dot rules, the skip), with
// the guards the program keeps: no dot for a period that is not positive or for a frequency
// still below the staff after folding, and no new test within 2w samples of a crossing.
void drawReferencePass(AppState& app) {
    Canvas& canvas = app.canvas;
    const long fs = app.workTrack.sampleRate, len = app.view.lengthSamples, s0 = app.view.startSample;
    const auto filtered = [&](long i) { return static_cast<long>(app.filteredTrack.samples[s0 + i]); };
    const auto source = [&](long i) { return static_cast<long>(app.workTrack.samples[static_cast<std::size_t>(s0 + i)]); };
    const auto nearest = [](double v) { return static_cast<long>(std::nearbyint(v)); };
    const F filter = app.settings.detectionFilter;
    const bool high = filter == F::Hmit || filter == F::Frau || filter == F::Hoch;
    const bool longSkip = !high;
    const float bands[6][2] = {{-1e30f, 230}, {-1e30f, 320}, {50, 420}, {50, 270}, {55, 370}, {110, 470}};

    double previousCrossing = 0.0;
    long workPeak = 0, envelope = app.filteredEnvelope;
    const long w = static_cast<long>(std::floor(fs * 2.1 / 44100.0));
    const long frequencyScale = fs * 440 / app.settings.calibrationHz;
    const float decay = fs <= 50000 ? 0.997f : fs <= 79000 ? 0.998f : 0.9985f;
    long i = 1;
    do {
        i = i + 1;
        const long x = nearest(static_cast<double>(i) / static_cast<double>(len) * 774.0 + 26.0);
        const long wy = 353 - source(i) / 210;
        if (canvas.getPixel(x, wy) == kWhite) canvas.setPixel(x, wy, 7);
        envelope = nearest(static_cast<double>(std::max(envelope, std::abs(filtered(i)))) * decay);
        workPeak = nearest(static_cast<double>(std::max(workPeak, std::abs(source(i)))) * decay);
        const long level = nearest(static_cast<double>(envelope) * app.settings.noteOffset);
        if (!(filtered(i - w) - level < -20 && filtered(i + w) - level > 20)) continue;
        const double pos = static_cast<double>(i - 2) + static_cast<double>(2 * w + 1) *
                                                            static_cast<double>(-filtered(i - w)) /
                                                            static_cast<double>(filtered(i + w) - filtered(i - w));
        float f = static_cast<float>(static_cast<double>(frequencyScale) / (pos - previousCrossing));
        previousCrossing = pos;
        [&] {
            if (workPeak < 1000 || !(f > 0.0f)) return;
            if (high) f = f / 2.0f;
            const float* band = bands[static_cast<int>(filter)];
            if (f < band[0] || f > band[1]) return;
            if (app.settings.voiceRange == -1) f = static_cast<float>(f / 1.4983);
            if (app.settings.voiceRange == 1) f = static_cast<float>(f * 1.4983);
            int tag = 0;
            if (f < 86.0f) f = 2.0f * f, tag = 40;
            if (f < 86.0f) return;
            if (f > 445.0f) {
                f = f / 2.0f, tag = 80;
                if (f > 350.0f) f = f / 2.0f;
            }
            const long colour = nearest(32780.0 / static_cast<double>(workPeak + 10) * 1.2 + 78.0) + tag;
            const long y = nearest(2365.0 - 381.0 * std::log(static_cast<double>(f)));
            canvas.fillBox(x - 1, y - 2, x + 1, y + 2, static_cast<int>(colour));
            canvas.setPixel(x, y, 0);
        }();
        const long crossingAt = i;
        i = nearest(static_cast<double>(i) + static_cast<double>(fs) / 22000.0);
        if (longSkip) i = nearest(static_cast<double>(i) + static_cast<double>(fs) / 3000.0);
        i = std::max(i, crossingAt + 2 * w);
    } while (!(i > len - 100));
    app.filteredEnvelope = static_cast<std::int16_t>(envelope);
    drawSemitoneDots(app);
    drawTimeAxis(app);
}

// Pixel for pixel what the step-by-step measurement draws, on a glide from 60 to 600 Hz whose
// loudness swells and fades (quiet stretches, red and blue folds, out-of-band stretches), with
// every filter, voice range, OFFSET step and a calibration, and with an envelope carried over.
TEST_F(PitchDetection, DrawsExactlyTheStepByStepMeasurement) {
    struct Case {
        int rate;
        F filter;
        int voiceRange;
        float offset;
        int calibration;
    };
    const Case cases[] = {
        {44100, F::Umit, 0, 0.0f, 440},    {44100, F::Bass, 1, 0.33f, 440}, {48000, F::Mann, 1, -0.34f, 445},
        {96000, F::Hmit, 1, 0.66f, 440},   {44100, F::Frau, 1, -0.67f, 430}, {96000, F::Hoch, -1, 0.0f, 440},
        {88200, F::Umit, -1, 0.33f, 400},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, filter " << static_cast<int>(k.filter) << ", range "
                                        << k.voiceRange << ", offset " << k.offset << ", A " << k.calibration);
        SetUp();
        const double seconds = 1.6;
        double phase = 0.0;
        loadTrack(k.rate, std::lround(seconds * k.rate), [&, last = 0L](long n) mutable {
            const double t = static_cast<double>(n - 1) / k.rate;
            const double hz = 60.0 * std::pow(10.0, t / seconds);
            if (n != last) phase += 2 * M_PI * hz / k.rate, last = n;
            const double loud = 200.0 + 14000.0 * std::sin(M_PI * t / seconds) * (0.6 + 0.4 * std::sin(9.0 * t));
            return static_cast<int>(std::lround(loud * (std::sin(phase) + 0.3 * std::sin(2 * phase + 1.0))));
        });
        choose(k.filter, k.voiceRange);
        app.settings.noteOffset = k.offset;
        app.settings.calibrationHz = static_cast<std::int16_t>(k.calibration);
        drawStaff(app);
        const PixelImage staff = app.canvas.copyRegion(0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1);
        app.filteredEnvelope = 3000;
        analyseVisibleWindow(app);
        const std::vector<std::uint8_t> drawn(app.canvas.pixels(), app.canvas.pixels() + Canvas::kWidth * Canvas::kHeight);
        const std::int16_t envelopeAfter = app.filteredEnvelope;

        app.canvas.pasteRegion(0, 0, staff);
        app.filteredEnvelope = 3000;
        drawReferencePass(app);
        EXPECT_EQ(envelopeAfter, app.filteredEnvelope);
        int differing = 0, dots = 0;
        for (int y = 0; y < Canvas::kHeight; ++y)
            for (int x = 0; x < Canvas::kWidth; ++x) {
                const int expected = app.canvas.getPixel(x, y), got = drawn[static_cast<std::size_t>(y * Canvas::kWidth + x)];
                if (expected >= 79 && expected <= 197) ++dots;
                if (expected != got && ++differing <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << "): " << got << " instead of " << expected;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(dots, 200) << "the glide is drawn";
    }
}

TEST_F(PitchDetection, WithoutAFilteredTrackNothingIsMeasured) {
    loadTone(44100, 220, 10000);
    app.filteredTrack.samples.reset(0, -1);
    analyseVisibleWindow(app);
    EXPECT_EQ(pixel(400, 353), kWhite);
    EXPECT_EQ(pixel(29, 310), 57);  // the semitone lines are still drawn
}

}  // namespace
}  // namespace melo
