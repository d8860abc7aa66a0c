/*
 * Checks where temporary files go and who may touch them. A base folder is resolved from the
 * environment, makePrivateTempFolder makes or accepts the user's own folder in it, claimTempFolder
 * takes the lock that decides between plain names and names with the process id, and tempFilePath
 * builds the names from that. Several AppStates in one process play the part of several running
 * copies. The later tests run whole sessions and look at which file was played and what is left on
 * disc afterwards.
 */
#include "state/temp_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "state/app_state.h"
#include "tests/session/session_support.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

// Contains the effective user id, so users who share one TEMP do not compete for one name.
const std::string kOwnName = "melodraxium-" + std::to_string(::geteuid());
// Differs from root's id 0. Only root may give files away, so the tests use it just when they run
// as root.
constexpr uid_t kNobody = 65534;

// lstat describes a link itself and not what it points to, which the checks for planted links rely
// on. A missing path fails the test and gives a zeroed result.
struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// All three must hold: a real folder, owned by the effective user, with a mode of exactly 0700.
bool isPrivateFolderOfMine(const std::string& path) {
    const struct stat info = statOf(path);
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

TEST(TempFiles, FolderComesFromTempThenTmpdirThenTmp) {
    HeadlessPlatform p;
    AppState app(p);
    EXPECT_EQ(resolveTempFolder(app), "/tmp");
    // The variables are added from the weakest to the strongest, so each step shows that the new
    // one wins. The slash at the end is dropped.
    p.setEnvironment("TMPDIR", "/var/tmp/");
    EXPECT_EQ(resolveTempFolder(app), "/var/tmp");
    p.setEnvironment("TEMP", "/scratch");
    EXPECT_EQ(resolveTempFolder(app), "/scratch");
}

TEST(TempFiles, APrivateFolderIsMadeOnceAndKept) {
    wavtest::TempFolder base;
    const std::string expected = base.file(kOwnName);
    const PrivateTempFolder first = makePrivateTempFolder(base.file(""));
    EXPECT_EQ(first.path, expected);
    EXPECT_FALSE(first.madeForThisRun);
    EXPECT_TRUE(isPrivateFolderOfMine(expected));
    // Left in the folder to show that the second call accepts the folder as it is and neither
    // empties nor replaces it.
    std::ofstream(expected + "/MELODRAXIUM_REHEARSAL.wav") << "x";
    const PrivateTempFolder again = makePrivateTempFolder(base.file(""));
    EXPECT_EQ(again.path, expected);
    EXPECT_TRUE(fs::exists(expected + "/MELODRAXIUM_REHEARSAL.wav"));

    // No folder can be made in a missing or unwritable TEMP.
    EXPECT_EQ(makePrivateTempFolder(base.file("gibt/es/nicht")).path, "");
    // /proc exists but takes no new folders, not even from root, so this holds for whoever runs
    // the tests.
    EXPECT_EQ(makePrivateTempFolder("/proc").path, "");
}

TEST(TempFiles, ANameTakenByAnythingButAPrivateFolderOfTheUserGivesAFreshFolder) {
    struct Case {
        const char* what;
        std::function<void(const std::string& name, const std::string& elsewhere)> plant;
        // False unless given, so only the case that calls chown has to name it.
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"a link to a private folder",
         [](const std::string& name, const std::string& elsewhere) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, name);
         }},
        {"a folder others may enter",
         [](const std::string& name, const std::string&) {
             fs::create_directory(name);
             fs::permissions(name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
         }},
        {"a plain file", [](const std::string& name, const std::string&) { std::ofstream(name) << "x"; }},
        {"a private folder of another user",
         [](const std::string& name, const std::string&) {
             fs::create_directory(name);
             fs::permissions(name, fs::perms::owner_all);
             // A fatal assertion leaves only this lambda, not the test around it.
             ASSERT_EQ(::chown(name.c_str(), kNobody, kNobody), 0);
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.needsRoot && ::geteuid() != 0) {
            std::printf("[ SKIPPED  ] %s: only root can give a folder to another user\n", k.what);
            continue;
        }
        wavtest::TempFolder base;
        const std::string name = base.file(kOwnName);
        k.plant(name, base.file("anderswo"));
        // Taken before the call, so that inode and mode can be compared afterwards: an entry that
        // was deleted and made again, or had its mode tightened, would show.
        const struct stat planted = statOf(name);
        const PrivateTempFolder folder = makePrivateTempFolder(base.file(""));
        ASSERT_NE(folder.path, "");
        EXPECT_EQ(folder.path.rfind(name + "-", 0), 0u) << folder.path;
        // The fresh name is the usual one with a dash and six more characters, hence 7.
        EXPECT_EQ(folder.path.size(), name.size() + 7);
        EXPECT_TRUE(folder.madeForThisRun);
        EXPECT_TRUE(isPrivateFolderOfMine(folder.path));
        const struct stat after = statOf(name);
        EXPECT_EQ(after.st_ino, planted.st_ino) << "what was planted is left alone";
        EXPECT_EQ(after.st_mode, planted.st_mode);
    }
}

