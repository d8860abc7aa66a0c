// Start-up and intake of the work file, driven through the headless backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "state/text_util.h"
#include "platform/cp437.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

using namespace literals;

constexpr std::int64_t kSecond = 1'000'000;  // in microseconds

// The usual start: the start screen cut short at 1 s, the two welcome pages at 2 s and 3 s;
// the dialog then opens at about 3 s.
class Startup : public ::testing::Test {
protected:
    Session s;
    std::string work = s.musicFolder + "Take1.wav";

    void SetUp() override { s.passWelcomeAt(1000); }
    // Esc on the accompaniment question at `ms`, so no accompaniment is asked for.
    void skipAccompanimentAt(std::int64_t ms = 5000) { s.keyAt(ms, scan::Esc); }
    const MessageLines& lines() const { return s.app->messages; }
};

TEST_F(Startup, LoadsTheChosenFileAndShowsTheMainScreenFrame) {
    writeWav(work, {.rate = 44100, .seconds = 9.0});
    s.platform.queueDialogAnswer(work);
    skipAccompanimentAt();
    s.runStartup();

    ASSERT_FALSE(s.exitCode) << "the program ended";
    const AppState& app = *s.app;
    EXPECT_EQ(s.platform.titleHistory(),
              (std::vector<std::string>{" M E L O D R A X I U M", "MELODRAXIUM  V1.4 - 96"}));
    ASSERT_EQ(s.platform.dialogRequests().size(), 1u);
    const FileDialogRequest& dialog = s.platform.dialogRequests()[0];
    EXPECT_EQ(dialog.title, "MELODRAXIUM - Datei öffnen  (WAV)");
    EXPECT_EQ(dialog.filterName, "WAV-Audio");
    EXPECT_EQ(dialog.pattern, "*.WAV");
    EXPECT_FALSE(dialog.save);
    EXPECT_EQ(dialog.initialFolder, s.programFolder);  // no settings file yet

    EXPECT_EQ(app.workTrack.path, toUpperAscii(work));
    EXPECT_EQ(app.workTrack.realPath, work);
    EXPECT_EQ(app.workTrack.sampleRate, 44100);
    EXPECT_EQ(app.workTrack.sampleCount, 396900);
    EXPECT_DOUBLE_EQ(app.workTrack.durationMs, 9000.0);
    EXPECT_EQ(app.workTrack.samples.size(), 396900u + 501u);
    EXPECT_EQ(app.view.startSample, 1);
    EXPECT_EQ(app.view.lengthSamples, 170914);
    EXPECT_EQ(app.settings.flatLimit, 190);
    EXPECT_FALSE(app.helpTopic.has_value());
    EXPECT_EQ(app.settings.tool, EditTool::Tune);
    // Sizes that follow from 44100 Hz.
    EXPECT_EQ((std::vector<int>{app.view.zoomF5, app.view.zoomF6, app.view.zoomF7, app.view.zoomF8,
                                app.view.zoomF9, app.view.zoomF10, app.view.zoomDetail}),
              (std::vector<int>{68355, 112455, 191835, 326340, 551250, 926100, 3675}));
    EXPECT_EQ(app.windows.sourceWindow.first(), -2000);
    EXPECT_EQ(app.windows.refilterWindow.last(), 926100 + 2000);
    EXPECT_EQ(app.blendLength, 882);
    EXPECT_EQ(app.detectionKernel.halfLength, 160);
    EXPECT_EQ(app.detectionKernel.span, 320);
    EXPECT_EQ(app.undo.maxEntries, 21);
    EXPECT_EQ(app.preview.path, s.privateTempFolder + "/MELODRAXIUM_REHEARSAL.wav");
    // The folder of the chosen file is remembered.
    EXPECT_EQ(s.settingsFileText(), "Ordner=" + s.musicFolder + "\r\n");
    // The frame of the main screen as it is shown.
    const ShownFrame& shown = s.platform.shownFrame();
    EXPECT_EQ(shown.at(5, 5), (Rgb{226, 226, 226}));      // top strip, colour 30
    EXPECT_EQ(shown.at(400, 33), (Rgb{85, 85, 85}));      // separator, colour 8
    EXPECT_EQ(shown.at(829, 400), (Rgb{85, 85, 85}));     // vertical separator
    EXPECT_EQ(shown.at(945, 700), (Rgb{194, 182, 182}));  // right panel, colour 148
    EXPECT_EQ(shown.at(842, 51), (Rgb{113, 113, 113}));   // outline of the first group, 24
    EXPECT_EQ(shown.at(844, 100), (Rgb{202, 202, 202}));  // its face, 29
    EXPECT_EQ(shown.at(400, 150), (Rgb{255, 255, 255}));  // the note view is white
}

