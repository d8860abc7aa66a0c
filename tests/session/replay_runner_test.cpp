// The replay runner on the whole program: a script drives the real program through the
// runner binary, and its snapshots must show exactly what the program drew.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <map>

#include "app/program.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/replay_script.h"
#include "platform/png_writer.h"
#include "tests/session/session_support.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) { return wavtest::readText(path.string()); }

// Each test gets a fresh temporary folder that holds the script, the runner's redirected output
// and its output directory. run() fills stdout_ and stderr_, so a test reads them only after
// calling it, and a second run() overwrites what the first one left.
class SessionReplayRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs a writable string, and folder_ takes
        // the name only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "melodraxium-replay-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Only the path is set here; the folder is not created before the runner starts.
        outDir_ = folder_ / "out";
    }
    void TearDown() override {
        // With an error_code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // Runs the runner on `script`; returns its exit status and keeps its output.
    int run(const std::string& script, const std::string& extraArguments = "") {
        // The name is fixed because tests look for it in error messages and pass it again in their
        // own arguments.
        const fs::path scriptPath = folder_ / "script.txt";
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the runner opens it.
        std::ofstream(scriptPath, std::ios::binary) << script;
        // Despite its name, extraArguments replaces the usual script and output paths instead of
        // following them, which lets a test leave one out.
        const std::string command = std::string("'") + MELODRAXIUM_REPLAY + "' " +
                                    (extraArguments.empty() ? "'" + scriptPath.string() + "' '" +
                                                                  outDir_.string() + "'"
                                                            : extraArguments) +
                                    " >'" + (folder_ / "stdout").string() + "' 2>'" +
                                    (folder_ / "stderr").string() + "'";
        // The call blocks until the runner has ended, so both output files are complete when they
        // are read.
        const int status = std::system(command.c_str());
        stdout_ = readText(folder_ / "stdout");
        stderr_ = readText(folder_ / "stderr");
        // A runner killed by a signal gives -1, which no exit status can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder_, outDir_;
    std::string stdout_, stderr_;
};

// Number of pixels that differ.
long differingPixels(const RgbImage& image, const std::vector<std::uint8_t>& expected) {
    // A picture of the wrong size gives -1, which fails both the "equal to 0" and the "more than
    // 10000" checks.
    if (image.width != Canvas::kWidth || image.height != Canvas::kHeight || image.rgb.size() != expected.size())
        return -1;
    long count = 0;
    // Three bytes make one pixel, and a pixel counts once however many of its colours differ.
    for (std::size_t i = 0; i < expected.size(); i += 3)
        if (image.rgb[i] != expected[i] || image.rgb[i + 1] != expected[i + 1] || image.rgb[i + 2] != expected[i + 2])
            ++count;
    return count;
}

// The frames the same script shows when the program runs in this process.
std::map<std::string, std::vector<std::uint8_t>> framesInProcess(const std::string& script,
                                                                 const fs::path& folder) {
    // A folder of its own keeps this run's files apart from those the runner leaves in "out".
    const fs::path out = folder / "in-process";
    fs::create_directories(out / "tmp");
    HeadlessPlatform platform;
    platform.setEnvironment("TEMP", (out / "tmp").string());
    platform.setConfigFolder((out / "config").string() + "/");
    platform.setProgramFolder((out / "prog").string() + "/");
    std::map<std::string, std::vector<std::uint8_t>> frames;
    // The handler must be in place before runProgram, which plays the whole session before it
    // returns.
    platform.setSnapshotHandler([&](const std::string& name, const ShownFrame& f) { frames[name] = f.toRgb(); });
    loadReplayScript(platform, parseReplayScript(script, {out.string(), folder.string()}));
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(runProgram(platform), 0);
    return frames;
}

TEST_F(SessionReplayRunner, ScriptDrivesTheProgramAndSnapshotsShowItsPicture) {
    session::writeWav((folder_ / "take.wav").string(), {.seconds = 9.0});
    const std::string script =
        "# Start screen, the two welcome pages, a file, no accompaniment, then the close button.\n"
        "wait 500\n"
        "snap start\n"
        "key Space\n"
        "wait 1000\n"
        "snap welcome\n"
        "click 300 300\n"   // a click does not leave the welcome page
        "wheel 3\n"
        "key Enter\n"
        "wait 1000\n"
        "key F5\n"        // an extended key leaves the second page
        "dialog ${SCRIPTDIR}/take.wav\n"
        "wait 2000\n"
        "snap question\n"
        "down LShift\n"
        "key Esc\n"
        "up LShift\n"
        "wait 1000\n"
        "snap main\n"
        "close\n";
    const int status = run(script);
    ASSERT_EQ(status, 0) << stdout_ << stderr_;
    // rfind with position 0 can match only at the beginning, so this is a "starts with" test.
    EXPECT_EQ(stdout_.rfind("exit code 0, virtual time ", 0), 0u) << stdout_;
    EXPECT_EQ(std::count(stdout_.begin(), stdout_.end(), '\n'), 1);
    EXPECT_TRUE(fs::is_directory(outDir_ / "tmp"));
    EXPECT_TRUE(fs::is_directory(outDir_ / "config"));
    // The settings file went to the runner's own folder.
    EXPECT_TRUE(fs::exists(outDir_ / "config" / "melodraxium.inf"));

    const auto expected = framesInProcess(script, folder_);
    // The script has four snap lines; without this check a lost frame would merely shorten the
    // loop below.
    ASSERT_EQ(expected.size(), 4u);
    for (const auto& [name, rgb] : expected) {
        const std::optional<RgbImage> shot = readPng((outDir_ / (name + ".png")).string());
        ASSERT_TRUE(shot) << name;
        EXPECT_EQ(differingPixels(*shot, rgb), 0) << name;
    }
    // The pictures really are different screens.
    const std::optional<RgbImage> start = readPng((outDir_ / "start.png").string());
    // Equal pictures prove little if the screen never changes, so these pairs must differ widely.
    // The loop above has already established that the files can be read.
    EXPECT_GT(differingPixels(*start, expected.at("welcome")), 10000);
    EXPECT_GT(differingPixels(*start, expected.at("main")), 10000);
    EXPECT_GT(differingPixels(*readPng((outDir_ / "question.png").string()), expected.at("main")), 10000);
}

TEST_F(SessionReplayRunner, ProgramThatDoesNotEndFailsAtTheTimeLimit) {
    // The welcome page waits for a key for ever.
    EXPECT_EQ(run("key Space\nwait 100\nsnap idle\nlimit 2\n"), 1);
    // The limit gives exit status 1, yet the snapshot taken before it is still written.
    EXPECT_EQ(stdout_.rfind("did not end within the virtual-time limit (", 0), 0u) << stdout_;
    EXPECT_TRUE(fs::exists(outDir_ / "idle.png"));
}

TEST_F(SessionReplayRunner, SnapshotAfterTheEndIsReported) {
    // The snapshot falls due after the program has closed: the status stays 0, no picture is
    // written, and its name appears on stderr.
    EXPECT_EQ(run("close\nwait 5000\nsnap late\n"), 0);
    EXPECT_FALSE(fs::exists(outDir_ / "late.png"));
    EXPECT_NE(stderr_.find("late"), std::string::npos) << stderr_;
}

TEST_F(SessionReplayRunner, ScriptAndUsageErrorsExitWith2) {
    EXPECT_EQ(run("wait 10\n\nkey Shift\nclose\n"), 2);
    EXPECT_NE(stderr_.find("script.txt:3: "), std::string::npos) << stderr_;

    // run() has just rewritten script.txt with a valid script, so only the absent output folder
    // can cause the 2 here.
    EXPECT_EQ(run("close\n", "'" + (folder_ / "script.txt").string() + "'"), 2);
    EXPECT_EQ(run("close\n", "'" + (folder_ / "none.txt").string() + "' '" + outDir_.string() + "'"), 2);
}

}  // namespace
}  // namespace melo
