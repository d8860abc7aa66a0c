// The filtering pass behind its panel and the re-filtering of the visible stretch, on the
// headless backend; and the worker threads that do the filtering.
#include "analysis/filtering_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/detection_filter.h"
#include "analysis/parallel_filter.h"
#include "state/app_state.h"
#include "analysis/derived_sizes.h"
#include "state/program_exit.h"
#include "display/text_decoration.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "tests/session/session_support.h"

namespace melo {
namespace {

using namespace literals;

constexpr std::int16_t kUnwritten = 777;

// A sung-like tone (vibrato, harmonics, a swell) with a little seeded noise.
std::vector<std::int16_t> voiceSignal(int rate, long count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::int16_t> s(static_cast<std::size_t>(count));
    const double twoPi = 6.283185307179586;
    double phase = 0.0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += twoPi * 220.0 * (1.0 + 0.02 * std::sin(twoPi * 5.0 * t)) / rate;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h) v += 7000.0 / h * std::sin(h * phase);
        v *= 0.6 + 0.4 * std::sin(twoPi * 0.7 * t);
        v += static_cast<double>(static_cast<int>(random() % 2001) - 1000);
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    return s;
}

// An app with a loaded work track on the headless backend, past the pointer's start-up grace.
class PassApp {
public:
    PassApp(int rate, long count) {
        platform.setTimeLimitMs(600'000);
        app.startTime = platform.clock() - 10.0;
        platform.schedule(TimelineEvent::pointerMove(0, 400, 300));
        platform.sleepMs(1);
        WorkTrack& track = app.workTrack;
        track.path = "/HOME/SINGER/TAKES/TAKE1.WAV";
        track.sampleRate = rate;
        track.sampleCount = static_cast<std::int32_t>(count);
        track.samples.assign(static_cast<std::size_t>(count) + 501, 0);
        const std::vector<std::int16_t> voice = voiceSignal(rate, count, static_cast<std::uint32_t>(rate));
        std::copy(voice.begin(), voice.end(), track.samples.begin() + 1);
        setDerivedSizes(app);
        app.filteredTrack.samples.reset(-500, count + 500, kUnwritten);
        designDetectionKernel(app);
        app.canvas.setTextColours(0, 31);
        app.canvas.clearScreen();
        platform.setSnapshotHandler([this](const std::string& name, const ShownFrame& frame) {
            snapshots[name] = frame;
            if (onSnapshot) onSnapshot(name);
        });
    }

    std::int64_t nowMs() const { return platform.elapsedUs() / 1000; }
    void keyAt(std::int64_t ms, int scanCode) {
        platform.schedule(TimelineEvent::keyDown(ms, scanCode));
        platform.schedule(TimelineEvent::keyUp(ms + 40, scanCode));
    }
    // Runs the pass; true when it ended the program.
    bool runPass(FilteringPassOptions options = {}) {
        try {
            runFilteringPass(app, options);
        } catch (const ProgramExit&) {
            return true;
        }
        return false;
    }
    // The defining loop's output j of the work track as it is now.
    std::int16_t expectedAt(long j) const {
        return filterSampleReference(app.workTrack.samples.data() + j, app.detectionKernel.coefficients.data(),
                                     app.detectionKernel.halfLength);
    }

    HeadlessPlatform platform;
    AppState app{platform};
    std::map<std::string, ShownFrame> snapshots;
    std::function<void(const std::string&)> onSnapshot;
};

// The pass's usual track: 44100 Hz (N = 160), 40000 samples, so three progress steps.
constexpr int kRate = 44100;
constexpr long kCount = 40000;
constexpr long kN = 160;

// The defining loop's outputs j = N .. kCount of the usual track, worked out once.
const std::vector<std::int16_t>& referenceOutputs() {
    static const std::vector<std::int16_t> outputs = [] {
        PassApp a(kRate, kCount);
        std::vector<std::int16_t> r;
        for (long j = kN; j <= kCount; ++j) r.push_back(a.expectedAt(j));
        return r;
    }();
    return outputs;
}

// Counts filtered outputs j = first .. last that differ from the defining loop.
long wrongOutputs(const AppState& app, long first, long last) {
    long wrong = 0;
    for (long j = first; j <= last; ++j)
        wrong += app.filteredTrack.samples[j] != referenceOutputs()[static_cast<std::size_t>(j - kN)];
    return wrong;
}

std::uint8_t pixelAt(const ShownFrame& frame, int x, int y) {
    return frame.pixels[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)];
}

// The last x of the progress bar's fill on the shown frame (61 when there is none).
int progressBarEnd(const ShownFrame& frame) {
    int x = 62;
    while (x <= 768 && pixelAt(frame, x, 258) == 9) ++x;
    return x - 1;
}

const std::string kPauseLine1 = "Abbruch durch Benutzer.";
const std::string kPauseLine2 = "Das Programm wird beendet:    ESC-Taste  drücken."_cp437;
const std::string kPauseLine3 = "Das Programm wird fotgesetzt:   beliebige Taste drücken."_cp437;

// --- The pass ---------------------------------------------------------------------------------

TEST(FilteringPass, StoresTheDefiningOutputsFromNToTheEndAndNothingElse) {
    for (int threads : {1, 2, 16}) {
        PassApp a(kRate, kCount);
        a.app.view.startSample = 5000;
        a.app.preview.limiterGain = 1.0f;
        const std::int64_t before = a.platform.elapsedUs();
        ASSERT_FALSE(a.runPass({.threads = threads}));

        EXPECT_EQ(wrongOutputs(a.app, kN, kCount), 0) << threads << " threads";
        const OffsetArray<std::int16_t>& filtered = a.app.filteredTrack.samples;
        for (long j = -500; j < kN; ++j) ASSERT_EQ(filtered[j], kUnwritten) << j;
        for (long j = kCount + 1; j <= kCount + 500; ++j) ASSERT_EQ(filtered[j], kUnwritten) << j;
        EXPECT_EQ(a.app.view.startSample, 1);
        EXPECT_EQ(a.app.preview.limiterGain, 1.8f);
        // Waiting for the workers takes none of the program's time: only the few clock reads.
        EXPECT_LT(a.platform.elapsedUs() - before, 1000);
    }
}

TEST(FilteringPass, DrawsThePanelWithTheTextsOfEachMode) {
    const std::string tip1 = "Tipp: bearbeiten Sie zunächst Stellen, die gut erkannt werden"_cp437;  // 61: column 18
    const std::string tip2 = "      und wechseln später in ein anderes Filter."_cp437;             // 48: column 25
    const std::string kept = "Die bisherige Arbeit bleibt erhalten.";                               // 37: column 30
    const std::string longPath = "/HOME/" + std::string(100, 'A') + "/TAKE1.WAV";
    const std::string shortenedPath = " /HOME/AAAAA...." + longPath.substr(longPath.size() - 74);  // 90: column 4
    struct Text {
        int row, column;
        std::string text;
    };
    struct Case {
        const char* what;
        int passMode;
        std::string path;
        std::vector<Text> texts;
    };
    const std::string title = " F I L T E R U N G  D E R   D A T E N ";
    const Case cases[] = {
        {"after loading", 0, "/HOME/SINGER/TAKES/TAKE1.WAV",
         {{14, 30, title}, {20, 34, " /HOME/SINGER/TAKES/TAKE1.WAV "}, {25, 18, tip1}, {27, 25, tip2}}},
        {"after loading, long path", 0, longPath, {{14, 30, title}, {20, 4, shortenedPath}, {25, 18, tip1}, {27, 25, tip2}}},
        {"after a filter change", 1, "/X.WAV",
         {{14, 30, title}, {18, 31, "Änderung der Erkennung der Tonhöhe. "_cp437}, {20, 30, kept}, {25, 18, tip1}, {27, 25, tip2}}},
        {"on Ctrl+F", 2, "/X.WAV",
         {{14, 30, title}, {20, 28, "Neuberechnung der Erkennung der Tonhöhe. "_cp437}, {25, 30, kept}}},
    };
    for (const Case& k : cases) {
        PassApp a(kRate, kCount);
        a.app.workTrack.path = k.path;
        a.app.filteredTrack.passMode = static_cast<std::int16_t>(k.passMode);
        ASSERT_FALSE(a.runPass());
        const ShownFrame& shown = a.platform.shownFrame();

        // The bevel darkens outwards: colour 28 right outside the face, 20 on the ninth ring.
        for (int i = 1; i <= 9; ++i) {
            EXPECT_EQ(pixelAt(shown, 50 - i, 60 - i), 29 - i) << k.what;
            EXPECT_EQ(pixelAt(shown, 780 + i, 290 + i), 29 - i) << k.what;
        }
        EXPECT_EQ(pixelAt(shown, 40, 50), 31) << k.what;
        EXPECT_EQ(pixelAt(shown, 60, 250), 0) << k.what;
        EXPECT_EQ(pixelAt(shown, 770, 265), 0) << k.what;
        // The clock was read once before 0.3 s had passed: the bar stops where the first step was,
        // at output j = 159 + 16384: nearest(16543 / 40000 * 706 + 62) = nearest(353.98) = 354.
        EXPECT_EQ(progressBarEnd(shown), 354) << k.what;

        Canvas expected;
        expected.setTextColours(0, 31);
        expected.clearScreen();
        expected.fillBox(50, 60, 780, 290, 29);
        for (int i = 1; i <= 9; ++i) expected.drawBox(50 - i, 60 - i, 780 + i, 290 + i, 29 - i);
        expected.drawBox(60, 250, 770, 265, 0);
        expected.fillBox(62, 252, 354, 263, 9);
        for (const Text& t : k.texts) drawEmbossedText(expected, t.row, t.column, t.text);
        long different = 0;
        for (int y = 0; y < Canvas::kHeight; ++y)
            for (int x = 0; x < Canvas::kWidth; ++x) different += pixelAt(shown, x, y) != expected.getPixel(x, y);
        EXPECT_EQ(different, 0) << k.what;
    }
}

TEST(FilteringPass, PanelPathIsShortenedPastNinetyCharacters) {
    const std::string path88(88, 'P');
    EXPECT_EQ(filteringPanelPathText(path88), " " + path88 + " ");  // 90 characters: as it is
    const std::string path89 = "/" + std::string(87, 'Q') + "Z";
    // 91 characters with the blanks: the first 12 of them, "....", the path's last 74.
    EXPECT_EQ(filteringPanelPathText(path89), " /QQQQQQQQQQ...." + std::string(73, 'Q') + "Z");
    const std::string path140 = "/MUSIK/" + std::string(120, 'R') + "/TAKE1.WAV";
    const std::string shown = filteringPanelPathText(path140);
    EXPECT_EQ(shown.size(), 90u);
    EXPECT_EQ(shown, " /MUSIK/RRRR...." + path140.substr(path140.size() - 74));
    // Umlauts are one character each and are drawn in code page 437 (Ö 153, Ä 142).
    std::string umlauts88, drawn88;
    for (int i = 0; i < 44; ++i) {
        umlauts88 += "ÖÄ";
        drawn88 += "\x99\x8E";
    }
    EXPECT_EQ(filteringPanelPathText(umlauts88), " " + drawn88 + " ");
    const std::string folder = "/HOME/JÖRG/" + std::string(100, 'S') + "/TAKE.WAV";
    const std::string cut = filteringPanelPathText(folder);
    EXPECT_EQ(cut.size(), 90u);
    EXPECT_EQ(cut.substr(0, 16), std::string(" /HOME/J\x99RG/...."));
}

TEST(FilteringPass, AKeyPausesItWithTheThreeLines) {
    enum class Then { Continues, Ends };
    struct Case {
        const char* what;
        std::int16_t unsaved;
        std::function<void(PassApp&, std::int64_t)> keys;  // times from the start of the pause
        Then then;
        std::int64_t endsAfterMs;  // from the start of the pause, at least
        std::vector<std::string> confirmLines;  // the exit question seen at 1000 ms, if any
    };
    const std::vector<std::string> question = {
        "Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?"_cp437, "",
        "ESC = weiter im Programm       BELIEBIGE TASTE = Ende"_cp437};
    const Case cases[] = {
        {"Space goes on", 0, [](PassApp& a, std::int64_t t) { a.keyAt(t + 500, scan::Space); }, Then::Continues, 500, {}},
        {"any other key goes on", 0, [](PassApp& a, std::int64_t t) { a.platform.schedule(TimelineEvent::type(t + 800, "a")); },
         Then::Continues, 800, {}},
        {"4 s without a key go on", 0, [](PassApp&, std::int64_t) {}, Then::Continues, 4000, {}},
        {"Esc ends at once", 0, [](PassApp& a, std::int64_t t) { a.keyAt(t + 500, scan::Esc); }, Then::Ends, 500, {}},
        {"the close button ends like Esc", 0,
         [](PassApp& a, std::int64_t t) { a.platform.schedule(TimelineEvent::close(t + 500)); }, Then::Ends, 500, {}},
        {"the close button with unsaved work asks", 1,
         [](PassApp& a, std::int64_t t) {
             a.platform.schedule(TimelineEvent::close(t + 500));
             a.keyAt(t + 1500, scan::Space);
         },
         Then::Ends, 1500, question},
        {"Esc with unsaved work asks; Esc there goes on", 1,
         [](PassApp& a, std::int64_t t) {
             a.keyAt(t + 500, scan::Esc);
             a.keyAt(t + 1500, scan::Esc);
         },
         Then::Continues, 1500, question},
        {"Esc with unsaved work asks; another key there ends", 1,
         [](PassApp& a, std::int64_t t) {
             a.keyAt(t + 500, scan::Esc);
             a.keyAt(t + 1500, scan::Space);
         },
         Then::Ends, 1500, question},
    };
    for (const Case& k : cases) {
        PassApp a(kRate, kCount);
        a.app.unsavedChanges = k.unsaved;
        const std::int64_t t = a.nowMs();
        a.platform.schedule(TimelineEvent::type(t, "x"));  // waiting when the pass first looks
        k.keys(a, t);
        a.platform.schedule(TimelineEvent::snapshot(t + 200, "pause"));
        if (!k.confirmLines.empty()) a.platform.schedule(TimelineEvent::snapshot(t + 1000, "question"));
        // While paused, the outputs of the first step are done and the workers stand still.
        long wrongInPause = -1;
        a.onSnapshot = [&](const std::string& name) {
            if (name == "pause") wrongInPause = wrongOutputs(a.app, kN, kN - 1 + kFilteringProgressStep);
        };

        const bool ended = a.runPass();
        const std::int64_t took = a.nowMs() - t;

        EXPECT_EQ(ended, k.then == Then::Ends) << k.what;
        EXPECT_GE(took, k.endsAfterMs) << k.what;
        EXPECT_LT(took, k.endsAfterMs + 200) << k.what;
        ASSERT_TRUE(a.snapshots.count("pause")) << k.what;
        EXPECT_TRUE(session::showsMessageBox(a.snapshots["pause"], kPauseLine1, kPauseLine2, kPauseLine3)) << k.what;
        EXPECT_EQ(wrongInPause, 0) << k.what;
        if (!k.confirmLines.empty()) {
            ASSERT_TRUE(a.snapshots.count("question")) << k.what;
            EXPECT_TRUE(session::showsMessageBox(a.snapshots["question"], k.confirmLines[0], k.confirmLines[1],
                                                 k.confirmLines[2]))
                << k.what;
        }
        if (k.then == Then::Continues) {
            EXPECT_EQ(wrongOutputs(a.app, kN, kCount), 0) << k.what;
            // The lines are gone, the empty box stays; the panel is there again after the question.
            EXPECT_TRUE(session::showsMessageBox(a.platform.shownFrame(), "", "", "")) << k.what;
            EXPECT_TRUE(a.app.messages.line1.empty() && a.app.messages.line3.empty()) << k.what;
            EXPECT_EQ(pixelAt(a.platform.shownFrame(), 41, 51), 20) << k.what;
            EXPECT_EQ(pixelAt(a.platform.shownFrame(), 400, 100), 29) << k.what;
        }
    }
}

TEST(FilteringPass, TheCloseButtonThatPausesItEndsWithoutWaiting) {
    PassApp a(kRate, kCount);
    const std::int64_t t = a.nowMs();
    a.platform.schedule(TimelineEvent::close(t));  // waiting when the pass first looks
    EXPECT_TRUE(a.runPass());
    EXPECT_LT(a.nowMs() - t, 200);
}

TEST(FilteringPass, ProgressBarFollowsTheOutputsDone) {
    // Each pause lets the clock run past the 0.3 s mark, so the step after it draws the bar.
    PassApp a(kRate, kCount);
    const std::int64_t t = a.nowMs();
    a.platform.schedule(TimelineEvent::type(t, "x"));         // pause after step 1
    a.keyAt(t + 500, scan::Space);                            // ends it ...
    a.platform.schedule(TimelineEvent::type(t + 500, "y"));  // ... and pauses after step 2
    a.keyAt(t + 1000, scan::Space);
    a.platform.schedule(TimelineEvent::snapshot(t + 200, "first"));
    a.platform.schedule(TimelineEvent::snapshot(t + 800, "second"));
    ASSERT_FALSE(a.runPass());
    // j = 159 + 16384 -> 353.98; j = 159 + 32768 -> nearest(32927 / 40000 * 706 + 62) = 643;
    // j = sampleCount -> 768.
    ASSERT_TRUE(a.snapshots.count("first") && a.snapshots.count("second"));
    EXPECT_EQ(progressBarEnd(a.snapshots["first"]), 354);
    EXPECT_EQ(progressBarEnd(a.snapshots["second"]), 643);
    EXPECT_EQ(progressBarEnd(a.platform.shownFrame()), 768);
    EXPECT_EQ(pixelAt(a.platform.shownFrame(), 769, 258), 29);
    EXPECT_EQ(wrongOutputs(a.app, kN, kCount), 0);
}

TEST(FilteringPass, ATrackShorterThanTheKernelIsLeftAlone) {
    PassApp a(kRate, kN - 1);
    a.platform.schedule(TimelineEvent::type(a.nowMs(), "x"));  // never looked at
    ASSERT_FALSE(a.runPass());
    for (long j = -500; j <= kN - 1 + 500; ++j) ASSERT_EQ(a.app.filteredTrack.samples[j], kUnwritten) << j;
    EXPECT_EQ(a.app.view.startSample, 1);
    EXPECT_TRUE(a.platform.keyAvailable());
}

// --- The visible stretch ----------------------------------------------------------------------------

TEST(RefilterVisibleWindow, FiltersTheStretchButItsFirstAndLastN) {
    struct Case {
        long start, length;
    };
    // 96000 Hz: N = 348. The second stretch is too short to hold an output.
    for (const Case& k : {Case{10001, 6000}, Case{20000, 2 * 348 - 1}}) {
        PassApp a(96000, 30000);
        const long n = a.app.detectionKernel.halfLength;
        ASSERT_EQ(n, 348);
        // An edit was committed into the work track since the last pass.
        for (long i = k.start + 100; i < k.start + 3000; ++i)
            a.app.workTrack.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i % 50) * 600 - 15000);
        a.app.view.startSample = static_cast<std::int32_t>(k.start);
        a.app.view.lengthSamples = static_cast<std::int32_t>(k.length);
        a.app.filteredEnvelope = 1234;
        refilterVisibleWindow(a.app);

