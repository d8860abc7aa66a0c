// Helpers of the window tests: running tools with an argument vector, the one real window
// shared by the tests, waiting for input to arrive while the window keeps being serviced,
// screenshots, and the real program started as a child process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace melo {
inline void PrintTo(const Rgb& c, std::ostream* out) {
    *out << "rgb(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}
}  // namespace melo

namespace melo::test {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output
};

// Runs a program (looked up on PATH) and waits for it. Its standard error passes through.
ToolResult runTool(const std::vector<std::string>& argv);

// Runs xdotool with these arguments; a failure fails the test.
void xdotool(std::vector<std::string> arguments);

// "NAME=value" lines (xdotool's --shell output) as numbers.
std::map<std::string, int> shellValues(const std::string& output);
// X, Y, WIDTH and HEIGHT of a window.
std::map<std::string, int> geometry(const std::string& windowId);

// The window every window test uses, created on first use; null without an X display.
SdlPlatform* sharedWindow();
void closeSharedWindow();
// Its X11 window id in decimal, as xdotool writes it.
std::string sharedWindowId();

// Sleeps in small steps (pumping events) until `done` holds; false after `timeoutMs`.
bool waitUntil(Platform& platform, const std::function<bool()>& done, int timeoutMs = 3000);

// A folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

// A window's pixels as the X server shows them (ImageMagick's import). Empty (width 0) when
// the screenshot could not be taken.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};
// `folder` takes the image file.
Screenshot screenshot(const std::string& windowId, const TempFolder& folder);

// A stand-in for zenity: a shell script that writes its arguments one a line to `arguments`,
// prints `answer` and exits with `exitCode`.
struct DialogStub {
    std::string script, arguments;
    std::vector<std::string> recordedArguments() const;  // empty before it has run
};
DialogStub writeDialogStub(const TempFolder& folder, const std::string& answer, int exitCode);

// The real program (MELODRAXIUM_PROGRAM) as a child process, with these variables set in its
// environment on top of this process's and these arguments. Killed at the end if it is still
// running.
class ProgramRun {
public:
    explicit ProgramRun(const std::map<std::string, std::string>& variables = {},
                        const std::vector<std::string>& arguments = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Its window's X11 id in decimal, found by its process id; "" if none shows in time.
    std::string findWindow(int timeoutMs = 30000) const;
    bool running();
    // The wait status once it has ended, or nothing when it is still running after `timeoutMs`.
    std::optional<int> waitForEnd(int timeoutMs);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A RIFF/WAVE file image: header, "fmt " and "data" chunks around `data`.
std::string wavFile(int formatTag, int channels, int sampleRate, int bitsPerSample,
                    const std::string& data, std::uint32_t declaredDataBytes = 0xFFFFFFFF);


// User plus system CPU time of a process so far, in seconds; negative when unreadable.
double cpuSeconds(pid_t pid);
// A value of /proc/PID/status ("VmRSS", "VmHWM" in kB, "Threads"); negative when unreadable.
long statusValue(pid_t pid, const std::string& key);

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The 16-bit little-endian samples of a 220 Hz tone at 44.1 kHz and level 8000.
std::string heldTone(int samples);

// The whole content of a file ("" when it cannot be read).
std::string fileText(const std::string& path);

}  // namespace melo::test
