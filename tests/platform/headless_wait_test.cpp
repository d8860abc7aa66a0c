// The waiting rule on the headless backend: long waits run in 50 ms steps that a waiting key
// ends, short waits run to their end, and all of it on the virtual clock.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "platform/wait.h"

namespace melo {
namespace {

constexpr std::int64_t kUsPerMs = 1000;

TEST(HeadlessWait, LongWaitAdvancesTheClockByItsLength) {
    HeadlessPlatform p;
    const double before = p.clock();
    const std::int64_t elapsedBefore = p.elapsedUs();
    waitMs(p, 12000);
    EXPECT_EQ(p.elapsedUs() - elapsedBefore, 12000 * kUsPerMs);
    // The second clock read adds its own microsecond.
    EXPECT_NEAR(p.clock() - before, 12.0, 2e-6);
}

TEST(HeadlessWait, KeyEndsLongWaitAtTheNextStepAndStaysInTheBuffer) {
    for (const std::int64_t keyAtMs : {5000, 5020, 5049}) {
        SCOPED_TRACE(keyAtMs);
        HeadlessPlatform p;
        p.schedule(TimelineEvent::keyDown(keyAtMs, scan::A));
        waitMs(p, 12000);
        EXPECT_GE(p.elapsedUs(), keyAtMs * kUsPerMs);
        EXPECT_LE(p.elapsedUs(), (keyAtMs + 50) * kUsPerMs);
        EXPECT_EQ(p.readKey(), "a");
    }
}

TEST(HeadlessWait, OnlyWaitsOfMoreThan99MsAreCutShortByAWaitingKey) {
    struct Case {
        int ms;
        std::int64_t expectedUs;
    };
    for (const Case c : {Case{60, 60 * kUsPerMs}, Case{99, 99 * kUsPerMs}, Case{100, 0}, Case{12000, 0}}) {
        SCOPED_TRACE(c.ms);
        HeadlessPlatform p;
        p.schedule(TimelineEvent::type(0, "x"));
        ASSERT_TRUE(p.keyAvailable());
        const std::int64_t before = p.elapsedUs();
        waitMs(p, c.ms);
        EXPECT_EQ(p.elapsedUs() - before, c.expectedUs);
        EXPECT_EQ(p.readKey(), "x");
    }
}

TEST(HeadlessWait, DrainKeyboardEmptiesTheBuffer) {
    HeadlessPlatform p;
    for (const char* key : {"a", "\r", " "}) p.schedule(TimelineEvent::type(0, key));
    p.schedule(TimelineEvent::close(0));
    drainKeyboard(p);
    EXPECT_FALSE(p.keyAvailable());
    EXPECT_EQ(p.readKey(), "");
}

TEST(HeadlessWait, FullBufferDropsTheOldestKey) {
    HeadlessPlatform p;
    for (int i = 0; i < 20; ++i) p.schedule(TimelineEvent::type(i, std::string(1, static_cast<char>('A' + i))));
    p.sleepMs(100);
    std::string read;
    for (std::string key = p.readKey(); !key.empty(); key = p.readKey()) read += key;
    EXPECT_EQ(read, "EFGHIJKLMNOPQRST");
}

}  // namespace
}  // namespace melo
