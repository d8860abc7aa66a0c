// A work file named on the command line: it answers the first open dialog, and everything
// around that dialog stays as it is.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/startup.h"
#include "platform/cp437.h"
#include "state/text_util.h"
#include "platform/png_writer.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

using namespace literals;

TEST(CommandLineFile, OpensWithoutADialogAfterTheStartScreenAndTheWelcomePages) {
    Session s;
    const std::string work = s.musicFolder + "Take1.wav";
    writeWav(work, {});
    s.commandLineFile = work;
    s.passWelcomeAt(1000);
    s.keyAt(5000, scan::Esc);  // no accompaniment
    s.runStartup();

    ASSERT_FALSE(s.exitCode) << "the program ended";
    EXPECT_TRUE(s.platform.dialogRequests().empty());
    EXPECT_EQ(s.app->workTrack.path, toUpperAscii(work));
    EXPECT_EQ(s.app->workTrack.realPath, work);
    EXPECT_TRUE(s.app->trackLoaded);
    EXPECT_TRUE(s.app->commandLineFile.empty());
    // The start screen and the welcome pages came first, as always.
    EXPECT_EQ(s.platform.titleHistory(),
              (std::vector<std::string>{" M E L O D R A X I U M", "MELODRAXIUM  V1.4 - 96"}));
    EXPECT_EQ(s.settingsFileText(), "Ordner=" + s.musicFolder + "\r\n");
}

TEST(CommandLineFile, ARefusedFileComesBackToTheStartScreenAndThenTheDialog) {
    Session s;
    const std::string folder = s.musicFolder + "stereo/";
    std::filesystem::create_directories(folder);
    writeWav(folder + "both.wav", {.channels = 2});
    s.commandLineFile = folder + "both.wav";
    s.passWelcomeAt(1000);
    s.snapshotAt(5000);
    s.platform.queueDialogAnswer("");
    // After the 12 s of the message a fresh 7-second count, then the welcome pages again.
    const std::int64_t again = 3000 + 12000 + 7000;
    s.keyAt(again + 1000, scan::Space);
    s.keyAt(again + 2000, scan::Space);
    s.runStartup();

    ASSERT_EQ(s.snapshots.size(), 1u);
    EXPECT_TRUE(showsMessageBox(s.snapshots[0], "Problem mit der zu bearbeitenden Audiodatei."_cp437,
                                "MELODRAXIUM nimmt nur MONO."_cp437,
                                "Beispiel: Solospur aus Mehrspur-Projekt."_cp437));
    EXPECT_EQ(s.platform.titleHistory().size(), 3u);  // the start screen twice
    // The dialog now comes, in the folder of the refused file; cancelling it ends the program.
    ASSERT_EQ(s.platform.dialogRequests().size(), 1u);
    EXPECT_EQ(s.platform.dialogRequests()[0].initialFolder, folder);
    EXPECT_EQ(s.app->messages.line1, "Keine Datei ausgewählt.  Das Programm wird beendet."_cp437);
    EXPECT_TRUE(s.exitCode);
}

TEST(CommandLineFile, AMissingFileEndsTheProgramAsAMissingDialogAnswerDoes) {
    Session s;
    s.commandLineFile = s.musicFolder + "gone.wav";
    s.passWelcomeAt(1000);
    s.runStartup();
    EXPECT_TRUE(s.exitCode);
    EXPECT_TRUE(s.platform.dialogRequests().empty());
    EXPECT_EQ(s.app->messages.line1, "Datei ...nicht vorhanden oder nicht WAV."_cp437);
    EXPECT_EQ(s.app->messages.line3, "Das Programm wird beendet."_cp437);
}

