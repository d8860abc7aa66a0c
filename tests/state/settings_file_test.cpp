/*
 * Checks the settings file both byte by byte and through its readers. Each test starts with a path
 * whose folders do not exist, so the first write has to make them. The folder line comes first,
 * then one line for each setting.
 */
#include "state/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace melo {
namespace {

// Binary mode keeps the CR LF line ends visible to the comparison. A file that cannot be opened
// gives an empty text.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time apart.
        folder = (std::filesystem::temp_directory_path() /
                  ("melo-settings-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                     .string();
        std::filesystem::remove_all(folder);
        path = folder + "/config/melodraxium.inf";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
    std::string path;
};

TEST_F(SettingsFile, SettingsAreLinesAfterTheFolderAndEveryWriteKeepsTheOthers) {
    EXPECT_EQ(readSettingsFolder(path), "");
    EXPECT_FALSE(readSetting(path, "Klang"));

    writeSetting(path, "Klang", "stimme");  // no file yet: an empty folder line comes first
    EXPECT_EQ(fileText(path), "Ordner=\r\nKlang=stimme\r\n");
    writeSettingsFolder(path, "/home/a/");
    writeSetting(path, "Skala", "2");
    // Klang has a line already: its value is replaced there, and it stays ahead of Skala.
    writeSetting(path, "Klang", "band");
    EXPECT_EQ(fileText(path), "Ordner=/home/a/\r\nKlang=band\r\nSkala=2\r\n");
    EXPECT_EQ(readSettingsFolder(path), "/home/a/");
    EXPECT_EQ(readSetting(path, "Klang"), "band");
    EXPECT_EQ(readSetting(path, "Skala"), "2");
    EXPECT_FALSE(readSetting(path, "Ordner"));  // the folder is no setting of its own
}

TEST_F(SettingsFile, AFolderLineAloneStaysAsItWas) {
    writeSettingsFolder(path, "/musik/");
    EXPECT_EQ(fileText(path), "Ordner=/musik/\r\n");
    // Exactly 0700: the folder made by the write is open to its owner alone.
    EXPECT_EQ(std::filesystem::status(folder + "/config").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace melo