TEST_F(Startup, AStartScreenCountsDownSevenSecondsAndEndsOnAKey) {
    Session quiet;  // no keys at all: the count runs out after 7 s
    quiet.platform.queueDialogAnswer("");
    quiet.keyAt(9000, scan::Space);   // first welcome page
    quiet.keyAt(10000, scan::Space);  // second
    quiet.runStartup();
    ASSERT_EQ(quiet.platform.dialogTimesUs().size(), 1u);
    EXPECT_NEAR(static_cast<double>(quiet.platform.dialogTimesUs()[0]), 10.0 * kSecond, 0.1 * kSecond);
    // The count's last figure is 1: "1 sec. " at text row 30, column 6 is overdrawn later, so
    // check the count with a session that stops on the start screen.
    Session counting;
    std::vector<ShownFrame> frames;
    counting.platform.setSnapshotHandler([&](const std::string&, const ShownFrame& f) { frames.push_back(f); });
    counting.platform.schedule(TimelineEvent::snapshot(50, "first"));
    counting.platform.schedule(TimelineEvent::close(100));
    counting.runStartup();
    ASSERT_EQ(frames.size(), 1u);
    Canvas expected;
    expected.setTextColours(0, 7);
    expected.locate(30, 6);
    expected.printAt("8 sec. ");
    for (int x = 40; x < 96; ++x)
        for (int y = 232; y < 240; ++y)
            ASSERT_EQ(frames[0].pixels[static_cast<std::size_t>(y) * Canvas::kWidth + x],
                      static_cast<std::uint8_t>(expected.getPixel(x, y)))
                << x << "," << y;
}

