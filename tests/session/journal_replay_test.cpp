// Crashes and recoveries through the replay runner: a run keeps two SHIFT edits and is killed
// (or ends through the exit question); the next run with the same XDG_STATE_HOME is offered
// the edits back. What is saved then must equal, byte for byte, what a run that kept the same
// edits and saved at once wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/program.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/replay_script.h"
#include "state/session_journal.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

namespace fs = std::filesystem;
using namespace literals;

class JournalReplay : public ::testing::Test {
protected:
    wavtest::TempFolder folder;
    std::string script;
    std::string stateHome = folder.file("state");
    std::string journals = stateHome + "/melodraxium";
    std::string track = folder.file("track.wav");

    // The keep_undo_save script cut into its parts: start-up up to the main loop, the first
    // kept edit, and the second.
    std::string startUp, firstEdit, secondEdit;
    const std::string saveAndClose = "click 890 123\nwait 4000\nclose\n";
    const std::string recoverWithJ = "wait 1000\nkey J\nwait 3000\n";

    void SetUp() override {
        script = wavtest::readText((fs::path(MELODRAXIUM_SOURCE_DIR) / "tests/session/scripts/keep_undo_save.replay").string());
        const std::size_t tools = script.find("# KORREKTUR off"), first = script.find("# --- end of the first edit"),
                          undo = script.find("click 890 67");
        ASSERT_TRUE(tools != std::string::npos && first != std::string::npos && undo != std::string::npos);
        startUp = script.substr(0, tools);
        firstEdit = script.substr(tools, first - tools);
        secondEdit = script.substr(first, undo - first);
        writeWav(track, {.seconds = 30.0});  // 220 Hz
    }

    // Runs `text` through the runner into OUTDIR `name`, with the shared journal folder; returns
    // its standard output.
    std::string runReplay(const std::string& text, const std::string& name) {
        const std::string scriptPath = folder.file(name + ".replay");
        std::ofstream(scriptPath, std::ios::binary) << text;
        const std::string out = folder.file(name), log = folder.file(name + ".log");
        const std::string command = "XDG_STATE_HOME='" + stateHome + "' '" + MELODRAXIUM_REPLAY + "' '" + scriptPath +
                                    "' '" + out + "' >'" + log + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wavtest::readText(log);
        return wavtest::readText(log);
    }
    std::vector<std::uint8_t> saved(const std::string& name) { return wavtest::readBytes(folder.file(name) + "/result.WAV"); }
    std::vector<std::string> journalFiles() const {
        std::vector<std::string> names;
        if (fs::exists(journals))
            for (const auto& e : fs::directory_iterator(journals)) names.push_back(e.path().filename().string());
        return names;
    }
    std::string journalPath() const { return journals + "/" + journalStem(track) + ".mdj"; }

    // Two edits kept, then the program killed.
    void crashAfterTwoEdits() {
        const std::string log = runReplay(startUp + firstEdit + secondEdit + "wait 500\nkill\n", "crashed");
        EXPECT_EQ(log.rfind("killed, virtual time ", 0), 0u) << log;
        ASSERT_EQ(journalFiles(), std::vector<std::string>{journalStem(track) + ".mdj"});
    }
};

