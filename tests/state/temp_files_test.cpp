#include "state/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "state/app_state.h"
#include "tests/session/session_support.h"

namespace melo {
namespace {

TEST(TempFiles, FolderComesFromTempThenTmpdirThenTmp) {
    HeadlessPlatform p;
    AppState app(p);
    EXPECT_EQ(resolveTempFolder(app), "/tmp");
    p.setEnvironment("TMPDIR", "/var/tmp/");
    EXPECT_EQ(resolveTempFolder(app), "/var/tmp");
    p.setEnvironment("TEMP", "/scratch");
    EXPECT_EQ(resolveTempFolder(app), "/scratch");
}

TEST(TempFiles, ASecondCopyAddsItsProcessIdToItsFileNames) {
    session::Session s;
    AppState first(s.platform), second(s.platform);
    first.tempFolder = second.tempFolder = s.tempFolder;
    claimTempFolder(first);
    claimTempFolder(second);
    EXPECT_EQ(tempFilePath(first, "MELODRAXIUM_REHEARSAL", ".wav"), s.tempFolder + "/MELODRAXIUM_REHEARSAL.wav");
    EXPECT_EQ(tempFilePath(second, "MELODRAXIUM_REHEARSAL", ".wav"),
              s.tempFolder + "/MELODRAXIUM_REHEARSAL-" + std::to_string(::getpid()) + ".wav");
    // Once the first copy is gone, the plain names are free again.
    first.tempLock.reset();
    AppState third(s.platform);
    third.tempFolder = s.tempFolder;
    claimTempFolder(third);
    EXPECT_EQ(third.tempNameSuffix, "");
}

TEST(TempFiles, WritingNeverFollowsALinkAndCreatesPrivateFiles) {
    session::Session s;
    const std::string target = s.musicFolder + "fremd.txt";
    const std::string planted = s.tempFolder + "/MELODRAXIUM_REHEARSAL.wav";
    ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
    EXPECT_EQ(openTempFileForWriting(planted), -1);
    EXPECT_FALSE(std::filesystem::exists(target));
    const std::string fresh = s.tempFolder + "/neu.BUF";
    const int fd = openTempFileForWriting(fresh);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace melo