        for (long i = 0; i <= k.length; ++i)
            ASSERT_EQ(a.app.windows.refilterWindow[i], a.app.workTrack.samples[static_cast<std::size_t>(k.start + i)]) << i;
        const OffsetArray<std::int16_t>& filtered = a.app.filteredTrack.samples;
        long wrong = 0;
        for (long i = n; i <= k.length - n; ++i) wrong += filtered[k.start + i] != a.expectedAt(k.start + i);
        EXPECT_EQ(wrong, 0);
        for (long i = -1; i < n; ++i) ASSERT_EQ(filtered[k.start + i], kUnwritten) << i;
        for (long i = std::max(n, k.length - n + 1); i <= k.length + 1; ++i) ASSERT_EQ(filtered[k.start + i], kUnwritten) << i;
        EXPECT_EQ(a.app.filteredEnvelope, 0);
        const std::vector<SystemCursor>& cursors = a.platform.cursorHistory();
        ASSERT_GE(cursors.size(), 2u);
        EXPECT_EQ(cursors[cursors.size() - 2], SystemCursor::Wait);
        EXPECT_EQ(cursors.back(), SystemCursor::Arrow);
    }
}

// --- Worker threads -----------------------------------------------------------------------------------

TEST(FilteringWorkers, SameResultForAnyNumberOfThreads) {
    const int n = 174;  // 48000 Hz
    std::vector<float> c(2 * n + 1);
    designKernelCoefficients(4, 48000, n, c.data());
    const PreparedKernel kernel(c.data(), n);
    const long count = 3 * kFilterBlockOutputs + 123;
    std::mt19937 random(11);
    std::vector<std::int16_t> s(static_cast<std::size_t>(count + 2 * n));
    for (std::int16_t& v : s) v = static_cast<std::int16_t>(random() & 0xFFFF);

    std::vector<std::int16_t> single(static_cast<std::size_t>(count));
    filterSamples(s.data() + n, single.data(), count, kernel);
    for (long i = 0; i < count; i += 997) ASSERT_EQ(single[static_cast<std::size_t>(i)], filterSampleReference(s.data() + n + i, c.data(), n));
    for (int threads : {1, 2, 3, 16, 64}) {
        std::vector<std::int16_t> out(static_cast<std::size_t>(count), kUnwritten);
        filterSamplesParallel(s.data() + n, out.data(), count, kernel, threads);
        EXPECT_EQ(out, single) << threads << " threads";
    }
}

