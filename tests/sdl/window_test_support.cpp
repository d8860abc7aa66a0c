#include "tests/sdl/window_test_support.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace melo::test {

ToolResult runTool(const std::vector<std::string>& argv) {
    ToolResult result;
    int ends[2];
    if (pipe(ends) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    close(ends[0]);
    return result;
}

namespace {

std::unique_ptr<SdlPlatform>& window() {
    static std::unique_ptr<SdlPlatform> platform;
    return platform;
}

}  // namespace

SdlPlatform* sharedWindow() {
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            window() = std::make_unique<SdlPlatform>();
            window()->setWindowTitle("melodraxium window test");
            window()->sleepMs(50);
        }
    }
    return window().get();
}

void closeSharedWindow() { window().reset(); }

std::string sharedWindowId() {
    SdlPlatform* platform = sharedWindow();
    return platform ? std::to_string(platform->nativeWindowId()) : "";
}

bool waitUntil(Platform& platform, const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform.sleepMs(5);
    }
    return true;
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "melodraxium-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string wavFile(int formatTag, int channels, int sampleRate, int bitsPerSample,
                    const std::string& data, std::uint32_t declaredDataBytes) {
    const auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * ((bitsPerSample + 7) / 8));
    const std::uint32_t declared =
        declaredDataBytes == 0xFFFFFFFF ? static_cast<std::uint32_t>(data.size()) : declaredDataBytes;
    std::string fmt = le(static_cast<std::uint32_t>(formatTag), 2) +
                      le(static_cast<std::uint32_t>(channels), 2) +
                      le(static_cast<std::uint32_t>(sampleRate), 4) +
                      le(static_cast<std::uint32_t>(sampleRate) * blockAlign, 4) + le(blockAlign, 2) +
                      le(static_cast<std::uint32_t>(bitsPerSample), 2);
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(declared, 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

}  // namespace melo::test