// An installed program lies in PREFIX/bin and its DEMO.WAV in PREFIX/share/melodraxium.
TEST(FirstRunFolder, TheDemoFileNextToTheProgramOrInTheSharedFolder) {
    Session s;
    const std::string prefix = s.musicFolder + "prefix/";
    std::filesystem::create_directories(prefix + "bin");
    std::filesystem::create_directories(prefix + "share/melodraxium");
    EXPECT_EQ(firstRunFolder(prefix + "bin/"), prefix + "bin/");  // no DEMO.WAV anywhere
    writeWav(prefix + "share/melodraxium/DEMO.WAV", {});
    EXPECT_EQ(firstRunFolder(prefix + "bin/"), prefix + "share/melodraxium/");
    writeWav(prefix + "bin/DEMO.WAV", {});
    EXPECT_EQ(firstRunFolder(prefix + "bin/"), prefix + "bin/");  // the build folder's own wins

    std::filesystem::remove(prefix + "bin/DEMO.WAV");
    s.platform.setProgramFolder(prefix + "bin/");
    s.passWelcomeAt(1000);
    s.runStartup();  // the dialog is cancelled
    ASSERT_EQ(s.platform.dialogRequests().size(), 1u);
    EXPECT_EQ(s.platform.dialogRequests()[0].initialFolder, prefix + "share/melodraxium/");
}

// The replay runner passes the program's arguments from `argument` lines.
TEST(CommandLineFile, TheReplayRunnerPassesTheProgramsArguments) {
    Session s;  // for its folders
    writeWav(s.musicFolder + "take.wav", {});
    const auto runner = [&](const std::string& script, std::string& stdoutText) {
        std::ofstream(s.musicFolder + "script.txt") << script;
        const std::string out = s.musicFolder + "out";
        const std::string command = std::string("'") + MELODRAXIUM_REPLAY + "' '" + s.musicFolder + "script.txt' '" +
                                    out + "' >'" + s.musicFolder + "stdout' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(s.musicFolder + "stdout");
        stdoutText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::ifstream dialogs(out + "/dialogs.txt");
        return std::pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                         std::string(std::istreambuf_iterator<char>(dialogs), std::istreambuf_iterator<char>()));
    };
    std::string text;
    // The file opens without a dialog; Esc skips the accompaniment, the close button ends it.
    const auto [code, dialogs] = runner(
        "argument ${SCRIPTDIR}/take.wav\nwait 1000\nkey Space\nwait 1000\nkey Space\nwait 1000\nkey Space\n"
        "wait 2000\nkey Esc\nwait 3000\nclose\nwait 500\nkey Enter\n",
        text);
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(text.rfind("exit code 0, virtual time ", 0), 0u) << text;
    EXPECT_EQ(dialogs, "");

    const auto [versionCode, none] = runner("argument --version\n", text);
    EXPECT_EQ(versionCode, 0);
    EXPECT_EQ(text, "MELODRAXIUM  V1.4 - 96\nexit code 0, virtual time 0.000 s\n");
    const auto [wrongCode, none2] = runner("argument --lauter\n", text);
    EXPECT_EQ(wrongCode, 0);
    EXPECT_NE(text.find("exit code 2, virtual time 0.000 s"), std::string::npos) << text;

    // A scale is taken as the program takes it, and the runner's picture stays at 950 x 704; a
    // wrong scale is a usage error of the program. F11 leaves the picture and the settings alone.
    const auto [scaledCode, none3] = runner("argument --scale\nargument 3\nwait 1000\nkey F11\nsnap start\nclose\n", text);
    EXPECT_EQ(scaledCode, 0) << text;
    EXPECT_EQ(text.rfind("exit code 0, virtual time ", 0), 0u) << text;
    const auto snap = readPng(s.musicFolder + "out/start.png");
    ASSERT_TRUE(snap);
    EXPECT_EQ(std::pair(snap->width, snap->height), std::pair(950, 704));
    const auto [wrongScale, none4] = runner("argument --scale=5\n", text);
    EXPECT_EQ(wrongScale, 0);
    EXPECT_NE(text.find("exit code 2, virtual time 0.000 s"), std::string::npos) << text;
}

}  // namespace
}  // namespace melo::session
