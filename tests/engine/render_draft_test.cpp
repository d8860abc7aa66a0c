// The render flow around the pass on the headless backend: Esc abandons only after the first
// 0.4 s, the progress marks stay on screen, the busy indicator goes off, the draft is played.
#include "engine/render_draft.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "tests/analysis/loaded_track.h"
#include "tests/audio/wav_test_files.h"
#include "platform/cp437.h"
#include "state/program_exit.h"
#include "tests/session/session_support.h"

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

// A sine track in the F5 window (68355 samples) and a level line over most of it.
void prepareLevelLine(AppState& app, const wavtest::TempFolder& folder) {
    test::loadTrack(app, 44100, 10 * 44100, [](long k) {
        return static_cast<int>(std::lround(6000.0 * std::sin(2 * M_PI * 220.0 * static_cast<double>(k) / 44100.0)));
    });
    app.startTime = -100.0;
    app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");
    app.settings.tool = EditTool::Shift;
    app.canvas.setTextColours(0, 31);
    app.canvas.clearScreen();
    app.editCurve.firstY = 400;
    app.editDraft = {.exists = 1, .startIndex = 3000, .endIndex = 60000, .lineEnd = 0, .timeOffset = 0};
}

struct RenderFlow : ::testing::Test {
    SlowClockPlatform platform;
    AppState app{platform};
    wavtest::TempFolder folder;

    void SetUp() override { prepareLevelLine(app, folder); }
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

// The window's close button pressed while the render runs is not swallowed with the other
// keys the render reads: the program acts on it (outside the main loop it ends at once).
TEST_F(RenderFlow, TheCloseButtonDuringTheRenderIsActedOn) {
    platform.schedule(TimelineEvent::type(nowMs() + 100, kCloseKey));
    EXPECT_THROW(renderDraft(app), ProgramExit);
}

}  // namespace
}  // namespace melo

