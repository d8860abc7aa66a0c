// Two users on one machine: the program as root leaves its files in a shared TEMP, then runs
// as the user nobody (switched with setpriv), once beside them and once with a folder of its
// name planted by root that holds a link and a file of root's. The second user's audition
// plays every time, and nothing planted is written through or played.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "display/palette.h"
#include "platform/canvas.h"
#include "platform/png_writer.h"
#include "tests/audio/wav_test_files.h"
#include "tests/session/session_support.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr int kPlayingFace = 45;  // the PLAY button while it plays

std::string quote(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command line; its exit status, or -1.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string asNobody(const std::string& command) {
    return "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) +
           " --clear-groups " + command;
}

struct stat statOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

class SecondUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "runs only as root: it switches to the user nobody with setpriv";
        if (shell("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
        if (shell(asNobody("test -x " + quote(MELODRAXIUM_REPLAY))) != 0)
            GTEST_SKIP() << "the user nobody cannot run " << MELODRAXIUM_REPLAY << " (a folder on its path is closed)";
        std::string pattern = "/tmp/melodraxium-shared-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        shared_ = pattern;
        fs::permissions(shared_, fs::perms::all | fs::perms::sticky_bit);  // like /tmp
        temp_ = shared_ / "tmp";
        fs::create_directory(temp_);
        fs::permissions(temp_, fs::perms::all | fs::perms::sticky_bit);
        session::writeWav((shared_ / "take.wav").string(), {.seconds = 9.0});
        fs::permissions(shared_ / "take.wav", fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
        std::ofstream(shared_ / "script.txt") << "env TEMP " << temp_.string() << "\n"
                                              << "wait 500\nkey Space\nwait 1000\nkey Space\nwait 1000\n"
                                                 "key Space\ndialog ${SCRIPTDIR}/take.wav\nwait 2000\n"
                                                 "key Esc\nwait 1000\n"
                                                 "key Space\nwait 1500\nsnap playing\nwait 4000\nclose\n";
        fs::permissions(shared_ / "script.txt", fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
        Canvas canvas;
        loadVgaPalette(canvas);
        playing_ = canvas.palette()[kPlayingFace];
    }
    void TearDown() override {
        std::error_code ec;
        if (!shared_.empty()) fs::remove_all(shared_, ec);
    }

    // Runs the program through the replay runner, as root or as nobody; true when it ended
    // with code 0 and its audition was playing in the snapshot.
    bool runAndAudition(const std::string& name, bool nobody) {
        const fs::path out = shared_ / name;
        fs::create_directory(out);
        if (nobody && ::chown(out.c_str(), kNobody, kNobody) != 0) return false;
        const std::string runner = quote(MELODRAXIUM_REPLAY) + " " + quote((shared_ / "script.txt").string()) + " " +
                                   quote(out.string()) + " >" + quote((out / "stdout").string()) + " 2>&1";
        const int status = shell(nobody ? asNobody(runner) : runner);
        std::ifstream in(out / "stdout");
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(status, 0) << line;
        EXPECT_EQ(line.rfind("exit code 0,", 0), 0u) << line;
        const std::optional<RgbImage> shot = readPng((out / "playing.png").string());
        if (!shot) return false;
        const std::size_t at = (static_cast<std::size_t>(380) * Canvas::kWidth + 857) * 3;
        return Rgb{shot->rgb[at], shot->rgb[at + 1], shot->rgb[at + 2]} == playing_;
    }

    fs::path shared_, temp_;
    Rgb playing_{};
};

TEST_F(SecondUser, AuditionsBesideTheFirstUsersFilesAndNeverThroughWhatWasPlanted) {
    // The first user, root, leaves its folder with its lock and audition.
    ASSERT_TRUE(runAndAudition("root", false));
    const fs::path rootFolder = temp_ / "melodraxium-0";
    const fs::path rootAudition = rootFolder / "MELODRAXIUM_REHEARSAL.wav";
    ASSERT_TRUE(fs::exists(rootAudition));
    EXPECT_EQ(statOf(rootFolder).st_mode & 07777, 0700u);
    EXPECT_EQ(statOf(rootAudition).st_mode & 0777, 0600u);
    const std::vector<std::uint8_t> rootBytes = wavtest::readBytes(rootAudition);

    // The second user beside them: a folder and an audition of its own.
    ASSERT_TRUE(runAndAudition("nobody", true)) << "the second user's audition did not play";
    const fs::path ownFolder = temp_ / ("melodraxium-" + std::to_string(kNobody));
    const fs::path ownAudition = ownFolder / "MELODRAXIUM_REHEARSAL.wav";
    ASSERT_TRUE(fs::exists(ownAudition));
    EXPECT_EQ(statOf(ownFolder).st_uid, kNobody);
    EXPECT_EQ(statOf(ownFolder).st_mode & 07777, 0700u);
    EXPECT_EQ(statOf(ownAudition).st_uid, kNobody);
    EXPECT_EQ(statOf(ownAudition).st_mode & 0777, 0600u);
    EXPECT_GT(fs::file_size(ownAudition), 44u);

    // Root plants the second user's folder: open to all, with a link to root's audition and a
    // file of root's open to all under the names the program uses.
    fs::remove_all(ownFolder);
    fs::create_directory(ownFolder);
    fs::permissions(ownFolder, fs::perms::all);
    fs::create_symlink(rootAudition, ownAudition);
    std::ofstream(ownFolder / "MELODRAXIUM.lock") << "root's";
    ASSERT_EQ(::chmod((ownFolder / "MELODRAXIUM.lock").c_str(), 0666), 0);
    ASSERT_TRUE(runAndAudition("nobody-planted", true)) << "the second user's audition did not play";
    EXPECT_EQ(wavtest::readBytes(rootAudition), rootBytes) << "root's audition was written through the link";
    EXPECT_TRUE(fs::is_symlink(ownAudition));
    EXPECT_EQ(statOf(ownFolder / "MELODRAXIUM.lock").st_uid, 0u);
    EXPECT_EQ(wavtest::readBytes(ownFolder / "MELODRAXIUM.lock"), (std::vector<std::uint8_t>{'r', 'o', 'o', 't', '\'', 's'}));
    // The folder made for that run is gone with it; nothing else of the second user is left.
    for (const auto& entry : fs::directory_iterator(temp_))
        EXPECT_TRUE(entry.path() == rootFolder || entry.path() == ownFolder) << entry.path();
}

}  // namespace
}  // namespace melo