TEST_F(Startup, ClosingTheWindowOnTheStartScreenEndsAtOnce) {
    Session closing;
    closing.platform.schedule(TimelineEvent::close(500));
    closing.runStartup();
    EXPECT_EQ(closing.exitCode, 0);
    EXPECT_LT(closing.endUs, 600'000);
    EXPECT_TRUE(closing.platform.dialogRequests().empty());
    // The screen was cleared before the end.
    EXPECT_EQ(closing.platform.shownFrame().at(160, 176), (Rgb{170, 170, 170}));
}

TEST_F(Startup, EscOnTheFirstWelcomePageEnds) {
    Session esc;
    esc.keyAt(1000, scan::Space);
    esc.keyAt(2000, scan::Esc);
    esc.runStartup();
    EXPECT_EQ(esc.exitCode, 0);
    EXPECT_TRUE(esc.platform.dialogRequests().empty());
    EXPECT_NEAR(static_cast<double>(esc.endUs), 2.07 * kSecond, 0.03 * kSecond);
}

TEST_F(Startup, ACancelledDialogEndsAfterTwelveSecondsAndKeepsTheSettingsFile) {
    std::filesystem::create_directories(s.configFolder);
    std::ofstream(s.configFolder + "melodraxium.inf", std::ios::binary) << "Ordner=" << s.musicFolder << "\r\n";
    s.platform.queueDialogAnswer("");
    s.runStartup();
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(lines().line1, "Keine Datei ausgewählt.  Das Programm wird beendet."_cp437);
    EXPECT_EQ(lines().line2, "");
    EXPECT_EQ(lines().line3, "");
    EXPECT_EQ(s.platform.dialogRequests().at(0).initialFolder, s.musicFolder);
    EXPECT_NEAR(static_cast<double>(s.endUs - s.platform.dialogTimesUs().at(0)), 12.0 * kSecond, 0.05 * kSecond);
    EXPECT_EQ(s.settingsFileText(), "Ordner=" + s.musicFolder + "\r\n");
}

TEST_F(Startup, AMissingFileEndsTheProgram) {
    s.platform.queueDialogAnswer(s.musicFolder + "gibtsnicht.wav");
    s.runStartup();
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(lines().line1, "Datei ...nicht vorhanden oder nicht WAV.");
    EXPECT_EQ(lines().line3, "Das Programm wird beendet.");
    EXPECT_NEAR(static_cast<double>(s.endUs - s.platform.dialogTimesUs().at(0)), 12.0 * kSecond, 0.1 * kSecond);
    // The folder is remembered before the file is checked.
    EXPECT_EQ(s.settingsFileText(), "Ordner=" + s.musicFolder + "\r\n");
}

TEST_F(Startup, ANameWithoutExtensionIsFoundInCapitalsWithWav) {
    writeWav(s.musicFolder + "take.wav", {});
    s.platform.queueDialogAnswer("  " + s.musicFolder + "take  ");  // blanks around are dropped
    skipAccompanimentAt();
    s.runStartup();
    ASSERT_FALSE(s.exitCode);
    EXPECT_EQ(s.app->workTrack.path, toUpperAscii(s.musicFolder + "take.wav"));
    EXPECT_EQ(s.app->workTrack.realPath, s.musicFolder + "take.wav");
}

TEST_F(Startup, SettingsFileDecidesWhereTheDialogStarts) {
    struct Case { const char* content; bool usesFolder; };
    for (const Case& k : {Case{"Ordner=", false}, Case{"Ordner=FOLDER", true}, Case{"Ordner=FOLDER\r\nzweite", true},
                          Case{"kurz", false}}) {
        Session one;
        std::string content = k.content;
        if (const auto at = content.find("FOLDER"); at != std::string::npos) content.replace(at, 6, one.musicFolder);
        std::filesystem::create_directories(one.configFolder);
        std::ofstream(one.configFolder + "melodraxium.inf", std::ios::binary) << content;
        one.passWelcomeAt(1000);
        one.platform.queueDialogAnswer("");
        one.runStartup();
        EXPECT_EQ(one.platform.dialogRequests().at(0).initialFolder,
                  k.usesFolder ? one.musicFolder : one.programFolder)
            << k.content;
    }
}

TEST_F(Startup, DurationLimitsOfTheWorkFile) {
    struct Case { double seconds; std::int64_t extra; const char* line1; };
    const Case cases[] = {
        {7.999, 0, "Datei ist zu kurz.  8 Sekunden minimal."},
        {8.0, 0, nullptr},
        // The header claims more than 20 minutes of data: the player reports that length.
        {9.0, 1200LL * 88200, "Datei ist zu lang.  20 Minuten maximal."},
    };
    for (const Case& k : cases) {
        Session one;
        one.passWelcomeAt(1000);
        if (!k.line1) one.keyAt(5000, scan::Esc);  // a key would cut the message's wait short
        writeWav(one.musicFolder + "a.wav", {.seconds = k.seconds, .extraDeclaredBytes = k.extra});
        one.platform.queueDialogAnswer(one.musicFolder + "a.wav");
        one.runStartup();
        if (!k.line1) {
            EXPECT_FALSE(one.exitCode) << k.seconds;
            continue;
        }
        EXPECT_EQ(one.exitCode, 0) << k.seconds;
        EXPECT_EQ(one.app->messages.line1, k.line1);
        EXPECT_EQ(one.app->messages.line3, "Das Programm wird beendet.");
        EXPECT_NEAR(static_cast<double>(one.endUs - one.platform.dialogTimesUs().at(0)), 12.0 * kSecond,
                    0.1 * kSecond);
    }
}

TEST_F(Startup, AFileWhoseSamplesLastUnderEightSecondsIsRefusedLikeAShortOne) {
    // The data chunk declares 9 s but the rate field says 88200 Hz while the byte rate (which
    // the player uses) says 44100: the samples last 4.5 s.
    std::vector<std::uint8_t> file = writeWav(work, {.seconds = 9.0});
    wavtest::put32(file, 24, 88200);
    wavtest::writeBytes(work, file);
    s.platform.queueDialogAnswer(work);
    s.runStartup();
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.app->messages.line1, "Datei ist zu kurz.  8 Sekunden minimal.");
}

