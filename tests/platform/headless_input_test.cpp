// Scripted input on the headless backend: events take effect when virtual time reaches them,
// keys type the entries a real keyboard types, and the shown frame follows the lock rule.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "platform/key_names.h"

namespace melo {
namespace {

std::string extended(int code) { return std::string(1, '\0') + static_cast<char>(code); }

TEST(HeadlessInput, EventsTakeEffectOnceVirtualTimeReachesThem) {
    HeadlessPlatform p;
    p.schedule(TimelineEvent::pointerMove(100, 300, 200));
    p.schedule(TimelineEvent::buttonDown(100, kLeftButton));
    p.schedule(TimelineEvent::keyDown(100, scan::F));

    p.sleepMs(99);
    EXPECT_EQ(p.pointer().x, -1);  // outside until it first moves in
    EXPECT_EQ(p.pointer().buttons, 0);
    EXPECT_FALSE(p.keyHeld(scan::F));
    EXPECT_FALSE(p.keyAvailable());

    p.sleepMs(1);
    const PointerState s = p.pointer();
    EXPECT_EQ(s.x, 300);
    EXPECT_EQ(s.y, 200);
    EXPECT_EQ(s.buttons, kLeftButton);
    EXPECT_TRUE(p.keyHeld(scan::F));
    EXPECT_EQ(p.readKey(), "f");
}

TEST(HeadlessInput, ClockReadsTakeInDueEventsWithoutSleeping) {
    HeadlessPlatform p;
    p.schedule(TimelineEvent::keyDown(0, scan::Esc));
    p.schedule(TimelineEvent::pointerMove(0, 10, 20));
    while (p.elapsedUs() < 2000) p.clock();  // a busy loop on the clock gets on by itself
    p.schedule(TimelineEvent::wheel(1, 5));
    p.clock();
    EXPECT_TRUE(p.keyHeld(scan::Esc));
    EXPECT_EQ(p.pointer().wheel, 5);
}

TEST(HeadlessInput, EventsWithinOneSleepApplyInTimeOrder) {
    HeadlessPlatform p;
    // Added out of order; events at the same time keep the order they were added in.
    p.schedule(TimelineEvent::keyDown(30, scan::A));  // Shift is up again by then: "a"
    p.schedule(TimelineEvent::keyDown(10, scan::LShift));
    p.schedule(TimelineEvent::keyDown(20, scan::A));  // "A"
    p.schedule(TimelineEvent::keyUp(25, scan::LShift));
    p.schedule(TimelineEvent::type(40, "1"));
    p.schedule(TimelineEvent::type(40, "2"));
    p.schedule(TimelineEvent::keyUp(50, scan::A));
    p.sleepMs(1000);
    EXPECT_EQ(p.pendingEventCount(), 0u);
    EXPECT_FALSE(p.keyHeld(scan::A));
    EXPECT_FALSE(p.keyHeld(scan::LShift));
    for (const char* expected : {"A", "a", "1", "2", ""}) EXPECT_EQ(p.readKey(), expected);
}

TEST(HeadlessInput, HeldKeysAndModifiers) {
    HeadlessPlatform p;
    p.schedule(TimelineEvent::keyDown(0, scan::RShift));
    p.schedule(TimelineEvent::keyDown(0, scan::Ctrl));
    p.schedule(TimelineEvent::keyDown(0, scan::Q));
    p.schedule(TimelineEvent::keyUp(100, scan::RShift));
    p.sleepMs(10);
    EXPECT_TRUE(p.keyHeld(scan::RShift));
    EXPECT_TRUE(p.keyHeld(scan::Ctrl));
    EXPECT_TRUE(p.keyHeld(scan::Q));
    EXPECT_FALSE(p.keyHeld(scan::LShift));
    EXPECT_FALSE(p.keyHeld(-1));
    EXPECT_FALSE(p.keyHeld(scan::Count));
    // Modifiers type nothing; the letter comes in upper case under RShift.
    EXPECT_EQ(p.readKey(), "Q");
    EXPECT_EQ(p.readKey(), "");
    p.sleepMs(100);
    EXPECT_FALSE(p.keyHeld(scan::RShift));
    EXPECT_TRUE(p.keyHeld(scan::Q));
}

TEST(HeadlessInput, KeyPressesTypeTheirBufferEntries) {
    struct Case {
        int scanCode;
        std::string entry;
    };
    const Case cases[] = {
        {scan::A, "a"},          {scan::Z, "z"},          {16, "q"},  {50, "m"},  {38, "l"},
        {scan::Digit1, "1"},     {10, "9"},               {scan::Digit0, "0"},
        {scan::Space, " "},      {scan::Enter, "\r"},     {scan::Esc, "\x1b"},
        {scan::Backspace, "\b"}, {scan::Tab, "\t"},
        {scan::F1, extended(59)}, {scan::F1 + 4, extended(63)}, {scan::F10, extended(68)},
        {scan::F11, extended(133)}, {scan::F12, extended(134)},
        {scan::Home, extended(71)}, {scan::Up, extended(72)}, {scan::PageUp, extended(73)},
        {scan::Left, extended(75)}, {scan::Right, extended(77)}, {scan::End, extended(79)},
        {scan::Down, extended(80)}, {scan::PageDown, extended(81)},
        {scan::Insert, extended(82)}, {scan::Delete, extended(83)},
        {scan::LShift, ""}, {scan::RShift, ""}, {scan::Ctrl, ""}, {scan::Alt, ""},
    };
    HeadlessPlatform p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanCode);
        EXPECT_EQ(keyBufferEntry(c.scanCode, false), c.entry);
        p.schedule(TimelineEvent::keyDown(0, c.scanCode));
        EXPECT_EQ(p.readKey(), c.entry);
        p.schedule(TimelineEvent::keyUp(0, c.scanCode));
    }
    // Shift changes letters only.
    EXPECT_EQ(keyBufferEntry(scan::A, true), "A");
    EXPECT_EQ(keyBufferEntry(scan::Digit1, true), "1");
    EXPECT_EQ(keyBufferEntry(scan::F1, true), extended(59));
}

