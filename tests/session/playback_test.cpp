// Auditions: playPreview on its own, and the PLAY buttons, Space and Ctrl+Space in a running
// session on the headless backend.
#include "audio/preview_playback.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "audio/preview_file.h"
#include "platform/cp437.h"
#include "tests/session/session_support.h"

namespace melo {
namespace {

constexpr int kPlayingFace = 45, kRestingFace = 27;

// A headless platform that lets the test look at the program's state at every sleep and key
// read, the moments at which a real window would show what has been drawn.
struct WatchedPlatform : HeadlessPlatform {
    std::function<void()> watch;
    void sleepMs(int ms) override {
        if (watch) watch();
        HeadlessPlatform::sleepMs(ms);
    }
    std::string readKey() override {
        if (watch) watch();
        return HeadlessPlatform::readKey();
    }
};

struct DirectAudition {
    WatchedPlatform platform;
    AppState app{platform};
    wavtest::TempFolder folder;

    // A one-second preview file of a soft tone, written the usual way.
    DirectAudition() {
        app.workTrack.sampleRate = 44100;
        app.view.startSample = 1;
        app.view.lengthSamples = 44110;
        app.windows.sourceWindow.reset(-2000, 46110);
        for (long i = 1; i <= 44100; ++i) app.windows.sourceWindow[i] = static_cast<std::int16_t>(i % 200 - 100);
        app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");
        app.canvas.fillBox(0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1, 31);
        for (int x = 0; x < Canvas::kWidth; x += 3) app.canvas.drawLine(x, 0, x, Canvas::kHeight - 1, x % 250);
    }
    int face(int x0 = 852) const { return app.canvas.getPixel(x0 + 5, 380); }
};

TEST(Playback, FixesTheFileSizesAndRunsTheLineAcrossTheViewLeavingTheScreenAsItWas) {
    DirectAudition a;
    writePreviewFile(a.app, a.app.preview.source);
    // Sizes as a write cut short leaves them.
    auto bytes = wavtest::readBytes(a.app.preview.path);
    const std::size_t length = bytes.size();
    wavtest::put32(bytes, 4, 0xFFFFFFFF);
    wavtest::put32(bytes, 40, 0xFFFFFFFF);
    wavtest::writeBytes(a.app.preview.path, bytes);

    const std::vector<std::uint8_t> before(a.app.canvas.pixels(), a.app.canvas.pixels() + Canvas::kWidth * Canvas::kHeight);
    std::vector<int> xs;
    int wrongPixels = 0;
    a.platform.watch = [&] {
        const int x = a.app.preview.playCursorX;
        if (x == 0) return;
        if (xs.empty() || xs.back() != x) xs.push_back(x);
        for (int y = 0; y < Canvas::kHeight; ++y) {
            const int was = before[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)];
            const bool onLine = y >= 40 && y <= 632 && y % 4 == 0;
            if (a.app.canvas.getPixel(x, y) != (onLine ? was ^ 10 : was)) ++wrongPixels;
        }
    };
    playPreview(a.app);

    const auto& played = a.platform.playedFiles();
    ASSERT_EQ(played.size(), 1u);
    wavtest::put32(bytes, 4, static_cast<std::uint32_t>(length - 8));
    wavtest::put32(bytes, 40, static_cast<std::uint32_t>(length - 44));
    EXPECT_EQ(played[0].bytes, bytes);

    ASSERT_GE(xs.size(), 20u);
    EXPECT_EQ(xs.front(), 26);
    EXPECT_GT(xs.back(), 780);
    EXPECT_LE(xs.back(), 800);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_EQ(wrongPixels, 0) << "only the dotted line, XOR 10, differs while it is shown";

    EXPECT_EQ(a.app.preview.playCursorX, 0);
    EXPECT_FALSE(a.platform.audioPlayer().isOpen());
    // Everything is as before but the button, now drawn at rest.
    int changed = 0;
    for (int y = 0; y < Canvas::kHeight; ++y)
        for (int x = 0; x < Canvas::kWidth; ++x)
            if (a.app.canvas.getPixel(x, y) != before[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)] &&
                !(x >= 851 && x <= 884 && y >= 377 && y <= 410))
                ++changed;
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(a.face(), kRestingFace);
    EXPECT_EQ(a.app.canvas.getPixel(852 + 11, 393), 10);  // triangle at rest
}

