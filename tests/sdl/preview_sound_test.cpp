// An audition through the real SDL backend: the preview file is played by the window's audio
// player into SDL's disk driver, which writes what the device was given to a file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "state/app_state.h"
#include "audio/preview_file.h"
#include "audio/preview_playback.h"
#include "tests/sdl/window_test_support.h"

namespace melo {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PreviewSound, ThePlayedSamplesAreTheSamplesOfThePreviewFile) {
    SdlPlatform* platform = test::sharedWindow();
    if (!platform) GTEST_FAIL() << "needs an X display: run it through tests/sdl/run_window_test.sh";
    test::TempFolder folder;
    const std::string played = folder.file("played.raw");
    // Read by SDL when the device opens, which is at the first play.
    test::ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    test::ScopedVariable output("SDL_DISKAUDIOFILE", played);

    // 0.4 s at 8000 Hz, mono: a ramp that is faded in and out over its whole length.
    AppState app(*platform);
    app.workTrack.sampleRate = 8000;
    app.view.startSample = 1;
    app.view.lengthSamples = 3210;
    app.windows.sourceWindow.reset(-2000, 5210);
    for (long i = 1; i <= 3200; ++i) app.windows.sourceWindow[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
    app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");
    app.preview.source = 1;
    writePreviewFile(app, app.preview.source);
    playPreview(app);

    const std::string file = readAll(app.preview.path);
    ASSERT_EQ(file.size(), 44u + 6400u);
    const std::string samples = file.substr(44);
    const std::string written = readAll(played);
    const char* current = SDL_GetCurrentAudioDriver();
    if (!current || std::string(current) != "disk" || written.empty())
        GTEST_SKIP() << "SDL's disk audio driver is not available here (driver in use: "
                     << (current ? current : "none") << ")";
    ASSERT_GE(written.size(), samples.size()) << "the device was given the whole file";
    EXPECT_EQ(written.substr(0, samples.size()), samples);
    EXPECT_EQ(written.find_first_not_of('\0', samples.size()), std::string::npos) << "silence after the end";
    EXPECT_EQ(app.preview.playCursorX, 0);
}

}  // namespace
}  // namespace melo