TEST(TempFiles, APrivateFolderRemovedWhileTheProgramRunsIsMadeAgainForTheNextFile) {
    wavtest::TempFolder base;
    const PrivateTempFolder folder = makePrivateTempFolder(base.file(""));
    ASSERT_FALSE(folder.path.empty());
    fs::remove_all(folder.path);
    const std::vector<std::uint8_t> bytes(100, 7);
    // The missing folder does not make the write fail: it is made again, private as before, and
    // the file goes into it.
    EXPECT_TRUE(writeTempFile(folder.path + "/MELODRAXIUM-UNDO--V13--1.BUF", bytes));
    EXPECT_TRUE(isPrivateFolderOfMine(folder.path));
    EXPECT_EQ(fs::file_size(folder.path + "/MELODRAXIUM-UNDO--V13--1.BUF"), 100u);
    // Only the private folder's own level is made again, never a missing TEMP above it.
    EXPECT_FALSE(writeTempFile(base.file("gibt-es-nicht/") + kOwnName + "/x.BUF", bytes));
    EXPECT_FALSE(fs::exists(base.file("gibt-es-nicht")));
}

TEST(TempFiles, ASecondCopyAddsItsProcessIdToItsFileNames) {
    session::Session s;
    AppState first(s.platform), second(s.platform);
    // All copies get the same folder directly, so the order of the two claims below alone decides
    // who has the plain names.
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

// The private folder is removed while the program runs. The next audition makes it again and
// takes the lock again, so a copy started afterwards uses names of its own; where that copy
// made the folder first, this one takes names of its own and plays its own file.
TEST(TempFiles, AnAuditionAfterTheFolderWasRemovedClaimsItAgain) {
    const std::string pid = std::to_string(::getpid());
    // Runs the same session twice, and only the moment the other copy starts differs: at "clean",
    // before the audition, or at "second copy", well after it.
    for (const bool otherFirst : {false, true}) {
        SCOPED_TRACE(otherFirst ? "the other copy makes the folder again" : "the audition makes the folder again");
        session::LoopSession l;
        AppState other(l.s.platform);
        const auto otherStarts = [&] {
            // Makes the folder if it is gone, claims it, and then writes under the name the claim
            // allows. Claiming later would give the plain name even if this session held it.
            other.tempFolder = makePrivateTempFolder(l.s.tempFolder).path;
            claimTempFolder(other);
            std::ofstream(tempFilePath(other, "MELODRAXIUM_REHEARSAL", ".wav")) << "the other copy's";
        };
        l.s.platform.setSnapshotHandler([&](const std::string& name, const ShownFrame&) {
            if (name == "clean") {
                // Takes the lock file away along with the folder, so a lock taken earlier no
                // longer guards the name.
                fs::remove_all(l.s.privateTempFolder);
                if (otherFirst) otherStarts();
            }
            if (name == "second copy" && !otherFirst) otherStarts();
        });
        l.s.platform.schedule(TimelineEvent::snapshot(session::LoopSession::kStart, "clean"));
        l.hold(session::LoopSession::kStart + 500, 50, scan::Space);  // an audition
        l.s.platform.schedule(TimelineEvent::snapshot(session::LoopSession::kStart + 7000, "second copy"));
        l.run(session::LoopSession::kStart + 8000);

        ASSERT_EQ(l.s.platform.playedFiles().size(), 1u);
        const std::string plain = l.s.privateTempFolder + "/MELODRAXIUM_REHEARSAL.wav";
        const std::string withPid = l.s.privateTempFolder + "/MELODRAXIUM_REHEARSAL-" + pid + ".wav";
        // Whoever came first holds the plain name. If the other copy did, this session plays the
        // file with the process id; if not, the other copy carries the suffix.
        EXPECT_EQ(l.s.platform.playedFiles()[0].path, otherFirst ? withPid : plain);
        EXPECT_EQ(other.tempNameSuffix, otherFirst ? "" : "-" + pid);
        // The other copy's file must still hold its own text, so the audition did not write over
        // it.
        std::ifstream in(otherFirst ? plain : withPid);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the other copy's");
    }
}

TEST(TempFiles, WritingMakesANewPrivateFileAndNeverWritesThroughWhatWasPlanted) {
    session::Session s;
    const std::string target = s.musicFolder + "fremd.txt";
    std::ofstream(target) << "fremd";
    const std::string link = s.tempFolder + "/MELODRAXIUM_REHEARSAL.wav";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string planted = s.tempFolder + "/MELODRAXIUM-UNDO--V13--1.BUF";
    // Anyone may write to this file, and under root it belongs to another user. Writing into it as
    // it stands would keep that mode and owner, so the checks below demand a new file.
    std::ofstream(planted) << "planted";
    ::chmod(planted.c_str(), 0666);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(planted.c_str(), kNobody, kNobody), 0);
    }
    const std::vector<std::uint8_t> bytes(5000, 0x5A);

    // Three starting points, a link, a foreign file and a free name, must end alike: a regular
    // file of this user with mode 0600.
    for (const std::string& path : {link, planted, s.tempFolder + "/neu.BUF"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(writeTempFile(path, bytes));
        const struct stat info = statOf(path);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(wavtest::readBytes(path), bytes);
    }
    // The link's target is unchanged, so the link was replaced and not followed.
    EXPECT_EQ(wavtest::readBytes(target), (std::vector<std::uint8_t>{'f', 'r', 'e', 'm', 'd'}));

    // Reading: never through a link, and only a file of this user.
    const int fd = openTempFileForReading(planted);
    EXPECT_GE(fd, 0);
    ::close(fd);
    // The write above turned the link into a regular file, so it is removed and the link planted
    // anew for the reading check.
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(openTempFileForReading(link), -1);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(planted.c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(openTempFileForReading(planted), -1);
    }
    // Nothing is left of a file that could not be written.
    EXPECT_FALSE(writeTempFile(s.tempFolder + "/fehlt/neu.BUF", bytes));
}

