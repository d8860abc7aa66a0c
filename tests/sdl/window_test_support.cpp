/*
 * Runs command-line tools and the program itself as child processes, keeps the one SDL window of
 * the test process, and builds or reads the files the tests need. runTool carries xdotool,
 * geometry, findWindow and screenshot, which use its exit code, its captured output or both. The
 * window is made by the first sharedWindow call and lives until closeSharedWindow. A ProgramRun
 * owns its child, whose end is noticed in running, which waitForEnd and the destructor go through.
 * xdotool fails the test by itself, while runTool, screenshot and findWindow report failure in
 * what they return.
 */
#include "tests/sdl/window_test_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace melo::test {

// Output is read to its end before the child is waited for, since a child that fills the pipe
// would otherwise block and never exit. The exit code stays -1 when the pipe or the start fails,
// or when a signal ends the child.
ToolResult runTool(const std::vector<std::string>& argv) {
    ToolResult result;
    int ends[2];
    if (pipe(ends) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char*> args;
    // The pointers lead into the caller's strings, which outlive the spawn call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds a write end, the read loop below would never see the end of the
    // output.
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

void xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    // ASSERT_EQ only leaves this function, so the calling test runs on after a failure.
    // arguments[1] names the xdotool command in the message.
    ASSERT_EQ(runTool(arguments).exitCode, 0) << arguments[1];
}

// "X=10\nY=20" gives X 10 and Y 20, with or without a final newline. Lines without '=' are
// skipped, a repeated name keeps its last value, and text that is no number becomes 0.
std::map<std::string, int> shellValues(const std::string& output) {
    std::map<std::string, int> values;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        start = end + 1;
    }
    return values;
}

std::map<std::string, int> geometry(const std::string& windowId) {
    return shellValues(runTool({"xdotool", "getwindowgeometry", "--shell", windowId}).output);
}

namespace {

// A static inside the function is built on the first call, and the reference lets sharedWindow
// fill it and closeSharedWindow empty it.
std::unique_ptr<SdlPlatform>& window() {
    static std::unique_ptr<SdlPlatform> platform;
    return platform;
}

}  // namespace

SdlPlatform* sharedWindow() {
    // Set before the attempt and never cleared: without a display the answer stays null, and after
    // closeSharedWindow no second window is made.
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
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform.sleepMs(5);
    }
    return true;
}

TempFolder::TempFolder() {
    // mkdtemp writes the final name over the six X's, hence the writable string. On failure path_
    // stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "melodraxium-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal is not thrown out of the destructor.
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the file is written out when
    // this returns.
    std::ofstream(file(name), std::ios::binary) << bytes;
}

Screenshot screenshot(const std::string& windowId, const TempFolder& folder) {
    const std::string file = folder.file("screen.png");
    Screenshot shot;
    if (runTool({"import", "-window", windowId, "png:" + file}).exitCode != 0) return shot;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return shot;
    // The format must be set before PNG_IMAGE_SIZE is used: RGB takes 3 bytes a pixel, so 100 x 50
    // pixels need 15000. The row stride of 0 below means rows without gaps, as Screenshot::at
    // expects.
    image.format = PNG_FORMAT_RGB;
    shot.rgb.resize(PNG_IMAGE_SIZE(image));
    // The buffer already has its full size here, so a fresh empty Screenshot is returned instead
    // of shot.
    if (!png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr)) return {};
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    return shot;
}