// Each rejection of the header: its lines, its wait, and the way back to a fresh start screen
// whose dialog opens in the rejected file's folder.
TEST_F(Startup, HeaderRejectionsGoBackToAFreshStartScreen) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        std::uint64_t memoryBytes;
        const char* line2;
        const char* line3;
        int waitMs;
        bool clears;
    };
    const auto withChunksInFront = [](const std::string& path, int count) {
        std::vector<wavtest::Chunk> chunks;
        for (int i = 0; i < count; ++i) chunks.push_back(wavtest::textChunk("LIST", "INFOtext"));
        const auto plain = wavtest::chunksOf(writeWav(path, {}));
        chunks.insert(chunks.end(), plain.begin(), plain.end());
        wavtest::writeBytes(path, wavtest::riffFile(chunks));
    };
    const Case cases[] = {
        {"NoFmt", [&](const std::string& p) { withChunksInFront(p, 3); }, 0, "",
         "fmt Chunk mit einfacher Suche nicht auffindbar.", 10000, true},
        {"NoData",
         [](const std::string& p) {
             auto chunks = wavtest::chunksOf(writeWav(p, {}));
             chunks.insert(chunks.begin() + 1, wavtest::Chunk{"junk", std::vector<std::uint8_t>(61000, 7)});
             wavtest::writeBytes(p, wavtest::riffFile(chunks));
         },
         0, "", "Data-Chunk fehlt.", 10000, true},
        {"NotMono", [](const std::string& p) { writeWav(p, {.channels = 2}); }, 0,
         "MELODRAXIUM nimmt nur MONO.", "Beispiel: Solospur aus Mehrspur-Projekt.", 12000, false},
        {"BadRate", [](const std::string& p) { writeWav(p, {.rate = 22050}); }, 0, "",
         "Samplerate ist 22 kHz. Leider nur 44 - 96 kHz erlaubt.", 12000, false},
        {"Not16Bit", [](const std::string& p) { writeWav(p, {.bits = 8}); }, 0, "",
         "Quantisierung nur 16 Bit erlaubt", 12000, false},
        {"NoMemory", [](const std::string& p) { writeWav(p, {}); }, 11u * 1024 * 1024, "",
         "Speicherplatz des PC (RAM) zu klein.", 12000, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Session one;
        const std::string folder = one.musicFolder + "rejected/";
        std::filesystem::create_directories(folder);
        k.write(folder + "x.wav");
        if (k.memoryBytes) one.platform.setAvailableMemoryBytes(k.memoryBytes);
        one.passWelcomeAt(1000);
        one.platform.queueDialogAnswer(folder + "x.wav");
        one.platform.queueDialogAnswer("");
        one.snapshotAt(5000);
        // After the wait a fresh 7-second count, then the welcome pages again.
        const std::int64_t again = 3000 + k.waitMs + 7000;
        one.keyAt(again + 1000, scan::Space);
        one.keyAt(again + 2000, scan::Space);
        one.runStartup();

        EXPECT_EQ(one.app->messages.line1, "Keine Datei ausgewählt.  Das Programm wird beendet."_cp437);
        ASSERT_EQ(one.platform.dialogRequests().size(), 2u);
        EXPECT_EQ(one.platform.dialogRequests()[1].initialFolder, folder);
        ASSERT_EQ(one.platform.titleTimesUs().size(), 3u);
        const std::int64_t waited = one.platform.titleTimesUs()[2] - one.platform.dialogTimesUs()[0];
        EXPECT_NEAR(static_cast<double>(waited), k.waitMs * 1000.0, 80'000.0);
        const std::int64_t counted = one.platform.dialogTimesUs()[1] - one.platform.titleTimesUs()[2];
        EXPECT_NEAR(static_cast<double>(counted), 9.0 * kSecond, 0.1 * kSecond);  // 7 s count + 2 pages

        // The box during the wait, with the lines of the rejection.
        ASSERT_EQ(one.snapshots.size(), 1u);
        EXPECT_TRUE(showsMessageBox(one.snapshots[0], "Problem mit der zu bearbeitenden Audiodatei."_cp437,
                                    toCp437(k.line2), toCp437(k.line3)));
        // The screen around the box: cleared first for the first three rejections.
        const int around = one.snapshots[0].pixels[5 * Canvas::kWidth + 5];
        if (k.clears)
            EXPECT_EQ(around, 115);  // cleared to the page's background colour
        else
            EXPECT_EQ(around, 30);   // the top strip of the main screen is still there
    }
}

TEST_F(Startup, AFileThatCannotBeReadAsAudioGoesBackToTheStartScreen) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
        bool removedAfterItsChecks;
        std::string line1;
    };
    const Case cases[] = {
        {"a text file named .wav", [](const std::string& p) { std::ofstream(p) << "Brot, Milch, Eier\n"; }, false,
         "Datei ...notiz.wavnicht vorhanden oder nicht WAV."},
        {"a file of another format",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << "fLaC" << std::string(5000, '\x11'); },
         false, "Datei ...notiz.wavnicht vorhanden oder nicht WAV."},
        {"a file removed after its header was read", [](const std::string& p) { writeWav(p, {}); }, true,
         "Datei ...nicht vorhanden oder nicht WAV."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Session one;
        const std::string path = one.musicFolder + "notiz.wav";
        k.write(path);
        std::vector<ShownFrame> looks;
        // A look at every query (each one schedules the next) removes the file as soon as its
        // header has been read.
        bool removed = false;
        one.platform.setSnapshotHandler([&](const std::string& name, const ShownFrame& frame) {
            if (name == "look") looks.push_back(frame);
            if (name != "watch" || removed) return;
            if (one.app && one.app->messages.line1 == "Problem mit der zu bearbeitenden Audiodatei."_cp437)
                removed = std::filesystem::remove(path);
            else
                one.platform.schedule(TimelineEvent::snapshot(0, "watch"));
        });
        if (k.removedAfterItsChecks) one.platform.schedule(TimelineEvent::snapshot(0, "watch"));
        one.platform.schedule(TimelineEvent::snapshot(8000, "look"));
        one.passWelcomeAt(1000);
        one.platform.queueDialogAnswer(path);
        one.platform.queueDialogAnswer("");  // the second start-up is cancelled
        one.keyAt(3000 + 12000 + 7000 + 1000, scan::Space);
        one.keyAt(3000 + 12000 + 7000 + 2000, scan::Space);
        one.runStartup();

        EXPECT_EQ(one.exitCode, 0);
        EXPECT_EQ(removed, k.removedAfterItsChecks);
        EXPECT_FALSE(one.app->trackLoaded);
        ASSERT_EQ(one.platform.dialogRequests().size(), 2u) << "back to the start screen";
        ASSERT_EQ(one.platform.titleTimesUs().size(), 3u);
        EXPECT_NEAR(static_cast<double>(one.platform.titleTimesUs()[2] - one.platform.dialogTimesUs()[0]),
                    12.0 * kSecond, 0.1 * kSecond);
        ASSERT_EQ(looks.size(), 1u);
        EXPECT_TRUE(showsMessageBox(looks[0], k.line1, "", ""));
        EXPECT_EQ(one.app->messages.line1, "Keine Datei ausgewählt.  Das Programm wird beendet."_cp437);
    }
}

