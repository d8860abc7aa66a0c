// The window scale chosen with F11 in the settings file: written after the folder line, read back
// for the next start, and nothing written where the window has no other scale.
#include <gtest/gtest.h>

#include "app/window_scale_setting.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"
#include "state/settings_file.h"
#include "tests/audio/wav_test_files.h"

namespace melo {
namespace {

// A window that offers one scale after another, as a large desktop does.
class ScalingPlatform : public HeadlessPlatform {
public:
    int next = 2;
    int stepWindowScale() override { return next; }
};

TEST(WindowScaleSetting, F11KeepsTheChosenScaleBesideTheFolderLine) {
    wavtest::TempFolder folder;
    const std::string settings = folder.file("config/melodraxium.inf");
    writeSettingsFolder(settings, "/music/");
    ScalingPlatform platform;
    AppState app(platform);
    app.settingsPath = settings;

    stepWindowScale(app);
    EXPECT_EQ(wavtest::readText(settings), "Ordner=/music/\r\nFenster=2\r\n");
    EXPECT_EQ(readWindowScaleSetting(settings), 2);
    platform.next = 1;
    stepWindowScale(app);
    EXPECT_EQ(wavtest::readText(settings), "Ordner=/music/\r\nFenster=1\r\n");

    platform.next = 0;  // no other scale fits: nothing to keep
    writeSetting(settings, "Fenster", "3");
    stepWindowScale(app);
    EXPECT_EQ(readWindowScaleSetting(settings), 3);
}

TEST(WindowScaleSetting, TheHeadlessWindowStaysAtOneAndWritesNothing) {
    wavtest::TempFolder folder;
    HeadlessPlatform platform;
    AppState app(platform);
    app.settingsPath = folder.file("melodraxium.inf");
    stepWindowScale(app);
    EXPECT_EQ(wavtest::readText(app.settingsPath), "");
}

TEST(WindowScaleSetting, ReadsOnlyAScaleFromOneToFour) {
    wavtest::TempFolder folder;
    const std::string settings = folder.file("melodraxium.inf");
    EXPECT_EQ(readWindowScaleSetting(settings), 0);  // no file
    const std::pair<const char*, int> cases[] = {{"1", 1}, {"4", 4}, {"0", 0}, {"5", 0},
                                                 {"22", 0}, {"", 0}, {"x", 0}, {" 2", 0}};
    for (const auto& [value, scale] : cases) {
        writeSetting(settings, "Fenster", value);
        EXPECT_EQ(readWindowScaleSetting(settings), scale) << '"' << value << '"';
    }
}

}  // namespace
}  // namespace melo
