// The Debian package, built with CPack from the build folder into a folder of its own: its name,
// every file it installs (all under /usr), and a Depends line that names the package of every
// shared library the three programs link.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/audio/wav_test_files.h"
#include "tests/tools/shell_commands.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) { return wavtest::readText(path.string()); }

using shelltest::onPath;
using shelltest::shell;

// What a command prints, its lines.
std::vector<std::string> outputLines(const std::string& command, const fs::path& file) {
    shell(command + " >'" + file.string() + "' 2>/dev/null");
    std::istringstream in(readAll(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The package names of a Depends line, without versions: "libc6 (>= 2.34), libx | liby" gives
// libc6, libx and liby.
std::set<std::string> dependedPackages(const std::string& depends) {
    std::set<std::string> names;
    std::string name;
    bool inVersion = false;
    for (char c : depends + ",") {
        if (c == '(') inVersion = true;
        if (c == ')') inVersion = false;
        if (inVersion || c == ')') continue;
        if (c == ',' || c == '|' || c == ' ') {
            if (!name.empty()) names.insert(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

TEST(DebianPackage, HoldsEveryInstalledFileAndDependsOnTheLibrariesLinked) {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "cpack"})
        if (!onPath(tool)) GTEST_SKIP() << tool << " is missing (package dpkg-dev): the package cannot be checked";
    wavtest::TempFolder temp;
    const fs::path out = temp.file("package"), log = temp.file("cpack.log"), lines = temp.file("lines");
    const std::string build = MELODRAXIUM_BINARY_DIR;
    ASSERT_EQ(shell("cd '" + build + "' && cpack -G DEB -B '" + out.string() + "' >'" + log.string() + "' 2>&1"), 0)
        << readAll(log);

    const std::vector<std::string> arch = outputLines("dpkg --print-architecture", lines);
    ASSERT_EQ(arch.size(), 1u);
    const fs::path deb = out / ("melodraxium_1.4_" + arch[0] + ".deb");
    ASSERT_TRUE(fs::is_regular_file(deb)) << readAll(log);
    const auto field = [&](const std::string& name) {
        const std::vector<std::string> value = outputLines("dpkg-deb -f '" + deb.string() + "' " + name, lines);
        return value.empty() ? std::string() : value[0];
    };
    EXPECT_EQ(field("Package"), "melodraxium");
    EXPECT_EQ(field("Version"), "1.4");
    EXPECT_EQ(field("Architecture"), arch[0]);

    // Every file, with the demonstration file where the installed program's first dialog looks
    // (beside /usr/bin: ../share/melodraxium/) and the licence where Debian keeps it.
    std::set<std::string> files;
    for (const std::string& line : outputLines("dpkg-deb -c '" + deb.string() + "'", lines)) {
        const std::size_t path = line.find(" ./");
        ASSERT_NE(path, std::string::npos) << line;
        if (line[0] != 'd') files.insert(line.substr(path + 2));
    }
    const std::set<std::string> expected = {
        "/usr/bin/melodraxium", "/usr/bin/melodraxium-pitch", "/usr/bin/melodraxium-replay",
        "/usr/share/applications/melodraxium.desktop", "/usr/share/icons/hicolor/48x48/apps/melodraxium.png",
        "/usr/share/icons/hicolor/128x128/apps/melodraxium.png", "/usr/share/melodraxium/DEMO.WAV",
        "/usr/share/doc/melodraxium/copyright"};
    EXPECT_EQ(files, expected);

    // The libraries each program needs by name, found where the loader finds them, belong to
    // packages the Depends line names.
    const std::set<std::string> depends = dependedPackages(field("Depends"));
    for (const char* program : {"melodraxium", "melodraxium-pitch", "melodraxium-replay"}) {
        const std::string binary = build + "/" + program;
        const std::vector<std::string> needed =
            outputLines("objdump -p '" + binary + "' | awk '$1 == \"NEEDED\" {print $2}'", lines);
        EXPECT_FALSE(needed.empty()) << program;
        for (const std::string& library : needed) {
            const std::vector<std::string> found = outputLines(
                "ldd '" + binary + "' | awk '$1 == \"" + library + "\" {print $3}'", lines);
            ASSERT_EQ(found.size(), 1u) << program << " needs " << library;
            // Debian 12 keeps its libraries in /lib and /usr/lib alike; dpkg knows one of them.
            const std::string path = found[0], other = path.starts_with("/usr/") ? path.substr(4) : "/usr" + path;
            const std::vector<std::string> owner = outputLines(
                "(dpkg -S '" + path + "' || dpkg -S '" + other + "') | head -n 1 | cut -d: -f1", lines);
            ASSERT_EQ(owner.size(), 1u) << "no package holds " << path;
            EXPECT_TRUE(depends.contains(owner[0]))
                << program << " needs " << library << " of " << owner[0] << ", not in: " << field("Depends");
        }
    }
    for (const char* package : {"libsdl2-2.0-0", "libpng16-16", "libaubio5", "librubberband2", "libc6"})
        EXPECT_TRUE(depends.contains(package)) << package << " in " << field("Depends");
}

}  // namespace
}  // namespace melo