TEST_F(Startup, TheCloseButtonDuringARejectionOrADialogEndsTheProgram) {
    // During the message of a rejected header (shown from about 3 s on for 12 s).
    {
        Session one;
        writeWav(one.musicFolder + "stereo.wav", {.channels = 2});
        one.passWelcomeAt(1000);
        one.platform.queueDialogAnswer(one.musicFolder + "stereo.wav");
        one.platform.schedule(TimelineEvent::close(6000));
        one.runStartup();
        EXPECT_EQ(one.exitCode, 0);
        EXPECT_LT(one.endUs, 6100'000) << "no second start screen";
        EXPECT_EQ(one.platform.dialogRequests().size(), 1u);
    }
    // While the open dialog is open: the program ends when it returns, before loading.
    {
        Session one;
        writeWav(one.musicFolder + "take.wav", {});
        one.passWelcomeAt(1000);
        one.platform.queueDialogAnswer(one.musicFolder + "take.wav", true);
        one.runStartup();
        EXPECT_EQ(one.exitCode, 0);
        EXPECT_FALSE(one.app->trackLoaded);
        EXPECT_LT(one.endUs - one.platform.dialogTimesUs().at(0), 1000);
    }
    // While the accompaniment dialog is open at start-up.
    {
        Session one;
        writeWav(one.musicFolder + "take.wav", {});
        one.passWelcomeAt(1000);
        one.platform.queueDialogAnswer(one.musicFolder + "take.wav");
        one.platform.queueDialogAnswer(one.musicFolder + "take.wav", true);
        one.keyAt(5000, scan::Space);  // yes, an accompaniment
        one.runStartup();
        EXPECT_EQ(one.exitCode, 0);
        ASSERT_EQ(one.platform.dialogRequests().size(), 2u);
        EXPECT_TRUE(one.app->accompaniment.path.empty());
        EXPECT_LT(one.endUs - one.platform.dialogTimesUs()[1], 1000);
    }
}

TEST_F(Startup, TheCloseButtonWhileTheChosenFileLoadsEndsTheProgram) {
    // Where the dialog returns in this script, found by a first run that closes nothing.
    Session probe;
    writeWav(probe.musicFolder + "take.wav", {});
    probe.passWelcomeAt(1000);
    probe.platform.queueDialogAnswer(probe.musicFolder + "take.wav");
    probe.keyAt(5000, scan::Esc);
    probe.runStartup();
    ASSERT_FALSE(probe.exitCode);
    const std::int64_t dialogUs = probe.platform.dialogTimesUs().at(0);

    // A close within the short pause after the file's length is measured, before its samples
    // are read: still the start-up, so the program ends at once, before the filtering pass and
    // the accompaniment question.
    Session one;
    writeWav(one.musicFolder + "take.wav", {});
    one.passWelcomeAt(1000);
    one.platform.queueDialogAnswer(one.musicFolder + "take.wav");
    one.platform.schedule(TimelineEvent::close(dialogUs / 1000 + 10));
    one.keyAt(5000, scan::Esc);
    one.runStartup();
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_LT(one.endUs - dialogUs, 100'000);
}

TEST_F(Startup, UndoDepthFollowsTheAvailableMemory) {
    for (const auto& [megabytes, depth] : {std::pair{53, 10}, {54, 21}}) {
        Session one;
        one.platform.setAvailableMemoryBytes(static_cast<std::uint64_t>(megabytes) * 1024 * 1024);
        one.platform.schedule(TimelineEvent::close(100));
        one.runStartup();
        EXPECT_EQ(one.app->undo.maxEntries, depth) << megabytes;
    }
}

TEST_F(Startup, KernelLengthFollowsTheSampleRate) {
    for (const auto& [rate, half] : {std::pair{48000, 174}, {96000, 348}, {98100, 356}}) {
        Session one;
        one.passWelcomeAt(1000);
        one.keyAt(5000, scan::Esc);
        writeWav(one.musicFolder + "r.wav", {.rate = rate});
        one.platform.queueDialogAnswer(one.musicFolder + "r.wav");
        one.runStartup();
        ASSERT_FALSE(one.exitCode) << rate;
        EXPECT_EQ(one.app->detectionKernel.halfLength, half) << rate;
        EXPECT_EQ(one.app->view.zoomF10, rate * 21);
        EXPECT_EQ(one.app->view.lengthSamples, 170914);
    }
}

}  // namespace
}  // namespace melo::session
