// The pitch measurement of a window as data, without a canvas: the dots of known tones, the
// waveform cloud with kept edits, the parts of the picture asked for, and the note view drawing
// exactly what the measurement gives.
#include "analysis/window_measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "analysis/pitch_detection.h"
#include "display/note_view.h"
#include "display/time_axis.h"
#include "platform/headless/headless_platform.h"
#include "tests/analysis/loaded_track.h"

namespace melo {
namespace {

using F = DetectionFilter;

// A window held in plain arrays with guard entries of 0 on both sides.
struct Window {
    static constexpr long kGuard = 16;
    std::vector<std::int16_t> filtered, source;
    long length = 0;

    Window(long len, const std::function<int(long)>& filteredAt, const std::function<int(long)>& sourceAt)
        : filtered(static_cast<std::size_t>(len + 1 + 2 * kGuard), 0),
          source(static_cast<std::size_t>(len + 1 + 2 * kGuard), 0),
          length(len) {
        for (long i = 0; i <= len; ++i) {
            filtered[static_cast<std::size_t>(i + kGuard)] = static_cast<std::int16_t>(filteredAt(i));
            source[static_cast<std::size_t>(i + kGuard)] = static_cast<std::int16_t>(sourceAt(i));
        }
    }
    WindowSamples samples() const { return {filtered.data() + kGuard, source.data() + kGuard, length}; }
};

int sine(double hz, double amplitude, long i, int rate) {
    return static_cast<int>(std::lround(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate)));
}

TEST(WindowMeasurement, ATwoHundredTwentyHertzToneGivesItsPeriodsOnTheA3Row) {
    constexpr int kRate = 44100;
    const Window w(20000, [](long i) { return sine(220, 10000, i, kRate); },
                   [](long i) { return sine(220, 10000, i, kRate); });
    const WindowMeasurement m = measureWindow(w.samples(), {.sampleRate = kRate, .filter = F::Umit}, 0, 0);
    // 20000 samples of 200.45 each, the last 100 unexamined: about 99 crossings, the first
    // measured from the window's start.
    ASSERT_GE(m.dots.size(), 95u);
    for (std::size_t k = 1; k < m.dots.size(); ++k) {
        const MeasuredDot& d = m.dots[k];
        SCOPED_TRACE(testing::Message() << "dot " << k << " at sample " << d.sample);
        EXPECT_NEAR(d.crossing.frequency, 220.0, 1.0);
        EXPECT_NEAR(d.crossing.period, kRate / 220.0, 0.5);
        EXPECT_NEAR(d.crossing.position - m.dots[k - 1].crossing.position, d.crossing.period, 1e-9);
        EXPECT_EQ(d.dot.row, 310);  // nearest(2365 - 381 ln 220)
        EXPECT_GE(d.dot.colour, 79);
        EXPECT_LE(d.dot.colour, 117);
        EXPECT_GT(d.sample, m.dots[k - 1].sample);
        EXPECT_EQ(d.x, std::lround(26.0 + 774.0 * static_cast<double>(d.sample) / 20000.0));
    }
    EXPECT_LE(m.dots.back().sample, 20000 - 99);
    // Only the dots were asked for.
    EXPECT_TRUE(m.waveform.empty());
    EXPECT_TRUE(m.filteredTrace.empty());
    // The envelope ends between the tone's peak, decayed once, and that decayed over a period.
    EXPECT_LE(m.envelope, 9970);
    EXPECT_GE(m.envelope, std::lround(10000.0 * std::pow(0.997, 201)));
}

TEST(WindowMeasurement, WhatIsAskedForOfThePictureLeavesTheMeasurementAlone) {
    constexpr int kRate = 48000;
    const Window w(30000, [](long i) { return sine(180, 9000, i, kRate); },
                   [](long i) { return sine(180, 12000, i, kRate) + sine(360, 3000, i, kRate); });
    const CrossingScanSettings scan{.sampleRate = kRate, .calibrationHz = 445, .noteOffset = 0.33f, .filter = F::Mann};
    const WindowMeasurement dotsOnly = measureWindow(w.samples(), scan, 1, 2500);
    WindowPicture picture;
    picture.waveform = true;
    picture.filteredTrace = true;
    picture.keptEdits = {{100, 200}};
    const WindowMeasurement full = measureWindow(w.samples(), scan, 1, 2500, picture);
    ASSERT_EQ(dotsOnly.dots.size(), full.dots.size());
    ASSERT_FALSE(full.dots.empty());
    for (std::size_t k = 0; k < full.dots.size(); ++k) {
        EXPECT_EQ(dotsOnly.dots[k].sample, full.dots[k].sample);
        EXPECT_EQ(dotsOnly.dots[k].dot.row, full.dots[k].dot.row);
        EXPECT_EQ(dotsOnly.dots[k].dot.colour, full.dots[k].dot.colour);
    }
    EXPECT_EQ(dotsOnly.envelope, full.envelope);
    EXPECT_FALSE(full.waveform.empty());
    // One pixel of the filtered signal for every examined sample, in increasing order.
    ASSERT_FALSE(full.filteredTrace.empty());
    EXPECT_EQ(full.filteredTrace.front().sample, 2);
    for (std::size_t k = 1; k < full.filteredTrace.size(); ++k)
        ASSERT_GT(full.filteredTrace[k].sample, full.filteredTrace[k - 1].sample);
    EXPECT_EQ(full.filteredTrace.back().sample, 30000 - 99);
}

TEST(WindowMeasurement, TheWaveformCloudKeepsTheFirstSampleOfEachPixel) {
    // 1548 samples: sample i lies in column nearest(i / 2 + 26). Work samples -2309 (row 363),
    // from sample 1000 on +4200 (row 333); kept edits over samples 6..399 and 398..420.
    const Window w(1548, [](long) { return 0; }, [](long i) { return i >= 1000 ? 4200 : -2309; });
    WindowPicture picture;
    picture.waveform = true;
    picture.keptEdits = {{398, 420}, {6, 399}, {50, 40}};
    const WindowMeasurement m = measureWindow(w.samples(), {.sampleRate = 44100}, 0, 0, picture);
    const WaveformCloud& c = m.waveform;
    EXPECT_EQ(c.firstColumn(), 27);  // sample 2
    EXPECT_EQ(c.lastColumn(), 750);  // sample 1449, the last one examined
    EXPECT_EQ(c.at(26, 363), 0);
    EXPECT_EQ(c.at(27, 363), WaveformCloud::kPlain);
    // Samples 3, 4 and 5 share column 28 (27.5 and 28.5 round to even); 5 is not kept, and
    // sample 6, the first kept one, falls on column 29.
    EXPECT_EQ(c.at(28, 363), WaveformCloud::kPlain);
    EXPECT_EQ(c.at(29, 363), WaveformCloud::kKept);
    EXPECT_EQ(c.at(236, 363), WaveformCloud::kKept);  // sample 420, the last kept one
    // Column 236 also holds sample 421 (236.5), which is not kept: the first sample decides.
    // Column 237 holds sample 422 alone.
    EXPECT_EQ(c.at(237, 363), WaveformCloud::kPlain);
    // Column 526: samples 999 (525.5), 1000 and 1001 (526.5); column 527 from 1002 on.
    EXPECT_EQ(c.at(526, 363), WaveformCloud::kPlain);
    EXPECT_EQ(c.at(526, 333), WaveformCloud::kPlain);
    EXPECT_EQ(c.at(527, 363), 0);
    EXPECT_EQ(c.at(527, 333), WaveformCloud::kPlain);
    EXPECT_EQ(c.at(751, 333), 0);
    for (long y = WaveformCloud::kTop; y <= WaveformCloud::kBottom; ++y) {
        if (y == 363 || y == 333) continue;
        ASSERT_EQ(c.at(400, y), 0) << "y " << y;
    }
}

TEST(WindowMeasurement, AnEmptyWindowOrImpossibleSettingsMeasureNothing) {
    const Window w(5000, [](long i) { return sine(220, 9000, i, 44100); },
                   [](long i) { return sine(220, 9000, i, 44100); });
    WindowPicture picture;
    picture.waveform = true;
    const struct {
        const char* what;
        WindowSamples samples;
        CrossingScanSettings scan;
    } cases[] = {
        {"no samples", {w.samples().filtered, w.samples().source, 0}, {.sampleRate = 44100}},
        {"no buffers", {nullptr, nullptr, 5000}, {.sampleRate = 44100}},
        {"no sample rate", w.samples(), {.sampleRate = 0}},
        {"no pitch of A", w.samples(), {.sampleRate = 44100, .calibrationHz = 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const WindowMeasurement m = measureWindow(k.samples, k.scan, 0, 1234, picture);
        EXPECT_TRUE(m.dots.empty());
        EXPECT_TRUE(m.waveform.empty() || m.waveform.firstColumn() > m.waveform.lastColumn());
        EXPECT_EQ(m.envelope, 1234);  // carried on unchanged
    }
}

// The note view's picture painted from the data alone: the cloud over white pixels, then the
// filtered signal and the dots in the order of their samples.
void paintFromData(Canvas& canvas, const WindowMeasurement& m) {
    const std::vector<std::uint8_t> before(canvas.pixels(), canvas.pixels() + Canvas::kWidth * Canvas::kHeight);
    for (long x = 0; x < Canvas::kWidth && !m.waveform.empty(); ++x)
        for (long y = WaveformCloud::kTop; y <= WaveformCloud::kBottom; ++y)
            if (m.waveform.at(x, y) != 0 && before[static_cast<std::size_t>(y * Canvas::kWidth + x)] == 31)
                canvas.setPixel(x, y, m.waveform.at(x, y));
    std::size_t t = 0;
    for (const MeasuredDot& d : m.dots) {
        for (; t < m.filteredTrace.size() && m.filteredTrace[t].sample <= d.sample; ++t)
            canvas.setPixel(m.filteredTrace[t].x, m.filteredTrace[t].y, 2);
        for (long y = d.dot.row - 2; y <= d.dot.row + 2; ++y)
            for (long x = d.x - 1; x <= d.x + 1; ++x) canvas.setPixel(x, y, d.dot.colour);
        canvas.setPixel(d.x, d.dot.row, 0);
    }
    for (; t < m.filteredTrace.size(); ++t) canvas.setPixel(m.filteredTrace[t].x, m.filteredTrace[t].y, 2);
}

// A glide whose loudness swells, with a kept edit in the window: the view draws pixel for pixel
// what the measurement of the same samples gives, in the normal and in the detail view.
TEST(WindowMeasurement, TheNoteViewDrawsExactlyTheMeasurement) {
    for (const bool detail : {false, true}) {
        SCOPED_TRACE(detail ? "detail view" : "normal view");
        HeadlessPlatform platform;
        AppState app{platform};
        app.canvas.setTextColours(0, 31);
        app.canvas.clearScreen();
        constexpr int kRate = 44100;
        test::loadTrack(app, kRate, 2 * kRate, [](long n) {
            const double t = static_cast<double>(n - 1) / kRate;
            const double phase = 2 * M_PI * (90.0 * t + 60.0 * t * t);
            return static_cast<int>(std::lround((300.0 + 12000.0 * std::sin(M_PI * t / 2.0)) * std::sin(phase)));
        });
        for (long k = 1; k <= 2 * kRate; ++k)  // the filtered track: the work track a little softer
            app.filteredTrack.samples[k] = static_cast<std::int16_t>(app.workTrack.samples[static_cast<std::size_t>(k)] * 3 / 4);
        app.view.startSample = detail ? 36000 : 2000;
        if (detail) app.view.lengthSamples = app.view.zoomDetail;
        app.view.detailMode = detail;
        app.undo.historyCount = 1;
        app.undo.historyStart[1] = app.view.startSample + 300;
        app.undo.historyEnd[1] = app.view.startSample + 900;
        app.settings.noteOffset = -0.34f;
        app.filteredEnvelope = 1500;
        drawStaff(app);
        const PixelImage staff = app.canvas.copyRegion(0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1);

        // The measurement from copies of the samples, before any drawing. The view's buffers
        // are fresh, so their guard entries read 0 as the copy's do.
        const long len = app.view.lengthSamples;
        const long s0 = app.view.startSample;
        const Window w(
            len, [&](long i) { return app.filteredTrack.samples[s0 + i]; },
            [&](long i) { return app.workTrack.samples[static_cast<std::size_t>(s0 + i)]; });
        WindowPicture picture;
        picture.waveform = true;
        picture.filteredTrace = detail;
        picture.keptEdits = {{301, 899}};
        const WindowMeasurement m = measureWindow(w.samples(), {.sampleRate = kRate, .noteOffset = -0.34f}, 0, 1500, picture);
        ASSERT_GT(m.dots.size(), detail ? 12u : 100u);

        analyseVisibleWindow(app);
        const std::vector<std::uint8_t> drawn(app.canvas.pixels(), app.canvas.pixels() + Canvas::kWidth * Canvas::kHeight);
        EXPECT_EQ(app.filteredEnvelope, m.envelope);

        app.canvas.pasteRegion(0, 0, staff);
        paintFromData(app.canvas, m);
        drawSemitoneDots(app);
        drawTimeAxis(app);
        int differing = 0;
        for (int y = 0; y < Canvas::kHeight; ++y)
            for (int x = 0; x < Canvas::kWidth; ++x) {
                const int expected = app.canvas.getPixel(x, y), got = drawn[static_cast<std::size_t>(y * Canvas::kWidth + x)];
                if (expected != got && ++differing <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << "): " << got << " instead of " << expected;
            }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace melo
