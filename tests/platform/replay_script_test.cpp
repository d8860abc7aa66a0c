// The replay script language: what each command puts on the timeline, and the errors.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "platform/headless/replay_script.h"

namespace melo {
namespace {

using E = TimelineEvent;

// Commands run against a script time that only wait, key and click move on: a key or click takes
// 60 ms from press to release, and all other commands happen at the current time. So wait 1000
// after the typed line leads from 620 to 1620.
TEST(ReplayScript, CommandsBuildTheTimeline) {
    const ReplayScript s = parseReplayScript(
        "# a comment, then a blank line\n"
        "\n"
        "wait 500\n"
        "key F5\n"                // 500 down, 560 up
        "down LShift   # held\n"
        "key a\n"                 // 560 .. 620
        "UP lshift\n"             // commands and key names ignore case
        "type Hä #1\n"            // all of the rest of the line, in code page 437
        "move 10 20\n"
        "move -1 0\n"
        "wait 1000\r\n"
        "press right\n"
        "release\n"
        "click 949 703\n"         // 1620 .. 1680
        "click 5 6 right\n"       // 1680 .. 1740
        "wheel -3\n"
        "memory 53.5\n"
        "snap after_click\n"
        "close\n"
        "kill\n");
    // Events of equal time keep the order of the script, which is why the A key goes up before the
    // shift key at 620. Typed text gives one event per character, with ä as the single byte 0x84,
    // and a # in it does not start a comment. A release without a button name lifts both buttons.
    const std::vector<E> expected = {
        E::keyDown(500, 63),
        E::keyUp(560, 63),
        E::keyDown(560, 42),
        E::keyDown(560, 30),
        E::keyUp(620, 30),
        E::keyUp(620, 42),
        E::type(620, "H"), E::type(620, "\x84"), E::type(620, " "), E::type(620, "#"), E::type(620, "1"),
        E::pointerMove(620, 10, 20),
        E::pointerMove(620, -1, 0),
        E::buttonDown(1620, kRightButton),
        E::buttonUp(1620, kLeftButton | kRightButton),
        E::pointerMove(1620, 949, 703), E::buttonDown(1620, kLeftButton), E::buttonUp(1680, kLeftButton),
        E::pointerMove(1680, 5, 6), E::buttonDown(1680, kRightButton), E::buttonUp(1740, kRightButton),
        E::wheel(1740, -3),
        E::memory(1740, 56098816),  // 53.5 * 1024 * 1024
        E::snapshot(1740, "after_click"),
        E::close(1740),
        E::kill(1740),
    };
    // Stops the test on a different count, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(s.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.events[i], expected[i]) << "event " << i;
    EXPECT_EQ(s.endMs, 1740);
    EXPECT_EQ(s.limitSeconds, 600.0);
    // The default limit of 600 seconds counts from the end of the script: 1740 + 600000.
    EXPECT_EQ(s.timeLimitMs(), 601740);
    EXPECT_EQ(s.snapshotNames(), std::vector<std::string>{"after_click"});
}

// Dialog answers, variables and the limit are kept beside the timeline, so only wait moves the
// time here and no event arises. Folder placeholders are replaced while parsing, and a file name
// may contain spaces.
TEST(ReplayScript, DialogsEnvironmentAndLimit) {
    ReplayFolders folders;
    folders.outDir = "/out";
    folders.scriptDir = "/scripts";
    const ReplayScript s = parseReplayScript(
        "dialog ${SCRIPTDIR}/take one.wav\n"
        "wait 100\n"
        "dialog cancel\n"
        "dialog ${OUTDIR}/result.wav\n"
        "env TEMP ${OUTDIR}/elsewhere\n"
        "env EMPTY\n"
        "limit 2.5\n",
        folders);
    // A cancelled dialog is stored as an empty answer, in its place among the others.
    EXPECT_EQ(s.dialogAnswers, (std::vector<std::string>{"/scripts/take one.wav", "", "/out/result.wav"}));
    EXPECT_EQ(s.environment,
              (std::vector<std::pair<std::string, std::string>>{{"TEMP", "/out/elsewhere"}, {"EMPTY", ""}}));
    EXPECT_TRUE(s.events.empty());
    EXPECT_EQ(s.timeLimitMs(), 100 + 2500);

    HeadlessPlatform p;
    loadReplayScript(p, s);
    EXPECT_EQ(p.environment("TEMP"), "/out/elsewhere");
    // Each call uses up the next answer in script order, whatever the request holds.
    EXPECT_EQ(p.fileDialog({}), "/scripts/take one.wav");
    EXPECT_EQ(p.fileDialog({}), "");
    EXPECT_EQ(p.fileDialog({}), "/out/result.wav");
    // Sleeping exactly up to the limit of 100 + 2500 ms is still allowed; the next millisecond
    // throws.
    p.sleepMs(2600);
    EXPECT_THROW(p.sleepMs(1), VirtualTimeLimitReached);
}

// Each script holds one mistake. Comments and blank lines count towards the line number, and a
// repeated snapshot name is reported at its second use.
TEST(ReplayScript, ErrorsNameTheirLine) {
    struct Case {
        const char* script;
        int line;
    };
    const Case cases[] = {
        {"wait 10\n# fine\njump 3\n", 3},
        {"wait\n", 1},
        {"wait -5\n", 1},
        {"wait 1.5\n", 1},
        {"wait 10 20\n", 1},
        {"\n\nkey Foo\n", 3},
        {"key\n", 1},
        {"down\n", 1},
        {"up Shift\n", 1},
        {"type\n", 1},
        {"move 950 0\n", 1},
        {"move 0 704\n", 1},
        {"move -2 0\n", 1},
        {"move 1\n", 1},
        {"press middle\n", 1},
        {"release left\n", 1},
        {"click 1\n", 1},
        {"click 1 2 up\n", 1},
        {"wheel x\n", 1},
        {"close now\n", 1},
        {"kill -9\n", 1},
        {"dialog\n", 1},
        {"memory -1\n", 1},
        {"memory lots\n", 1},
        {"snap a/b\n", 1},
        {"snap .hidden\n", 1},
        {"snap x\nsnap x\n", 2},
        {"limit 0\n", 1},
        {"limit\n", 1},
        {"env\n", 1},
        {"env 1X y\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            parseReplayScript(c.script);
            // Reached only when the parser did not throw; without it an accepted bad script would
            // pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const ReplayScriptError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_FALSE(e.message().empty());
            // The full text is the bare message with the line number put in front.
            EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + e.message());
        }
    }
}

}  // namespace
}  // namespace melo
