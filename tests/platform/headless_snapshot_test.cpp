// Snapshots of the shown frame and the PNG files they are written to.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/headless/headless_platform.h"
#include "platform/png_writer.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

TEST(HeadlessSnapshot, PngHoldsTheCanvasThroughItsPalette) {
    // mkdtemp overwrites the six X characters in place, so the template lives in a writable string
    // and path may only be built from it afterwards.
    std::string folder = (fs::temp_directory_path() / "melodraxium-png-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/canvas.png";

    Canvas c;
    c.setPaletteEntry(0, 0, 0, 0);
    c.setPaletteEntry(1, 63, 32, 1);
    c.setPaletteEntry(200, 10, 20, 30);
    c.fillBox(0, 0, 949, 703, 1);
    c.fillBox(100, 50, 300, 60, 200);
    c.setPixel(949, 703, 0);
    ASSERT_TRUE(writePng(path, c));

    const std::optional<RgbImage> image = readPng(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, Canvas::kWidth);
    EXPECT_EQ(image->height, Canvas::kHeight);
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(Canvas::kWidth) * Canvas::kHeight * 3);
    c.toRgb(expected.data());
    EXPECT_TRUE(image->rgb == expected);
    const auto rgbAt = [&](int x, int y) {
        // Pixels lie row by row, three bytes each, so (200, 55) starts at byte (55 * kWidth + 200)
        // * 3.
        const std::size_t i = (static_cast<std::size_t>(y) * Canvas::kWidth + x) * 3;
        return Rgb{image->rgb[i], image->rgb[i + 1], image->rgb[i + 2]};
    };
    // Palette parts run from 0 to 63 and are spread over 0 to 255, rounded down: 32 * 255 / 63
    // gives 129, and 1 gives 4.
    EXPECT_EQ(rgbAt(0, 0), (Rgb{255, 129, 4}));
    EXPECT_EQ(rgbAt(200, 55), (Rgb{40, 80, 121}));
    EXPECT_EQ(rgbAt(949, 703), (Rgb{0, 0, 0}));

    // Neither call creates a folder or throws: a path that cannot be opened is reported through
    // the result.
    EXPECT_FALSE(writePng(folder + "/missing/canvas.png", c));
    EXPECT_FALSE(readPng(folder + "/none.png"));
    fs::remove_all(folder);
}

TEST(HeadlessSnapshot, SnapshotTakesTheFrameShownAtItsTime) {
    HeadlessPlatform p;
    std::vector<std::pair<std::string, int>> taken;  // name, colour of pixel (5, 5)
    p.setSnapshotHandler([&](const std::string& name, const ShownFrame& frame) {
        taken.emplace_back(name, frame.pixels[5 * Canvas::kWidth + 5]);
    });
    p.schedule(TimelineEvent::snapshot(10, "unlocked"));
    p.schedule(TimelineEvent::snapshot(30, "locked"));
    p.schedule(TimelineEvent::snapshot(50, "after"));

    p.canvas().setPixel(5, 5, 3);  // not presented yet: the snapshot presents first
    // Runs from 0 to 20 ms and passes the snapshot due at 10, which sees colour 3.
    p.sleepMs(20);
    p.canvas().lockScreen();
    p.canvas().setPixel(5, 5, 9);  // hidden by the lock
    // The snapshot at 30 ms falls inside the lock, so it gets the last shown frame, still 3, and
    // not the 9 already on the canvas.
    p.sleepMs(20);
    p.canvas().unlockScreen();
    p.sleepMs(5);
    EXPECT_EQ(taken.size(), 2u);
    p.clock();  // not yet: still before 50 ms
    // Reaches 20 + 20 + 5 + 5 = 50 ms, and an event due exactly then is taken, now with the
    // unlocked 9.
    p.sleepMs(5);
    EXPECT_EQ(taken, (std::vector<std::pair<std::string, int>>{{"unlocked", 3}, {"locked", 3}, {"after", 9}}));
}

}  // namespace
}  // namespace melo
