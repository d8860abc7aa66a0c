// The desktop file dialogs: which one is used, and how it is called and read, with a stub in
// place of zenity that writes down its arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>

#include "platform/sdl/file_dialogs.h"
#include "tests/sdl/window_test_support.h"

namespace melo::sdl {
namespace {

// The cases fix the order of choice: the override variable wins even without a display, zenity
// goes before kdialog, and without either program the drawn dialog remains. A display variable
// that is set but empty counts as no display.
TEST(DialogChoice, OverrideFirstThenADesktopDialogWithADisplayElseTheDrawnOne) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::vector<std::string> installed;
        DialogKind kind;
        std::string program;
    };
    const Case cases[] = {
        {{{"MELODRAXIUM_DIALOG", "/t/stub"}}, {}, DialogKind::Zenity, "/t/stub"},
        {{{"MELODRAXIUM_DIALOG", "builtin"}, {"DISPLAY", ":0"}}, {"zenity"}, DialogKind::Drawn, ""},
        {{{"DISPLAY", ":0"}}, {"zenity", "kdialog"}, DialogKind::Zenity, "/usr/bin/zenity"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"kdialog"}, DialogKind::Kdialog, "/usr/bin/kdialog"},
        {{{"DISPLAY", ":0"}}, {}, DialogKind::Drawn, ""},
        {{{"DISPLAY", ""}}, {"zenity"}, DialogKind::Drawn, ""},
        {{}, {"zenity", "kdialog"}, DialogKind::Drawn, ""},
    };
    for (const Case& c : cases) {
        // Both lookups are passed in as functions, so the result depends on neither the real
        // environment nor the programs installed on the machine.
        const DialogCommand command = chooseDialogCommand(
            [&](const char* name) -> const char* {
                const auto it = c.variables.find(name);
                // Gives null for an unset variable, as getenv does; the returned pointer stays
                // valid because the case outlives the call.
                return it == c.variables.end() ? nullptr : it->second.c_str();
            },
            [&](const std::string& name) {
                for (const std::string& p : c.installed)
                    if (p == name) return "/usr/bin/" + name;
                // An empty string stands for a program that is not installed.
                return std::string();
            });
        EXPECT_EQ(command.kind, c.kind) << testing::PrintToString(c.variables);
        EXPECT_EQ(command.program, c.program) << testing::PrintToString(c.variables);
    }
}

// The stub dialog, chosen through the environment while it lives.
class StubDialog {
public:
    // The stub script is written in the initializer, so it exists before the variable names it.
    // setenv copies the value.
    StubDialog(const test::TempFolder& folder, const std::string& answer, int exitCode)
        : stub_(test::writeDialogStub(folder, answer, exitCode)) {
        setenv("MELODRAXIUM_DIALOG", stub_.script.c_str(), 1);
    }
    // Runs also when a failed assertion leaves the test early, so later tests do not meet this
    // stub.
    ~StubDialog() { unsetenv("MELODRAXIUM_DIALOG"); }
    std::vector<std::string> arguments() const { return stub_.recordedArguments(); }

private:
    test::DialogStub stub_;
};

// Gives each test its own folder but the same window, which the fixture only borrows and does not
// delete.
class DesktopDialog : public testing::Test {
protected:
    void SetUp() override {
        platform_ = test::sharedWindow();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // platform_ without a null check.
        if (!platform_) GTEST_FAIL() << "needs an X display: run it through tests/sdl/run_window_test.sh";
    }
    FileDialogRequest request(bool save) const {
        return {save, save ? "Datei speichern" : "Datei öffnen", "WAV-Audio", "*.WAV", folder_.path()};
    }
    test::TempFolder folder_;
    SdlPlatform* platform_ = nullptr;
};

// Only the white space around the answer is removed; the space inside the file name and the umlaut
// must survive. The filter spells out both cases of each letter, so that it also matches .wav, and
// the closing slash marks the start path as a folder.
TEST_F(DesktopDialog, OpenCallsZenityWithTitleFilterAndFolderAndReturnsThePathTrimmed) {
    StubDialog stub(folder_, "  /home/sänger/take 1.wav \n", 0);
    EXPECT_EQ(platform_->fileDialog(request(false)), "/home/sänger/take 1.wav");
    const std::vector<std::string> expected = {
        "--file-selection", "--title=Datei öffnen", "--file-filter=WAV-Audio | *.[wW][aA][vV]",
        "--filename=" + folder_.path() + "/"};
    EXPECT_EQ(stub.arguments(), expected);
}

TEST_F(DesktopDialog, SaveAsksZenityToConfirmOverwriting) {
    StubDialog stub(folder_, folder_.file("neu.wav") + "\n", 0);
    EXPECT_EQ(platform_->fileDialog(request(true)), folder_.file("neu.wav"));
    const std::vector<std::string> arguments = stub.arguments();
    // Saving adds two arguments after the four used for opening. The count is asserted first
    // because the lines below index up to 5.
    ASSERT_EQ(arguments.size(), 6u);
    EXPECT_EQ(arguments[1], "--title=Datei speichern");
    EXPECT_EQ(arguments[4], "--save");
    EXPECT_EQ(arguments[5], "--confirm-overwrite");
}

// The exit code decides: with 1 the printed path is ignored.
TEST_F(DesktopDialog, CancellingGivesAnEmptyPath) {
    StubDialog stub(folder_, "/ignored.wav\n", 1);
    EXPECT_EQ(platform_->fileDialog(request(false)), "");
}

TEST_F(DesktopDialog, AClickOnTheWindowWhileTheDialogIsOpenDoesNotActAfterIt) {
    // The dialog belongs to the user until it returns: a click on the program's window
    // meanwhile (to find the dialog again, say) must not act on the screen afterwards.
    const std::string id = test::sharedWindowId();
    const std::string script = folder_.file("clicking-dialog");
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run. It clicks on the window itself, then waits 0.3 seconds so that the click arrives
    // while the dialog is still open.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "xdotool mousemove --window " << id << " 475 352 click 1\n"
                          << "sleep 0.3\n"
                          << "printf '%s' '" << folder_.file("take.wav") << "'\n";
    // The owner needs execute permission, because the script is started as a program.
    chmod(script.c_str(), 0700);
    setenv("MELODRAXIUM_DIALOG", script.c_str(), 1);
    // The result is kept and checked only after the variable is removed again.
    const std::string chosen = platform_->fileDialog(request(false));
    unsetenv("MELODRAXIUM_DIALOG");
    EXPECT_EQ(chosen, folder_.file("take.wav"));
    // Gives late window events a chance to arrive before the pointer is read.
    platform_->sleepMs(20);
    const PointerState after = platform_->pointer();
    EXPECT_EQ(after.x, 475);  // the pointer is on the window, so a kept press would show
    EXPECT_EQ(after.buttons, 0);
}

}  // namespace
}  // namespace melo::sdl
