// The time axis: tick shapes, where whole and part seconds fall, and the labels.
#include "display/time_axis.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

constexpr int kWhite = 31;
constexpr int kTick = 4;

TEST(TimeAxis, LabelsShowMinutesAndTwoDigitSeconds) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0:00"},   {0.02f, "0:00"},  {7.5f, "0:07"},    {59.99f, "0:59"},
        {60.0f, "1:00"},  {90.0f, "1:30"},  {600.02f, "10:00"}, {725.9f, "12:05"},
    };
    for (const auto& [t, text] : cases) EXPECT_EQ(timeLabel(t), text) << t;
}

class TimeAxisView : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    AppState app{platform};

    void draw(std::int32_t length, std::int32_t start = 1) {
        app.canvas.setTextColours(0, kWhite);
        app.canvas.clearScreen();
        app.workTrack.sampleRate = 44100;
        app.view.lengthSamples = length;
        app.view.startSample = start;
        drawTimeAxis(app);
    }
    int pixel(int x, int y) const { return app.canvas.getPixel(x, y); }
    // The columns with tick colour in row y.
    std::set<int> tickColumns(int y) const {
        std::set<int> out;
        for (int x = 0; x < Canvas::kWidth; ++x)
            if (pixel(x, y) == kTick) out.insert(x);
        return out;
    }
    // Whether the label text stands at text row 86 from column x / 8, in colour 4 on 28.
    void expectLabel(int x, const std::string& text) const {
        Canvas expected;
        expected.setTextColours(kTick, 28);
        expected.locate(86, x / 8);
        expected.printAt(text);
        const int left = 8 * (x / 8 - 1);
        for (int y = 680; y <= 687; ++y)
            for (int px = left; px < left + 8 * static_cast<int>(text.size()); ++px)
                ASSERT_EQ(pixel(px, y), expected.getPixel(px, y)) << text << " at " << px << "," << y;
    }
    static std::set<int> around(std::initializer_list<int> centres) {
        std::set<int> out;
        for (int c : centres) out.insert({c - 1, c, c + 1});
        return out;
    }
};

TEST_F(TimeAxisView, ShortWindowsMarkQuartersHalvesAndWholeSeconds) {
    draw(68355);  // F5: 1.55 s
    // Whole seconds just after 0 s (x 27, not x 26 where t is exactly 0) and 1 s (x 522):
    // three pixels wide from y 668.
    for (int y = 668; y <= 670; ++y) EXPECT_EQ(tickColumns(y), around({27, 522})) << "y " << y;
    // Halves (x 274, 770): three wide from y 671.
    for (int y = 671; y <= 673; ++y) EXPECT_EQ(tickColumns(y), around({27, 522, 274, 770})) << "y " << y;
    // Three quarters (x 398) from y 674, quarters (x 150, 646) from y 675, one pixel wide.
    std::set<int> row674 = around({27, 522, 274, 770});
    row674.insert(398);
    EXPECT_EQ(tickColumns(674), row674);
    std::set<int> row675 = row674;
    row675.insert({150, 646});
    for (int y = 675; y <= 679; ++y) EXPECT_EQ(tickColumns(y), row675) << "y " << y;
    EXPECT_EQ(pixel(150, 680), kTick);
    expectLabel(27, "0:00");
    expectLabel(522, "0:01");
    EXPECT_EQ(pixel(100, 684), kWhite);
}

TEST_F(TimeAxisView, TheLongestWindowHasOnlyWholeSecondTicks) {
    draw(926100);  // F10: 21 s; the first whole second after each label is 55 pixels on.
    const std::set<int> ticks = around({27, 100, 173, 246, 319, 392, 465, 539, 612, 685, 758});
    for (int y = 668; y <= 679; ++y) EXPECT_EQ(tickColumns(y), ticks) << "y " << y;
    EXPECT_EQ(tickColumns(667), std::set<int>{});
    const std::vector<std::pair<int, std::string>> labels = {
        {27, "0:00"}, {100, "0:02"}, {173, "0:04"}, {246, "0:06"}, {319, "0:08"}, {392, "0:10"},
        {465, "0:12"}, {539, "0:14"}, {612, "0:16"}, {685, "0:18"}, {758, "0:20"}};
    for (const auto& [x, text] : labels) expectLabel(x, text);
}

TEST_F(TimeAxisView, TenMinutesInShowsTwoDigitMinutes) {
    draw(926100, 599 * 44100 + 22050 + 1);  // from 599.5 s
    EXPECT_EQ(tickColumns(668).count(45), 1u);
    EXPECT_EQ(tickColumns(668).count(43), 0u);
    expectLabel(45, "10:00");
    expectLabel(118, "10:02");
}

TEST_F(TimeAxisView, WindowsOfAtMostSevenTenthsOfASecondHaveNoAxis) {
    for (std::int32_t length : {3675, 30870}) {  // the detail view's twelfth of a second; 0.7 s
        draw(length);
        for (int y = 660; y <= 690; ++y) EXPECT_EQ(tickColumns(y), std::set<int>{}) << length;
    }
    draw(30871);  // just over 0.7 s: the quarter seconds
    EXPECT_FALSE(tickColumns(675).empty());
}

}  // namespace
}  // namespace melo