namespace melo {
namespace {

using namespace literals;

// The refused render's waits: a key or 1 s, then 3 s that a key cuts short, then as long as
// Space is held. Read twice as fast without correction, the stretch runs past the right edge.
TEST(RenderRefusal, WaitsForAKeyOrASecondThenThreeSecondsThenWhileSpaceIsHeld) {
    struct Case {
        const char* name;
        std::vector<TimelineEvent> events;  // times relative to the render's start
        std::int64_t fromMs, toMs;          // how long the render takes
    };
    const std::vector<Case> cases{
        {"no key", {}, 4000, 4100},
        {"a key after 0.5 s", {TimelineEvent::type(500, "a")}, 3500, 3600},
        {"a second key after 2 s", {TimelineEvent::type(500, "a"), TimelineEvent::type(2000, "b")}, 2000, 2100},
        {"Space held for 6 s", {TimelineEvent::keyDown(0, scan::Space), TimelineEvent::keyUp(6000, scan::Space)}, 6000, 6100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessPlatform platform;
        AppState app{platform};
        wavtest::TempFolder folder;
        prepareLevelLine(app, folder);
        app.settings.korrektur = false;
        for (long i = 3000; i <= 60000; ++i) app.editCurve.ratioPerSample[i] = 2.0f;
        const std::int64_t start = platform.elapsedUs() / 1000;
        for (TimelineEvent e : c.events) {
            e.atMs += start;
            platform.schedule(e);
        }
        bool boxShown = false;
        platform.setSnapshotHandler([&](const std::string&, const ShownFrame& frame) {
            boxShown = session::showsMessageBox(frame, "LEIDER NICHT MACHBAR."_cp437,
                                                "Die Zeitverschiebung überschreitet den rechten Bildrand."_cp437,
                                                "Eventuell zoomen oder den Bereich schieben (Maus-Scrollrad)."_cp437);
        });
        platform.schedule(TimelineEvent::snapshot(start + 1900, "box"));
        renderDraft(app);
        const std::int64_t took = platform.elapsedUs() / 1000 - start;
        EXPECT_GE(took, c.fromMs);
        EXPECT_LE(took, c.toMs);
        EXPECT_TRUE(boxShown);
        EXPECT_EQ(app.editDraft.exists, 0);
        EXPECT_TRUE(platform.playedFiles().empty());
    }
}

}  // namespace
}  // namespace melo

namespace melo {
namespace {

// Marks are drawn in the order they arise: the VIBRATO base line is set at every sample, so
// where a jump marker covered it, the following samples of the column set it again.
TEST(RenderMarks, TheVibratoBaseLineStaysOverTheJumpMarkers) {
    HeadlessPlatform platform;
    AppState app{platform};
    wavtest::TempFolder folder;
    prepareLevelLine(app, folder);
    app.settings.tool = EditTool::Vibrato;
    app.settings.vibratoStrength = 4;
    app.settings.lei = false;
    for (long i = 3000; i <= 60000; ++i) app.editCurve.ratioPerSample[i] = 2.0f;
    renderDraft(app);
    ASSERT_EQ(app.editDraft.exists, 1);
    const auto column = [](long i) { return std::lround(std::nearbyint(26 + 772.0 * static_cast<double>(i) / 68355.0)); };
    int markerPixels = 0, uncovered = 0;
    for (long x = column(3000); x < column(60000) - 1; ++x) {
        const int above = app.canvas.getPixel(static_cast<double>(x), 401);
        markerPixels += above == 145 || above == 135 || above == 120;
        // The draft's own pitch dots, drawn with the audition, may lie over it.
        const bool underDot = std::any_of(app.draftPitchDots.begin(), app.draftPitchDots.end(), [&](const ScreenPoint& d) {
            return std::abs(d.x - (x - 1)) <= 1 && std::abs(d.y - 400) <= 2;
        });
        uncovered += !underDot && app.canvas.getPixel(static_cast<double>(x - 1), 400) != 2;
    }
    EXPECT_GT(markerPixels, 0) << "the render jumped";
    EXPECT_EQ(uncovered, 0);
}


// A render computed ahead while the screen is redrawn shows and leaves exactly what the render
// itself does: pixels, draft, stretch, curve, audition and virtual time, also when Esc
// abandons it, when the quiet end adds a second pass and when it is refused at the edge.
TEST(RenderAheadFlow, GivesWhatTheRenderItselfGives) {
    enum class Ending { Rendered, QuietEnd, Esc, Refused };
    for (const Ending ending : {Ending::Rendered, Ending::QuietEnd, Ending::Esc, Ending::Refused}) {
        struct Outcome {
            std::vector<std::uint8_t> pixels;
            std::vector<std::int16_t> draft;
            std::vector<float> curve;
            EditDraft d;
            std::vector<std::vector<std::uint8_t>> played;
            std::int64_t elapsedUs = 0;
        };
        const auto render = [ending](bool ahead) {
            SlowClockPlatform platform;
            AppState app{platform};
            wavtest::TempFolder folder;
            prepareLevelLine(app, folder);
            if (ending == Ending::QuietEnd)
                for (long k = 45000; k < static_cast<long>(app.workTrack.samples.size()); ++k) app.workTrack.samples[static_cast<std::size_t>(k)] = 0;
            const float ratio = ending == Ending::Refused ? 2.0f : 1.3f;
            for (long i = 3000; i <= 40000; ++i) app.editCurve.ratioPerSample[i] = ratio;
            app.editDraft.endIndex = ending == Ending::Refused || ending == Ending::Esc ? 60000 : 40000;
            app.settings.korrektur = ending != Ending::Refused;  // no jump takes the drift back
            if (ending == Ending::Esc) platform.schedule(TimelineEvent::type(platform.elapsedUs() / 1000 + 450, "\x1b"));
            RenderAhead computed;
            if (ahead) computed.start(app, app.editDraft.startIndex, app.editDraft.endIndex);
            renderDraft(app, ahead ? &computed : nullptr);
            Outcome o;
            o.pixels.assign(app.canvas.pixels(), app.canvas.pixels() + Canvas::kWidth * Canvas::kHeight);
            o.draft.assign(app.windows.draftWindow.at(0), app.windows.draftWindow.at(0) + app.view.lengthSamples + 1);
            const auto& c = app.editCurve.ratioPerSample;
            o.curve.assign(c.at(c.first()), c.at(c.first()) + c.size());
            o.d = app.editDraft;
            for (const auto& f : platform.playedFiles()) o.played.push_back(f.bytes);
            o.elapsedUs = platform.elapsedUs();
            return o;
        };
        const Outcome itself = render(false), ahead = render(true);
        const int e = static_cast<int>(ending);
        EXPECT_EQ(itself.d.exists, ending == Ending::Rendered || ending == Ending::QuietEnd ? 1 : 0) << e;
        if (ending == Ending::QuietEnd) {
            EXPECT_NE(itself.d.lineEnd, 0) << "a second pass";
        }
        EXPECT_EQ(ahead.pixels, itself.pixels) << e;
        if (itself.d.exists) {
            EXPECT_EQ(ahead.draft, itself.draft) << e;
        }
        EXPECT_EQ(ahead.curve, itself.curve) << e;
        EXPECT_EQ(ahead.d.exists, itself.d.exists) << e;
        EXPECT_EQ(ahead.d.startIndex, itself.d.startIndex) << e;
        EXPECT_EQ(ahead.d.endIndex, itself.d.endIndex) << e;
        EXPECT_EQ(ahead.d.lineEnd, itself.d.lineEnd) << e;
        if (itself.d.exists) {
            EXPECT_EQ(ahead.d.timeOffset, itself.d.timeOffset) << e;
        }
        EXPECT_EQ(ahead.played, itself.played) << e;
        // A kept render computed ahead writes its audition file during the wait after its last
        // pass (see AuditionWaitsOverlapTheWaitAfterTheLastPass); otherwise the time is the same.
        if (itself.d.exists) {
            EXPECT_LT(ahead.elapsedUs, itself.elapsedUs) << e;
        } else {
            EXPECT_EQ(ahead.elapsedUs, itself.elapsedUs) << e;
        }
    }
}

// Notes at the start of every wait what the user could see and what lay on disk then.
template <class Base>
struct WaitTraceOn : Base {
    struct Wait {
        std::int64_t atUs = 0;
        bool barsShown = false, busyOff = false, fileThere = false;
    };
    const AppState* app = nullptr;
    std::vector<Wait> waits;
    std::int64_t openedAtUs = -1;

