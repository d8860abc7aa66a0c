// The render flow around the pass on the headless backend: Esc abandons only after the first
// 0.4 s, the progress marks stay on screen, the busy indicator goes off, the draft is played.
#include "engine/render_draft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/headless/headless_platform.h"
#include "tests/analysis/loaded_track.h"
#include "tests/audio/wav_test_files.h"

namespace melo {
namespace {

// Computation takes no virtual time; here every clock read takes 5 ms, so that a render lasts
// long enough on the virtual clock for Esc to count.
struct SlowClockPlatform : HeadlessPlatform {
    double clock() override {
        HeadlessPlatform::sleepMs(5);
        return HeadlessPlatform::clock();
    }
};

struct RenderFlow : ::testing::Test {
    SlowClockPlatform platform;
    AppState app{platform};
    wavtest::TempFolder folder;

    void SetUp() override {
        test::loadTrack(app, 44100, 10 * 44100, [](long k) {
            return static_cast<int>(std::lround(6000.0 * std::sin(2 * M_PI * 220.0 * static_cast<double>(k) / 44100.0)));
        });
        app.startTime = -100.0;
        app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");
        app.settings.tool = EditTool::Shift;
        app.canvas.setTextColours(0, 31);
        app.canvas.clearScreen();
        // A level line over most of the F5 window (68355 samples): the curve stays 1.0.
        app.editCurve.firstY = 400;
        app.editDraft = {.exists = 1, .startIndex = 3000, .endIndex = 60000, .lineEnd = 0, .timeOffset = 0};
    }
    std::int64_t nowMs() const { return platform.elapsedUs() / 1000; }
};

TEST_F(RenderFlow, EscInTheFirst400MsIsIgnored) {
    platform.schedule(TimelineEvent::type(nowMs() + 100, "\x1b"));
    renderDraft(app);
    EXPECT_EQ(app.editDraft.exists, 1);
    ASSERT_EQ(platform.playedFiles().size(), 1u);
    EXPECT_EQ(app.preview.source, 2);
    // The progress pixels of i = 3000, 3030, ... stand at x = round(26 + 772 i / 68355).
    for (const long i : {3000L, 30000L, 59970L})
        EXPECT_EQ(app.canvas.getPixel(std::nearbyint(26 + 772.0 * static_cast<double>(i) / 68355.0), 400), 15) << i;
    for (const auto& [x, y] : {std::pair{793, 6}, {803, 16}, {813, 26}}) EXPECT_EQ(app.canvas.getPixel(x, y), 115);
    EXPECT_FALSE(platform.keyAvailable());
}

TEST_F(RenderFlow, EscLaterAbandonsTheRender) {
    platform.schedule(TimelineEvent::type(nowMs() + 500, "\x1b"));
    renderDraft(app);
    EXPECT_EQ(app.editDraft.exists, 0);
    EXPECT_EQ(app.editDraft.lineEnd, 0);
    EXPECT_TRUE(platform.playedFiles().empty());
}

}  // namespace
}  // namespace melo