TEST(HeadlessInput, KeyNames) {
    struct Case {
        const char* name;
        int scanCode;
    };
    const Case cases[] = {
        {"Esc", 1},      {"Enter", 28},    {"Space", 57},   {"Backspace", 14}, {"Tab", 15},
        {"F1", 59},      {"F5", 63},       {"F10", 68},     {"F11", 87},       {"F12", 88},
        {"Home", 71},    {"End", 79},      {"PageUp", 73},  {"PageDown", 81},  {"Left", 75},
        {"Right", 77},   {"Up", 72},       {"Down", 80},    {"LShift", 42},    {"RShift", 54},
        {"Ctrl", 29},    {"Alt", 56},      {"Insert", 82},  {"Delete", 83},    {"A", 30},
        {"F", 33},       {"Q", 16},        {"Z", 44},       {"M", 50},         {"1", 2},
        {"9", 10},       {"0", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanCodeForKeyName(c.name), c.scanCode);
        EXPECT_EQ(keyNameForScanCode(c.scanCode), c.name);
    }
    EXPECT_EQ(scanCodeForKeyName("pagedown"), 81);  // names ignore case
    EXPECT_EQ(scanCodeForKeyName("f"), 33);
    for (const char* unknown : {"", "F0", "F13", "F1x", "Shift", "AB", "-", "Escape"})
        EXPECT_EQ(scanCodeForKeyName(unknown), std::nullopt) << unknown;
}

TEST(HeadlessInput, PointerWheelAndCloseButton) {
    HeadlessPlatform p;
    p.schedule(TimelineEvent::pointerMove(0, 949, 703));
    p.schedule(TimelineEvent::wheel(0, 3));   // towards the user
    p.schedule(TimelineEvent::wheel(0, -5));  // away from the user
    p.schedule(TimelineEvent::buttonDown(0, kLeftButton | kRightButton));
    p.schedule(TimelineEvent::buttonUp(0, kLeftButton));
    p.schedule(TimelineEvent::pointerMove(10, -1, 0));  // leaves the window
    p.schedule(TimelineEvent::close(20));
    PointerState s = p.pointer();
    EXPECT_EQ(s.x, 949);
    EXPECT_EQ(s.y, 703);
    EXPECT_EQ(s.wheel, -2);
    EXPECT_EQ(s.buttons, kLeftButton | kRightButton);  // the left press is kept until a sleep
    p.sleepMs(20);
    s = p.pointer();
    EXPECT_EQ(s.x, -1);
    EXPECT_EQ(s.buttons, kRightButton);
    EXPECT_EQ(p.readKey(), kCloseKey);
}