    void sleepMs(int ms) override {
        Wait w;
        w.atUs = this->elapsedUs();
        if (app) {
            for (int x = 26; x <= 800; ++x) w.barsShown = w.barsShown || app->canvas.getPixel(x, 394) == 39;
            w.busyOff = app->canvas.getPixel(803, 16) == 115;
            w.fileThere = std::filesystem::exists(app->preview.path);
        }
        waits.push_back(w);
        HeadlessPlatform::sleepMs(ms);
    }
    int audioOpen(const std::string& path, LinkPolicy links) override {
        openedAtUs = this->elapsedUs();
        return HeadlessPlatform::audioOpen(path, links);
    }
    std::int64_t firstBarsUs() const {
        for (const Wait& w : waits)
            if (w.barsShown) return w.atUs;
        return -1;
    }
};
using WaitTrace = WaitTraceOn<HeadlessPlatform>;

// The audition of a render computed ahead begins sooner: its file is written and the player
// opened during the 40 ms after the last pass, and still every step waits its own time: the
// bars stay 40 ms before the busy indicator goes off, the file rests 20 ms before its sizes
// are set and 19 ms more before the player opens it, and the player plays 19 ms after that.
TEST(RenderAheadFlow, AuditionWaitsOverlapTheWaitAfterTheLastPass) {
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "computed ahead" : "rendered itself");
        WaitTrace platform;
        AppState app{platform};
        wavtest::TempFolder folder;
        prepareLevelLine(app, folder);
        for (long i = 3000; i <= 40000; ++i) app.editCurve.ratioPerSample[i] = 1.3f;
        app.editDraft.endIndex = 40000;
        platform.app = &app;
        RenderAhead computed;
        if (ahead) computed.start(app, app.editDraft.startIndex, app.editDraft.endIndex);
        renderDraft(app, ahead ? &computed : nullptr);
        ASSERT_EQ(app.editDraft.exists, 1);
        ASSERT_EQ(platform.playedFiles().size(), 1u);
        const std::int64_t playedAt = platform.playedFiles()[0].startedAtUs;