TEST(TempFiles, ACopyRemovesTheFilesNamedWithItsProcessIdWhenItEnds) {
    session::LoopSession l;
    // Another copy holds the program's folder.
    const PrivateTempFolder folder = makePrivateTempFolder(l.s.tempFolder);
    ASSERT_EQ(folder.path, l.s.privateTempFolder);
    AppState other(l.s.platform);
    other.tempFolder = folder.path;
    // The other copy claims first and gets the plain names, which forces the session below to use
    // the process id.
    claimTempFolder(other);
    ASSERT_EQ(other.tempNameSuffix, "");
    std::ofstream(folder.path + "/MELODRAXIUM_REHEARSAL.wav") << "the other copy's";
    const std::string pid = std::to_string(::getpid());
    l.hold(session::LoopSession::kStart, 50, scan::Space);  // an audition
    // Named through the running copy's own state, so it gets the same suffix as the audition's
    // file and has to vanish with it.
    l.run(session::LoopSession::kStart + 6000, [&](AppState& app) {
        // An undo file of this copy, as the undo store names them.
        std::ofstream(tempFilePath(app, "MELODRAXIUM-UNDO--V13--1", ".BUF")) << "undo";
    });
    ASSERT_EQ(l.s.platform.playedFiles().size(), 1u);
    EXPECT_EQ(l.s.platform.playedFiles()[0].path, folder.path + "/MELODRAXIUM_REHEARSAL-" + pid + ".wav");
    EXPECT_FALSE(fs::exists(folder.path + "/MELODRAXIUM_REHEARSAL-" + pid + ".wav"));
    EXPECT_FALSE(fs::exists(folder.path + "/MELODRAXIUM-UNDO--V13--1-" + pid + ".BUF"));
    // The plain file and the lock belong to the other copy, so the ending session must leave both.
    EXPECT_TRUE(fs::exists(folder.path + "/MELODRAXIUM_REHEARSAL.wav"));
    EXPECT_TRUE(fs::exists(folder.path + "/MELODRAXIUM.lock"));
}

TEST(TempFiles, AFolderMadeForOneRunIsRemovedWhenItEnds) {
    session::LoopSession l;
    fs::create_directory(l.s.privateTempFolder);
    // With mode 0777 the usual folder is refused, and the session has to make a fresh one for this
    // run.
    fs::permissions(l.s.privateTempFolder, fs::perms::all);  // open to others: not used
    l.hold(session::LoopSession::kStart, 50, scan::Space);
    l.run(session::LoopSession::kStart + 6000);
    ASSERT_EQ(l.s.platform.playedFiles().size(), 1u);
    const std::string played = l.s.platform.playedFiles()[0].path;
    EXPECT_EQ(played.rfind(l.s.privateTempFolder + "-", 0), 0u) << played;
    // The folder the audition was played from is gone, while the one that was there before stays.
    EXPECT_FALSE(fs::exists(fs::path(played).parent_path()));
    EXPECT_TRUE(fs::is_directory(l.s.privateTempFolder));
}

}  // namespace
}  // namespace melo
