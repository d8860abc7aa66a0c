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

#include "app/app_state.h"
#include "app/test_picture.h"
#include "display/palette.h"
#include "platform/headless/headless_platform.h"
#include "platform/png_writer.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SessionReplayRunner : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "melodraxium-replay-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        outDir_ = folder_ / "out";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // Runs the runner on `script`; returns its exit status and keeps its output.
    int run(const std::string& script, const std::string& extraArguments = "") {
        const fs::path scriptPath = folder_ / "script.txt";
        std::ofstream(scriptPath, std::ios::binary) << script;
        const std::string command = std::string("'") + MELODRAXIUM_REPLAY + "' " +
                                    (extraArguments.empty() ? "'" + scriptPath.string() + "' '" +
                                                                  outDir_.string() + "'"
                                                            : extraArguments) +
                                    " >'" + (folder_ / "stdout").string() + "' 2>'" +
                                    (folder_ / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        stdout_ = readText(folder_ / "stdout");
        stderr_ = readText(folder_ / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder_, outDir_;
    std::string stdout_, stderr_;
};

// The test picture as the program draws it, with its input line showing the given state.
std::vector<std::uint8_t> expectedPicture(int x, int y, int buttons, int wheel, const std::string& key) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    loadColourRamps(app.canvas);
    drawTestPicture(app);
    std::string keyText;
    for (unsigned char ch : key) keyText += " " + std::to_string(ch);
    char line[120];
    std::snprintf(line, sizeof line, "Zeiger %4d %4d  Tasten %d  Rad %4d  Taste:%-12s", x, y, buttons,
                  wheel, keyText.c_str());
    app.canvas.setTextColours(0, 30);
    app.canvas.locate(3, 2);
    app.canvas.printAt(line);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Canvas::kWidth) * Canvas::kHeight * 3);
    app.canvas.toRgb(rgb.data());
    return rgb;
}

// Number of pixels that differ.
long differingPixels(const RgbImage& image, const std::vector<std::uint8_t>& expected) {
    if (image.width != Canvas::kWidth || image.height != Canvas::kHeight || image.rgb.size() != expected.size())
        return -1;
    long count = 0;
    for (std::size_t i = 0; i < expected.size(); i += 3)
        if (image.rgb[i] != expected[i] || image.rgb[i + 1] != expected[i + 1] || image.rgb[i + 2] != expected[i + 2])
            ++count;
    return count;
}

TEST_F(SessionReplayRunner, ScriptDrivesTheProgramAndSnapshotsShowItsPicture) {
    const int status = run(
        "# Input echoed by the test picture, then the close button.\n"
        "wait 200\n"
        "move 300 200\n"
        "press left\n"
        "wheel 3\n"
        "wait 100\n"
        "snap pressed\n"
        "release\n"
        "wheel -1\n"
        "down LShift\n"
        "key a\n"
        "up LShift\n"
        "key F5\n"
        "click 120 130 right\n"
        "wait 100\n"
        "snap after\n"
        "close\n");
    ASSERT_EQ(status, 0) << stdout_ << stderr_;
    EXPECT_EQ(stdout_.rfind("exit code 0, virtual time ", 0), 0u) << stdout_;
    EXPECT_EQ(std::count(stdout_.begin(), stdout_.end(), '\n'), 1);
    EXPECT_TRUE(fs::is_directory(outDir_ / "tmp"));
    EXPECT_TRUE(fs::is_directory(outDir_ / "config"));

    const std::optional<RgbImage> pressed = readPng((outDir_ / "pressed.png").string());
    const std::optional<RgbImage> after = readPng((outDir_ / "after.png").string());
    ASSERT_TRUE(pressed && after);
    EXPECT_EQ(differingPixels(*pressed, expectedPicture(300, 200, kLeftButton, 3, "")), 0);
    EXPECT_EQ(differingPixels(*after, expectedPicture(120, 130, 0, 2, std::string(1, '\0') + '?')), 0);
    // The two pictures differ only in the input line.
    EXPECT_GT(differingPixels(*after, expectedPicture(300, 200, kLeftButton, 3, "")), 0);
}

TEST_F(SessionReplayRunner, ProgramThatDoesNotEndFailsAtTheTimeLimit) {
    EXPECT_EQ(run("wait 100\nsnap idle\nlimit 2\n"), 1);
    EXPECT_EQ(stdout_.rfind("did not end within the virtual-time limit (", 0), 0u) << stdout_;
    EXPECT_TRUE(fs::exists(outDir_ / "idle.png"));
}

TEST_F(SessionReplayRunner, SnapshotAfterTheEndIsReported) {
    EXPECT_EQ(run("close\nwait 5000\nsnap late\n"), 0);
    EXPECT_FALSE(fs::exists(outDir_ / "late.png"));
    EXPECT_NE(stderr_.find("late"), std::string::npos) << stderr_;
}

TEST_F(SessionReplayRunner, ScriptAndUsageErrorsExitWith2) {
    EXPECT_EQ(run("wait 10\n\nkey Shift\nclose\n"), 2);
    EXPECT_NE(stderr_.find("script.txt:3: "), std::string::npos) << stderr_;

    EXPECT_EQ(run("close\n", "'" + (folder_ / "script.txt").string() + "'"), 2);
    EXPECT_EQ(run("close\n", "'" + (folder_ / "none.txt").string() + "' '" + outDir_.string() + "'"), 2);
}

}  // namespace
}  // namespace melo