        const auto firstWait = [&](auto&& holds) {
            const auto w = std::find_if(platform.waits.begin(), platform.waits.end(), holds);
            return w == platform.waits.end() ? std::int64_t{-1} : w->atUs;
        };
        const std::int64_t bars = platform.firstBarsUs();
        const std::int64_t written = firstWait([](const WaitTrace::Wait& w) { return w.fileThere; });
        const std::int64_t busyOff = firstWait([&](const WaitTrace::Wait& w) { return w.atUs > bars && w.busyOff; });
        ASSERT_GE(bars, 0);
        ASSERT_GE(written, bars) << "the file is written after the pass";
        ASSERT_GE(busyOff, 0);
        EXPECT_GE(busyOff - bars, 40000);
        EXPECT_GE(platform.openedAtUs - written, 39000);
        EXPECT_GE(playedAt - platform.openedAtUs, 19000);
        if (ahead) {
            EXPECT_LT(playedAt - bars, 60000) << "the waits overlap";
        } else {
            EXPECT_GE(playedAt - bars, 98000) << "one wait after the other";
        }
    }
}

// No key is read after the last pass: an Esc typed during the pass (once 0.4 s have passed)
// abandons the render, one typed in the wait after it keeps the draft and plays it, in both
// flows alike.
TEST(RenderAheadFlow, AnEscInTheWaitAfterTheLastPassStillPlays) {
    const auto render = [](bool ahead, long escAfterBarsMs) {
        WaitTraceOn<SlowClockPlatform> platform;
        AppState app{platform};
        wavtest::TempFolder folder;
        prepareLevelLine(app, folder);
        for (long i = 3000; i <= 40000; ++i) app.editCurve.ratioPerSample[i] = 1.3f;
        app.editDraft.endIndex = 60000;
        platform.app = &app;
        if (escAfterBarsMs != 0) {
            // The pass ends at the same virtual time on every run.
            static std::int64_t barsUs = -1;
            if (barsUs < 0) {
                WaitTraceOn<SlowClockPlatform> probe;
                AppState first{probe};
                wavtest::TempFolder other;
                prepareLevelLine(first, other);
                for (long i = 3000; i <= 40000; ++i) first.editCurve.ratioPerSample[i] = 1.3f;
                first.editDraft.endIndex = 60000;
                probe.app = &first;
                renderDraft(first);
                barsUs = probe.firstBarsUs();
            }
            platform.schedule(TimelineEvent::type(barsUs / 1000 + escAfterBarsMs, "\x1b"));
        }
        RenderAhead computed;
        if (ahead) computed.start(app, app.editDraft.startIndex, app.editDraft.endIndex);
        renderDraft(app, ahead ? &computed : nullptr);
        std::vector<std::uint8_t> played;
        if (!platform.playedFiles().empty()) played = platform.playedFiles()[0].bytes;
        return std::pair{app.editDraft.exists, played};
    };
    const auto kept = render(false, 0);
    ASSERT_EQ(kept.first, 1);
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "computed ahead" : "rendered itself");
        const auto inPass = render(ahead, -60), inWait = render(ahead, 10);
        EXPECT_EQ(inPass.first, 0);
        EXPECT_TRUE(inPass.second.empty());
        EXPECT_EQ(inWait.first, 1);
        EXPECT_EQ(inWait.second, kept.second);
    }
}

}  // namespace
}  // namespace melo
