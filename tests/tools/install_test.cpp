// The install target: every file lands where a desktop expects it, the desktop entry is valid,
// and the installed program, started from another folder, offers DEMO.WAV in its first dialog.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/png_writer.h"
#include "tests/audio/wav_test_files.h"
#include "tests/tools/shell_commands.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) { return wavtest::readText(path.string()); }

using shelltest::onPath;
using shelltest::shell;

TEST(Install, PutsEveryFileInPlaceAndTheProgramFindsItsDemoFile) {
    wavtest::TempFolder temp;
    const fs::path prefix = temp.file("prefix"), log = temp.file("install.log");
    // The --prefix given here replaces the configured one, so relative destinations land in the
    // temporary folder. Both output streams go to a log that the failure message prints; the later
    // commands overwrite the same log.
    ASSERT_EQ(shell("cmake --install '" + std::string(MELODRAXIUM_BINARY_DIR) + "' --prefix '" + prefix.string() +
                    "' >'" + log.string() + "' 2>&1"),
              0)
        << readAll(log);

    for (const char* program : {"bin/melodraxium", "bin/melodraxium-replay", "bin/melodraxium-pitch"}) {
        const fs::path p = prefix / program;
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
        EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
    }
    EXPECT_EQ(readAll(prefix / "share/doc/melodraxium/copyright"),
              readAll(fs::path(MELODRAXIUM_SOURCE_DIR) / "LICENSE"));
    const fs::path demo = prefix / "share/melodraxium/DEMO.WAV";
    // Compares the sizes, not the contents. file_size throws when a path is missing, so a
    // demonstration file that was not installed ends the test here with an exception.
    EXPECT_EQ(fs::file_size(demo), fs::file_size(fs::path(MELODRAXIUM_DEMO_WAV)));
    for (int size : {48, 128}) {
        const std::string s = std::to_string(size);
        const auto icon = readPng((prefix / ("share/icons/hicolor/" + s + "x" + s + "/apps/melodraxium.png")).string());
        // ASSERT and not EXPECT, because the next lines dereference the icon.
        ASSERT_TRUE(icon) << size;
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
    }

    const fs::path entry = prefix / "share/applications/melodraxium.desktop";
    const std::string text = readAll(entry);
    // The newline inside each string makes the match reach the end of the line: "Exec=melodraxium
    // %f" followed by a further argument would not be found.
    for (const char* line : {"Type=Application\n", "Exec=melodraxium %f\n", "Icon=melodraxium\n",
                             "MimeType=audio/x-wav;audio/wav;audio/vnd.wave;\n",
                             "Categories=AudioVideo;Audio;AudioVideoEditing;\n", "Name=MELODRAXIUM Tonhöhen-Editor\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    if (onPath("desktop-file-validate")) {
        EXPECT_EQ(shell("desktop-file-validate '" + entry.string() + "' >'" + log.string() + "' 2>&1"), 0)
            << readAll(log);
    } else {
        ADD_FAILURE() << "desktop-file-validate is missing (package desktop-file-utils)";
    }

    // The installed runner runs the installed program's start-up from another folder: the
    // welcome pages, then the open dialog, cancelled.
    const fs::path elsewhere = temp.file("elsewhere"), out = temp.file("out");
    fs::create_directories(elsewhere);
    // The stream is a temporary, so the script is written out and closed by the end of this
    // statement, before the runner opens it.
    std::ofstream(elsewhere / "script.txt") << "wait 1000\nkey Space\nwait 1000\nkey Space\nwait 1000\nkey Space\n"
                                               "dialog cancel\n";
    ASSERT_EQ(shell("cd '" + elsewhere.string() + "' && '" + (prefix / "bin/melodraxium-replay").string() +
                    "' script.txt '" + out.string() + "' >'" + log.string() + "' 2>&1"),
              0)
        << readAll(log);
    const std::string dialogs = readAll(out / "dialogs.txt");
    // "open" and its tab take five characters, so the search from 5 finds the second tab and the
    // substring keeps everything up to it. Without a second tab, npos + 1 wraps to 0 and the empty
    // string fails the comparison.
    EXPECT_EQ(dialogs.substr(0, dialogs.find('\t', 5) + 1),
              "open\t" + (prefix / "share/melodraxium/").string() + "\t")
        << dialogs;
}

}  // namespace
}  // namespace melo