TEST(Playback, AnAuditionFileThatCannotBeWrittenIsReportedAndNothingIsPlayed) {
    struct Case {
        const char* what;
        std::string folder;  // "" for the test's own folder
        rlim_t fileSizeLimit;
    };
    const Case cases[] = {
        {"folder missing", "kein/ordner", RLIM_INFINITY},
        {"folder not writable (not even by root)", "/proc", RLIM_INFINITY},
        {"disk full after 4 KB", "", 4096},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DirectAudition a;
        const std::string folder = k.folder.empty() ? a.folder.file("")
                                   : k.folder[0] == '/' ? k.folder
                                                        : a.folder.file(k.folder);
        a.app.preview.path = folder + "/MELODRAXIUM_REHEARSAL.wav";
        bool boxShown = false, playing = false;
        a.platform.watch = [&] {
            boxShown = boxShown || session::showsMessageBox(a.platform.shownFrame(),
                                                            toCp437("Hörprobe kann nicht abgespielt werden."),
                                                            toCp437("Die Datei für die Hörprobe ließ sich nicht vollständig schreiben."),
                                                            toCp437("Ordner für temporäre Dateien fehlt, ist voll oder schreibgeschützt."));
            playing = playing || a.face() == kPlayingFace;
        };
        // A full disk: writes past the limit fail (the signal that would end the process is
        // ignored meanwhile).
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = k.fileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        const std::int64_t before = a.platform.elapsedUs();
        writePreviewFile(a.app, a.app.preview.source);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(a.app.preview.written);
        EXPECT_TRUE(boxShown);
        EXPECT_NEAR(static_cast<double>(a.platform.elapsedUs() - before), 10'000'000.0, 100'000.0);
        EXPECT_FALSE(std::filesystem::exists(a.app.preview.path)) << "no cut file is left";
        playPreview(a.app);
        EXPECT_FALSE(playing) << "the button does not flash";
        EXPECT_TRUE(a.platform.playedFiles().empty());
    }
}

TEST(Playback, ALinkPlantedAtTheAuditionFileIsNeitherWrittenThroughNorPlayed) {
    DirectAudition a;
    const std::string target = a.folder.file("fremd.wav");
    wavtest::writeBytes(target, wavtest::readBytes([&] {
        writePreviewFile(a.app, a.app.preview.source);  // a valid WAV file to point at
        return a.app.preview.path;
    }()));
    const std::vector<std::uint8_t> targetBytes = wavtest::readBytes(target);
    std::filesystem::remove(a.app.preview.path);
    ASSERT_EQ(::symlink(target.c_str(), a.app.preview.path.c_str()), 0);
    a.app.view.startSample = 5;  // a different audition
    writePreviewFile(a.app, a.app.preview.source);
    EXPECT_TRUE(a.app.preview.written);
    EXPECT_FALSE(std::filesystem::is_symlink(a.app.preview.path)) << "a file of its own replaces the link";
    EXPECT_EQ(wavtest::readBytes(target), targetBytes);
    // Planted again between writing and playing: not played.
    std::filesystem::remove(a.app.preview.path);
    ASSERT_EQ(::symlink(target.c_str(), a.app.preview.path.c_str()), 0);
    playPreview(a.app);
    EXPECT_TRUE(a.platform.playedFiles().empty());
}

}  // namespace

namespace session {
namespace {

// A loaded 30 s track with the main loop idle from 6 s on; its window of 170914 samples plays
// for about 3.9 s.
struct Loop : LoopSession {
    void click(std::int64_t at, int x, int y, std::int64_t forMs = 60) {
        LoopSession::click(at, x, y, kLeftButton, forMs);
    }
    void run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare = {}) {
        LoopSession::run(closeAt, prepare);
        ASSERT_EQ(s.exitCode, 0);
    }
    // The face of the left (x0 852) or right (899) PLAY button in snapshot n.
    int face(std::size_t n, int x0 = 852) const {
        return s.snapshots.at(n).pixels[380 * Canvas::kWidth + static_cast<std::size_t>(x0 + 5)];
    }
    std::vector<std::int16_t> playedValues(std::size_t n) const {
        const auto& b = s.platform.playedFiles().at(n).bytes;
        std::vector<std::int16_t> v;
        for (std::size_t i = 44; i + 1 < b.size(); i += 2)
            v.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8))));
        return v;
    }
};

constexpr std::size_t kValues = 170914 - 10;

TEST(Playback, AClickOnThePlayingButtonStopsItOnlyAfterTheGuardAndTheOtherButtonDoesNothing) {
    Loop l;
    l.click(Loop::kStart, 866, 393, 140);   // held on into the guard time
    l.click(Loop::kStart + 150, 866, 393, 40);  // again, still inside it
    l.click(Loop::kStart + 400, 915, 393);  // the draft's PLAY, with a draft waiting
    l.s.snapshotAt(Loop::kStart + 700);
    l.click(Loop::kStart + 1000, 866, 393);
    l.s.snapshotAt(Loop::kStart + 1500);
    l.run(Loop::kStart + 6000, [](AppState& app) { app.editDraft.exists = 1; });
    EXPECT_EQ(l.face(0), kPlayingFace);
    EXPECT_EQ(l.face(0, 899), kRestingFace);
    EXPECT_EQ(l.face(1), kRestingFace) << "stopped long before the end of the file";
    EXPECT_EQ(l.s.platform.playedFiles().size(), 1u);
    EXPECT_EQ(l.app().preview.source, 1);
}