// A kill ends the program at the first query or sleep that reaches it, and at every one after.
TEST(HeadlessInput, AKillStopsTheProgramWhereItIs) {
    HeadlessPlatform p;
    p.schedule(TimelineEvent::type(10, "a"));
    p.schedule(TimelineEvent::kill(10));
    p.sleepMs(5);
    EXPECT_FALSE(p.keyAvailable());  // before the kill: the program runs
    EXPECT_THROW(p.sleepMs(10), ProgramKilled);
    EXPECT_THROW(p.readKey(), ProgramKilled);  // the typed key is never read
    EXPECT_THROW(p.clock(), ProgramKilled);
}

TEST(HeadlessInput, AClickWithinOneSleepShowsUntilTheNextSleep) {
    HeadlessPlatform p;
    p.schedule(TimelineEvent::buttonDown(5, kLeftButton));
    p.schedule(TimelineEvent::buttonUp(8, kLeftButton));
    p.schedule(TimelineEvent::buttonDown(40, kRightButton));
    p.schedule(TimelineEvent::buttonUp(40, kRightButton));
    p.sleepMs(15);  // the first click comes and goes in here
    EXPECT_EQ(p.pointer().buttons, kLeftButton);
    EXPECT_EQ(p.pointer().buttons, kLeftButton);  // every look before the next sleep sees it
    p.sleepMs(10);
    EXPECT_EQ(p.pointer().buttons, 0);
    p.sleepMs(10);  // nobody looks while the second click comes and goes (at 40 ms)
    p.sleepMs(10);
    EXPECT_EQ(p.pointer().buttons, kRightButton);
    p.sleepMs(1);
    EXPECT_EQ(p.pointer().buttons, 0);
}

TEST(HeadlessInput, MovingThePointerTakesEffectAtOnceInsideTheWindow) {
    HeadlessPlatform p;
    p.movePointer(500, 40);
    EXPECT_EQ(p.pointer().x, 500);
    EXPECT_EQ(p.pointer().y, 40);
    p.movePointer(2000, -5);
    EXPECT_EQ(p.pointer().x, 949);
    EXPECT_EQ(p.pointer().y, 0);
    EXPECT_EQ(p.pointerWarps(), (std::vector<std::pair<int, int>>{{500, 40}, {949, 0}}));
}

TEST(HeadlessInput, ShownFrameFollowsTheScreenLock) {
    HeadlessPlatform p;
    Canvas& c = p.canvas();
    const auto shownAt = [&](int x, int y) {
        return p.shownFrame().pixels[static_cast<std::size_t>(y) * Canvas::kWidth + x];
    };

    // Drawn while unlocked: shown at the next sleep or query, not before.
    c.setPixel(10, 10, 4);
    EXPECT_EQ(shownAt(10, 10), 0);
    p.sleepMs(1);
    EXPECT_EQ(shownAt(10, 10), 4);
    c.setPixel(11, 10, 5);
    p.keyAvailable();
    EXPECT_EQ(shownAt(11, 10), 5);

    // Drawn while locked: never shown by sleeps, queries or present(), all shown on unlock.
    c.lockScreen();
    c.setPixel(10, 10, 7);
    c.setPaletteEntry(7, 63, 0, 0);
    p.sleepMs(50);
    p.pointer();
    p.clock();
    p.present();
    EXPECT_EQ(shownAt(10, 10), 4);
    EXPECT_EQ(p.shownFrame().palette[7], Rgb{});
    c.unlockScreen();
    EXPECT_EQ(shownAt(10, 10), 7);
    EXPECT_EQ(p.shownFrame().at(10, 10), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace melo
