// Helpers of the window tests: running tools with an argument vector, the one real window
// shared by the tests, and waiting for input to arrive while the window keeps being serviced.
#pragma once

#include <functional>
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

// A RIFF/WAVE file image: header, "fmt " and "data" chunks around `data`.
std::string wavFile(int formatTag, int channels, int sampleRate, int bitsPerSample,
                    const std::string& data, std::uint32_t declaredDataBytes = 0xFFFFFFFF);

}  // namespace melo::test