TEST(Playback, SpaceOrEscHeldStopsPlaybackOnceTheGuardHasPassed) {
    struct Case { const char* what; int key; std::int64_t pressAt, holdFor; bool stopped; };
    const Case cases[] = {
        {"Space held from the start", scan::Space, 0, 1200, true},
        {"Space tapped to start", scan::Space, 0, 40, false},
        {"Esc pressed later", scan::Esc, 300, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loop l;
        if (c.key == scan::Esc) l.click(Loop::kStart, 866, 393);
        l.hold(Loop::kStart + c.pressAt, c.holdFor, c.key);
        l.s.snapshotAt(Loop::kStart + 150);  // inside the guard: still playing
        l.s.snapshotAt(Loop::kStart + 800);
        l.run(Loop::kStart + 6000);
        EXPECT_EQ(l.face(0), kPlayingFace);
        EXPECT_EQ(l.face(1), c.stopped ? kRestingFace : kPlayingFace);
        EXPECT_EQ(l.s.platform.playedFiles().size(), 1u);
    }
}

TEST(Playback, TheWindowsCloseButtonStopsTheAuditionAndIsActedOn) {
    // Nothing unsaved: the close ends the program at once instead of being read away as a key.
    Loop l;
    l.click(Loop::kStart, 866, 393);
    l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 1000));
    l.run(Loop::kStart + 30000);
    EXPECT_LT(l.s.endUs, (Loop::kStart + 1500) * 1000) << "ended during the 3.9 s audition";
    EXPECT_EQ(l.s.platform.playedFiles().size(), 1u);
}

TEST(Playback, SpacePlaysTheVisibleTrackAndCtrlSpaceTheDraftOnlyWhileOneExists) {
    for (const bool draft : {false, true}) {
        SCOPED_TRACE(draft ? "with a draft" : "without a draft");
        Loop l;
        l.hold(Loop::kStart, 300, scan::Ctrl);
        l.hold(Loop::kStart + 50, 40, scan::Space);
        l.hold(Loop::kStart + 5000, 40, scan::Space);
        l.run(Loop::kStart + 10000, [&](AppState& app) {
            app.windows.draftWindow.fill(1234);
            app.editDraft.exists = draft ? 1 : 0;
        });
        const auto& played = l.s.platform.playedFiles();
        ASSERT_EQ(played.size(), draft ? 2u : 1u);
        EXPECT_EQ(played[0].path, l.app().preview.path);
        if (draft) {
            const auto values = l.playedValues(0);
            ASSERT_EQ(values.size(), kValues);
            for (std::size_t j = 8000; j < kValues - 12000; ++j) ASSERT_EQ(values[j], 1234) << j;
        }
        // Window index i is track sample s + i, the first value index 1.
        const auto values = l.playedValues(played.size() - 1);
        ASSERT_EQ(values.size(), kValues);
        const std::int32_t s = l.app().view.startSample;
        for (std::size_t j = 8000; j < kValues - 12000; ++j)
            ASSERT_EQ(values[j], l.app().workTrack.samples[static_cast<std::size_t>(s) + j + 1]) << j;
        EXPECT_EQ(l.app().preview.source, 1);
    }
}

TEST(Playback, ThePositionLineIsShownAndThePixelsUnderItComeBackExactly) {
    Loop l;
    // The pointer rests on the button first, so its status help is in both pictures.
    l.s.platform.schedule(TimelineEvent::pointerMove(Loop::kStart - 500, 866, 393));
    l.s.snapshotAt(Loop::kStart - 100);
    l.click(Loop::kStart, 866, 393);
    l.s.snapshotAt(Loop::kStart + 2000);
    l.s.snapshotAt(Loop::kStart + 5000);  // played to the end
    l.run(Loop::kStart + 6000);
    ASSERT_EQ(l.s.snapshots.size(), 3u);
    const auto& before = l.s.snapshots[0].pixels;
    const auto& during = l.s.snapshots[1].pixels;
    std::vector<int> columns;
    for (int x = 0; x < Canvas::kWidth; ++x) {
        if (x >= 851 && x <= 884) continue;  // the PLAY button
        const auto at = [&](int y) { return static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x); };
        bool differs = false;
        for (int y = 0; y < Canvas::kHeight; ++y) differs = differs || during[at(y)] != before[at(y)];
        if (!differs) continue;
        columns.push_back(x);
        for (int y = 0; y < Canvas::kHeight; ++y) {
            const bool onLine = y >= 40 && y <= 632 && y % 4 == 0;
            EXPECT_EQ(during[at(y)], onLine ? before[at(y)] ^ 10 : before[at(y)]) << x << "," << y;
        }
    }
    ASSERT_EQ(columns.size(), 1u);
    // About half-way through a file of 3.9 s: half-way along the view's 774 pixels.
    EXPECT_GT(columns[0], 26 + 774 * 4 / 10);
    EXPECT_LT(columns[0], 26 + 774 * 6 / 10);
    EXPECT_EQ(l.s.snapshots[2].pixels, before);
    EXPECT_EQ(l.app().preview.playCursorX, 0);
}

}  // namespace
}  // namespace session
}  // namespace melo
