// A whole session of keeping edits, through the replay runner: two SHIFT lines kept (Enter,
// SPEICHERN), the second undone, the exit question left with Esc, the result saved. The saved
// file must hold exactly the first edit: what a session that saves right after it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/replay_script.h"
#include "tests/audio/tone_support.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) { return wavtest::readText(path.string()); }

std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& file) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 44; i + 1 < file.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(file[i] | file[i + 1] << 8));
    return samples;
}

class KeepEditsReplay : public ::testing::Test {
protected:
    wavtest::TempFolder folder;
    std::string script;

    void SetUp() override {
        script = readText(fs::path(MELODRAXIUM_SOURCE_DIR) / "tests/session/scripts/keep_undo_save.replay");
        ASSERT_FALSE(script.empty());
        writeWav(folder.file("track.wav"), {.seconds = 30.0});  // 220 Hz
    }

    // Runs `text` through the runner into OUTDIR `name`; returns its standard output.
    std::string runReplay(const std::string& text, const std::string& name) {
        const std::string scriptPath = folder.file(name + ".replay");
        std::ofstream(scriptPath, std::ios::binary) << text;
        const std::string out = folder.file(name), log = folder.file(name + ".log");
        const std::string command = std::string("'") + MELODRAXIUM_REPLAY + "' '" + scriptPath + "' '" + out +
                                    "' >'" + log + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(log);
        return readText(log);
    }
};

TEST_F(KeepEditsReplay, TheSavedFileHoldsExactlyTheFirstEdit) {
    const std::string log = runReplay(script, "session");
    EXPECT_EQ(log.rfind("exit code 0, ", 0), 0u) << log;
    const std::string out = folder.file("session");
    // UNDO deleted the second slot; the first stays for a later UNDO.
    const std::string temp = out + "/tmp/melodraxium-" + std::to_string(::getuid());  // the private folder
    EXPECT_TRUE(fs::exists(temp + "/MELODRAXIUM-UNDO--V13--1.BUF"));
    EXPECT_FALSE(fs::exists(temp + "/MELODRAXIUM-UNDO--V13--2.BUF"));

    // The same session up to the first Enter, saved there.
    const std::string firstPart = script.substr(0, script.find("# --- end of the first edit"));
    runReplay(firstPart + "click 890 123\nwait 4000\nclose\n", "reference");

    const auto saved = wavtest::readBytes(out + "/result.WAV");
    const auto reference = wavtest::readBytes(folder.file("reference") + "/result.WAV");
    const auto input = wavtest::readBytes(folder.file("track.wav"));
    ASSERT_EQ(saved.size(), input.size());
    EXPECT_TRUE(saved == reference);

    // What the user hears: 220 Hz outside the first stretch, 50 rows higher on its flat part
    // (2^(50 / (381 ln 2)) = 1.140), and the place of the undone second line untouched. Window
    // index i is drawn at x = 26 + 774 i / 170914; the line ran from x 200 to 500, held flat
    // from x 230.
    const auto s = samplesOf(saved), in = samplesOf(input);
    const auto indexAt = [](int x) { return static_cast<long>((x - 26) * 170914L / 774); };
    long firstChanged = -1, lastChanged = -1;
    for (long i = 0; i < static_cast<long>(s.size()); ++i)
        if (s[static_cast<std::size_t>(i)] != in[static_cast<std::size_t>(i)]) {
            if (firstChanged < 0) firstChanged = i;
            lastChanged = i;
        }
    EXPECT_GT(firstChanged, indexAt(190));
    EXPECT_LT(lastChanged, indexAt(545));  // before the second line began
    const std::span<const std::int16_t> flat(s.data() + indexAt(300), static_cast<std::size_t>(indexAt(450) - indexAt(300)));
    EXPECT_NEAR(tone::measuredHz(flat, 44100), 220 * 1.1402, 2.0);
    const std::span<const std::int16_t> after(s.data() + indexAt(560), static_cast<std::size_t>(indexAt(790) - indexAt(560)));
    EXPECT_NEAR(tone::measuredHz(after, 44100), 220, 0.5);
}

TEST_F(KeepEditsReplay, TheExitQuestionWarnsWhileChangesAreUnsaved) {
    // The same script in this process, to look at the frames it shows.
    HeadlessPlatform platform;
    const std::string out = folder.file("in-process");
    fs::create_directories(out + "/tmp");
    platform.setEnvironment("TEMP", out + "/tmp");
    platform.setConfigFolder(out + "/config/");
    platform.setProgramFolder(out + "/prog/");
    std::map<std::string, ShownFrame> frames;
    platform.setSnapshotHandler([&](const std::string& name, const ShownFrame& f) { frames[name] = f; });
    loadReplayScript(platform, parseReplayScript(script, {out, folder.file("")}));
    EXPECT_EQ(runProgram(platform), 0);
    ASSERT_EQ(frames.count("question"), 1u);
    EXPECT_TRUE(showsMessageBox(frames.at("question"), "Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?",
                                "", "ESC = weiter im Programm       BELIEBIGE TASTE = Ende"));
    ASSERT_EQ(frames.count("saved"), 1u);  // Esc kept the program running to the SAVE
    EXPECT_TRUE(fs::exists(out + "/result.WAV"));
}

}  // namespace
}  // namespace melo::session