std::vector<std::string> DialogStub::recordedArguments() const {
    std::ifstream in(arguments);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

DialogStub writeDialogStub(const TempFolder& folder, const std::string& answer, int exitCode) {
    DialogStub stub{folder.file("stub-dialog"), folder.file("stub-dialog-arguments")};
    // The answer and the path stand in single quotes in the script, so neither may contain one.
    // The stream is closed before chmod makes the script executable.
    std::ofstream(stub.script) << "#!/bin/sh\n"
                               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << stub.arguments
                               << "'\nprintf '%s' '" << answer << "'\nexit " << exitCode << "\n";
    chmod(stub.script.c_str(), 0700);
    return stub;
}

ProgramRun::ProgramRun(const std::map<std::string, std::string>& variables,
                       const std::vector<std::string>& arguments) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        const std::string name = eq ? std::string(*entry, static_cast<std::size_t>(eq - *entry)) : "";
        // Inherited entries that are about to be replaced are left out, so that no name occurs
        // twice in the child's environment.
        if (!variables.contains(name)) environment.emplace_back(*entry);
    }
    for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only once the vector is complete, because a later push_back could move
    // the strings.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = MELODRAXIUM_PROGRAM;
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv{program};
    for (std::string& a : argumentCopies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Unlike posix_spawnp in runTool, this does not search PATH. If the start fails, pid_ keeps -1
    // and started() is false.
    if (posix_spawn(&child, program, nullptr, nullptr, argv.data(), envp.data()) == 0) pid_ = child;
}

ProgramRun::~ProgramRun() {
    // running() has already collected a child that ended. One still alive is killed and then
    // waited for, so that no zombie remains.
    if (running()) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string ProgramRun::findWindow(int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (started()) {
        const ToolResult found = runTool({"xdotool", "search", "--pid", std::to_string(pid_)});
        // The search may list several ids, one a line; the first is taken.
        if (found.exitCode == 0 && !found.output.empty()) return found.output.substr(0, found.output.find('\n'));
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

bool ProgramRun::running() {
    if (!started() || status_) return false;
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. Its pid comes back only once, so the
    // status is stored and later calls stop at the check above.
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    return false;
}

std::optional<int> ProgramRun::waitForEnd(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // running() fills status_, so this is empty after a timeout and also when the program never
    // started.
    return status_;
}

std::string wavFile(int formatTag, int channels, int sampleRate, int bitsPerSample,
                    const std::string& data, std::uint32_t declaredDataBytes) {
    // Lowest byte first: le(44100, 4) gives the bytes 44 AC 00 00.
    const auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // Bits are rounded up to whole bytes: 2 channels of 12 bits make 2 * 2 = 4 bytes a frame.
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * ((bitsPerSample + 7) / 8));
    const std::uint32_t declared =
        declaredDataBytes == 0xFFFFFFFF ? static_cast<std::uint32_t>(data.size()) : declaredDataBytes;
    std::string fmt = le(static_cast<std::uint32_t>(formatTag), 2) +
                      le(static_cast<std::uint32_t>(channels), 2) +
                      le(static_cast<std::uint32_t>(sampleRate), 4) +
                      le(static_cast<std::uint32_t>(sampleRate) * blockAlign, 4) + le(blockAlign, 2) +
                      le(static_cast<std::uint32_t>(bitsPerSample), 2);
    // Only the data chunk carries the declared size. The RIFF size counts the bytes really there,
    // 36 plus the data.
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(declared, 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// User plus system CPU time of a process so far, in seconds; negative when unreadable.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = stat.rfind(')');  // the name in brackets may hold blanks
    if (nameEnd == std::string::npos) return -1;
    std::istringstream rest(stat.substr(nameEnd + 1));
    std::vector<std::string> fields;  // from field 3 (state) on
    for (std::string field; rest >> field;) fields.push_back(field);
    if (fields.size() < 13) return -1;
    // fields[0] is field 3, so these are fields 14 and 15, user and system time in clock ticks. At
    // 100 ticks a second, 150 ticks are 1.5 s.
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A value of /proc/PID/status ("VmRSS", "VmHWM" in kB, "Threads"); negative when unreadable.
long statusValue(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    // The colon keeps a key from matching a longer name, and stol skips the blanks and stops
    // before "kB".
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
    return -1;
}

std::string heldTone(int samples) {
    std::string data;
    data.reserve(2 * static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * 220.0 * i / 44100.0)));
        // Low byte first, two bytes a sample: 44100 samples give 88200 bytes, one second.
        data += static_cast<char>(v & 0xFF);
        data += static_cast<char>((v >> 8) & 0xFF);
    }
    return data;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace melo::test