TEST(FilteringWorkers, PausedWorkersStandStillBetweenBlocks) {
    const int n = 160;
    std::vector<float> c(2 * n + 1);
    designKernelCoefficients(2, 44100, n, c.data());
    const PreparedKernel kernel(c.data(), n);
    const long count = 24 * kFilterBlockOutputs;
    std::vector<std::int16_t> s(static_cast<std::size_t>(count + 2 * n), 1000);  // filters to about 12
    std::vector<std::int16_t> out(static_cast<std::size_t>(count), kUnwritten);
    const auto unwritten = [&] { return static_cast<long>(std::count(out.begin(), out.end(), kUnwritten)); };

    FilterWorkers workers(s.data() + n, out.data(), count, kernel, 2);
    // What waitUntilDone reports done is done from the first output on, whichever worker
    // finished first.
    const long done = workers.waitUntilDone(1);
    EXPECT_GE(done, kFilterBlockOutputs);
    EXPECT_EQ(std::count(out.begin(), out.begin() + done, kUnwritten), 0);
    workers.pause();
    const long left = unwritten();
    EXPECT_EQ(left % kFilterBlockOutputs, 0);  // no block is half done
    for (int i = 0; i < 100; ++i) std::this_thread::yield();
    EXPECT_EQ(unwritten(), left);  // and none is started while paused
    workers.resume();
    EXPECT_EQ(workers.waitUntilDone(count), count);
    EXPECT_EQ(unwritten(), 0);
}

}  // namespace
}  // namespace melo