TEST_F(JournalReplay, AfterAKillTheEditsComeBackAndSaveAsTheyWouldHaveBeenSaved) {
    crashAfterTwoEdits();
    struct stat info {};
    ASSERT_EQ(::lstat(journals.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(journalPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    runReplay(startUp + recoverWithJ + saveAndClose, "recovered");
    runReplay(startUp + firstEdit + secondEdit + saveAndClose, "reference");
    const auto reference = saved("reference");
    ASSERT_EQ(reference.size(), wavtest::readBytes(track).size());
    EXPECT_NE(reference, wavtest::readBytes(track));
    EXPECT_TRUE(saved("recovered") == reference);
    EXPECT_TRUE(journalFiles().empty());  // SAVE removed it
}

TEST_F(JournalReplay, UndoAfterTheRecoveryTakesBackTheSecondEdit) {
    crashAfterTwoEdits();
    runReplay(startUp + recoverWithJ + "click 890 67\nwait 1000\n" + saveAndClose, "undone");
    runReplay(startUp + firstEdit + saveAndClose, "first-only");
    EXPECT_TRUE(saved("undone") == saved("first-only"));
}

TEST_F(JournalReplay, TheExitQuestionKeepsTheJournalAndNDiscardsItAtTheNextStart) {
    // Enter at the exit question ends the program without saving.
    const std::string ended = runReplay(startUp + firstEdit + secondEdit + "close\nwait 500\nkey Enter\nwait 500\n", "ended");
    EXPECT_EQ(ended.rfind("exit code 0, ", 0), 0u) << ended;
    ASSERT_EQ(journalFiles().size(), 1u);
    // N at the next start: nothing is applied (the close ends at once, nothing unsaved) and
    // the journal is gone.
    const std::string declined = runReplay(startUp + "wait 1000\nkey N\nwait 1000\nclose\nlimit 5\n", "declined");
    EXPECT_EQ(declined.rfind("exit code 0, ", 0), 0u) << declined;
    EXPECT_TRUE(journalFiles().empty());
}

TEST_F(JournalReplay, ATornLastRecordIsDroppedAndTheEditBeforeItRecovered) {
    crashAfterTwoEdits();
    fs::resize_file(journalPath(), fs::file_size(journalPath()) - 100);
    runReplay(startUp + recoverWithJ + saveAndClose, "recovered");
    runReplay(startUp + firstEdit + saveAndClose, "first-only");
    EXPECT_TRUE(saved("recovered") == saved("first-only"));
}

TEST_F(JournalReplay, AChangedWorkFileIsNotPatchedAndItsJournalIsKeptAside) {
    crashAfterTwoEdits();
    auto bytes = wavtest::readBytes(track);
    bytes[bytes.size() / 2] ^= 1;
    wavtest::writeBytes(track, bytes);
    const struct timespec times[2] = {{0, UTIME_NOW}, {1000, 0}};
    ::utimensat(AT_FDCWD, track.c_str(), times, 0);

    // In this process, to see the message: the close after it ends at once, since nothing was
    // applied.
    HeadlessPlatform platform;
    const std::string out = folder.file("changed");
    fs::create_directories(out + "/tmp");
    platform.setEnvironment("TEMP", out + "/tmp");
    platform.setEnvironment("XDG_STATE_HOME", stateHome);
    platform.setConfigFolder(out + "/config/");
    platform.setProgramFolder(out + "/prog/");
    std::map<std::string, ShownFrame> frames;
    platform.setSnapshotHandler([&](const std::string& name, const ShownFrame& f) { frames[name] = f; });
    loadReplayScript(platform, parseReplayScript(startUp + "wait 2000\nsnap message\nwait 12000\nclose\nlimit 5\n",
                                                 {out, folder.file("")}));
    EXPECT_EQ(runProgram(platform), 0);
    const std::vector<std::string> files = journalFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("-abgelegt-"), std::string::npos);
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".alt");
    ASSERT_EQ(frames.count("message"), 1u);
    EXPECT_TRUE(showsMessageBox(frames.at("message"),
                                "Ungespeicherte Bearbeitungen gefunden, aber die Datei wurde verändert."_cp437,
                                "Sie werden nicht übernommen. Das Journal ist aufbewahrt als:"_cp437, files[0]));
}

TEST_F(JournalReplay, WithoutXdgStateHomeTheRunnerKeepsTheJournalInOutdir) {
    const std::string scriptPath = folder.file("plain.replay");
    std::ofstream(scriptPath, std::ios::binary) << startUp + firstEdit + "wait 500\nkill\n";
    const std::string out = folder.file("plain");
    const std::string command = "env -u XDG_STATE_HOME '" + std::string(MELODRAXIUM_REPLAY) + "' '" + scriptPath + "' '" +
                                out + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(out + "/state/melodraxium/" + journalStem(track) + ".mdj"));
}

}  // namespace
}  // namespace melo::session
