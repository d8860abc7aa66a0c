// The program's command line: the pure parse, its answers, and the real program's answers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "tests/audio/wav_test_files.h"

namespace melo {
namespace {

TEST(CommandLine, ParsesAFileAndTheTwoOptions) {
    // Rows that leave out the scale expect 0, which is therefore also what the parser must return
    // when no --scale was given.
    struct Case {
        std::vector<std::string> args;
        ProgramCommand command;
        std::string file;
        int scale = 0;
    };
    // After "--" each argument counts as a file name, even one that looks like an option, so "--"
    // "--help" runs with the file "--help", and "--" "--scale" "2" is refused for naming two
    // files. A lone "-" is a file name too, while an empty argument is refused.
    const Case cases[] = {
        {{}, ProgramCommand::Run, ""},
        {{"Take1.wav"}, ProgramCommand::Run, "Take1.wav"},
        {{"--", "-odd.wav"}, ProgramCommand::Run, "-odd.wav"},
        {{"-"}, ProgramCommand::Run, "-"},
        {{"--help"}, ProgramCommand::Help, ""},
        {{"take.wav", "-h"}, ProgramCommand::Help, ""},
        {{"--version"}, ProgramCommand::Version, ""},
        {{"--verbose"}, ProgramCommand::Usage, ""},
        {{"-x", "take.wav"}, ProgramCommand::Usage, ""},
        {{"a.wav", "b.wav"}, ProgramCommand::Usage, ""},
        {{""}, ProgramCommand::Usage, ""},
        {{"--", "--help"}, ProgramCommand::Run, "--help"},
        {{"--scale", "2"}, ProgramCommand::Run, "", 2},
        {{"--scale=4", "take.wav"}, ProgramCommand::Run, "take.wav", 4},
        {{"take.wav", "--scale", "1"}, ProgramCommand::Run, "take.wav", 1},
        {{"--scale", "3", "--scale", "2"}, ProgramCommand::Run, "", 2},  // the last one counts
        {{"--", "--scale", "2"}, ProgramCommand::Usage, ""},             // two files
        {{"--scale"}, ProgramCommand::Usage, ""},
        {{"--scale", "0"}, ProgramCommand::Usage, ""},
        {{"--scale", "5"}, ProgramCommand::Usage, ""},
        {{"--scale", "1.5"}, ProgramCommand::Usage, ""},
        {{"--scale", "take.wav"}, ProgramCommand::Usage, ""},
        {{"--scale="}, ProgramCommand::Usage, ""},
        {{"--scales", "2"}, ProgramCommand::Usage, ""},
    };
    for (const Case& c : cases) {
        const ProgramArguments parsed = parseProgramArguments(c.args);
        std::string shown;
        // The brackets keep an empty argument visible in a failure message: {""} shows as "[]", no
        // arguments at all as nothing.
        for (const std::string& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(parsed.command, c.command) << shown;
        EXPECT_EQ(parsed.file, c.file) << shown;
        // The scale is compared for Run rows only; the table makes no promise about it for Help,
        // Version or Usage. The file, in contrast, must be empty in each of those rows, even where
        // a name was given, as in "take.wav" "-h".
        if (c.command == ProgramCommand::Run) {
            EXPECT_EQ(parsed.scale, c.scale) << shown;
        }
        // Both sides are truth values: an error text must be there for Usage and must be missing
        // for the other commands.
        EXPECT_EQ(parsed.error.empty(), c.command != ProgramCommand::Usage) << shown;
    }
    EXPECT_EQ(parseProgramArguments({"--verbose"}).error, "Unbekannte Option \"--verbose\".");
    EXPECT_EQ(parseProgramArguments({"--scale", "5"}).error,
              "Ungültiger Wert für --scale: \"5\" (erlaubt: 1, 2, 3 oder 4).");
}

TEST(CommandLine, KlangTakesBandOrStimme) {
    struct Case {
        std::vector<std::string> args;
        ProgramCommand command;
        std::string klang, file;
    };
    // The value must match exactly, so "Stimme" with a capital letter is refused. File and klang
    // are compared for Run rows only, which leaves the file named in the last row without effect.
    const Case cases[] = {
        {{"--klang", "stimme"}, ProgramCommand::Run, "stimme", ""},
        {{"--klang", "band", "take.wav"}, ProgramCommand::Run, "band", "take.wav"},
        {{"take.wav", "--klang", "stimme"}, ProgramCommand::Run, "stimme", "take.wav"},
        {{"--scale", "2", "--klang", "stimme"}, ProgramCommand::Run, "stimme", ""},
        {{"--klang", "Stimme"}, ProgramCommand::Usage, "", ""},
        {{"--klang", "orgel"}, ProgramCommand::Usage, "", ""},
        {{"--klang"}, ProgramCommand::Usage, "", ""},
        {{"--", "--klang", "stimme"}, ProgramCommand::Usage, "", "--klang"},  // two files
    };
    for (const Case& c : cases) {
        const ProgramArguments parsed = parseProgramArguments(c.args);
        EXPECT_EQ(parsed.command, c.command) << c.args.size();
        if (c.command == ProgramCommand::Run) {
            EXPECT_EQ(parsed.klang, c.klang);
            EXPECT_EQ(parsed.file, c.file);
        }
    }
    EXPECT_EQ(parseProgramArguments({"--klang", "orgel"}).error,
              "Nach --klang \"band\" oder \"stimme\" angeben, nicht \"orgel\".");
}

// Binary mode keeps the bytes as the program wrote them. A file that cannot be opened gives an
// empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real program answers before it opens a window, so no display is needed.
TEST(CommandLine, TheProgramAnswersHelpVersionAndWrongOptions) {
    wavtest::TempFolder folder;
    // The arguments go to the shell unquoted, so "a.wav b.wav" reaches the program as two
    // arguments. The two output streams go to separate files, which each run overwrites, so a test
    // can tell an answer from an error message.
    const auto run = [&](const std::string& args, std::string& out, std::string& err) {
        const std::string command = std::string("'") + MELODRAXIUM_PROGRAM_BINARY + "' " + args + " >'" +
                                    folder.file("out") + "' 2>'" + folder.file("err") + "' </dev/null";
        // std::system returns a wait status, not the exit code, so the code has to be unpacked. A
        // program ended by a signal gives -1, which no normal exit can give, since those codes lie
        // in 0..255.
        const int status = std::system(command.c_str());
        out = readAll(folder.file("out"));
        err = readAll(folder.file("err"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out, err;
    EXPECT_EQ(run("--help", out, err), 0);
    EXPECT_EQ(out, programHelpText());
    EXPECT_NE(out.find("Aufruf: melodraxium [--scale 1|2|3|4] [DATEI.wav]"), std::string::npos);
    EXPECT_NE(out.find("F11"), std::string::npos);
    EXPECT_EQ(err, "");

    EXPECT_EQ(run("--version", out, err), 0);
    EXPECT_EQ(out, "MELODRAXIUM  V1.4 - 96\n");

    // A refused command line leaves standard output empty; the reason, led by the program's name,
    // and the usage text go to the error stream.
    EXPECT_EQ(run("--lauter", out, err), kExitWrongUsage);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "melodraxium: Unbekannte Option \"--lauter\".\n" + programUsageText());

    EXPECT_EQ(run("--klang laut", out, err), kExitWrongUsage);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "melodraxium: Nach --klang \"band\" oder \"stimme\" angeben, nicht \"laut\".\n" + programUsageText());

    // A wrong scale is refused before any window opens.
    EXPECT_EQ(run("--scale 5 take.wav", out, err), kExitWrongUsage);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "melodraxium: Ungültiger Wert für --scale: \"5\" (erlaubt: 1, 2, 3 oder 4).\n" +
                       programUsageText());

    // Only the usage text is looked for here; the wording of the sentence about two files is left
    // open.
    EXPECT_EQ(run("a.wav b.wav", out, err), kExitWrongUsage);
    EXPECT_NE(err.find(programUsageText()), std::string::npos);
}

TEST(CommandLine, AFileBecomesAFullPath) {
    EXPECT_EQ(commandLineFilePath("/music/./take.wav"), "/music/take.wav");
    EXPECT_EQ(commandLineFilePath(""), "");
    // The result depends on the folder the test runs in, so only its two ends are checked: the
    // leading slash and the last 9 characters, the length of "/take.wav".
    const std::string relative = commandLineFilePath("take.wav");
    EXPECT_EQ(relative.front(), '/');
    EXPECT_EQ(relative.substr(relative.size() - 9), "/take.wav");
}

}  // namespace
}  // namespace melo
