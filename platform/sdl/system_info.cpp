/*
 * Answers from the live system at each call, with nothing cached: memory from /proc/meminfo or
 * sysconf, the program's folder from the /proc/self/exe link, the settings folder from values the
 * caller passes in. Byte counts go through one 32-bit clamp, folders through one helper that ends
 * them in a slash.
 */
#include "platform/sdl/system_info.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace melo::sdl {
namespace {

constexpr std::uint64_t kLimit = 4294967295u;

std::uint32_t limited(std::uint64_t bytes) {
    return static_cast<std::uint32_t>(std::min(bytes, kLimit));
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::optional<std::uint32_t> memAvailableBytes(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    for (std::size_t start = 0; start < meminfo.size();) {
        std::size_t end = meminfo.find('\n', start);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(start, end - start);
        // Without a final newline this lands one past the size, which ends the loop.
        start = end + 1;
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::uint64_t kib = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kib);
        // No digits, or a number beyond 64 bits, counts as no answer and sends
        // availableMemoryBytes to its fallback.
        if (error != std::errc{}) return std::nullopt;
        // The figure is in kB (KiB); anything this large is past the limit anyway.
        if (kib > kLimit) return limited(kLimit);
        // The product fits 64 bits here: 2048 gives 2097152, while 8000000 gives 8192000000 and is
        // cut to 4294967295.
        return limited(kib * 1024);
    }
    return std::nullopt;
}

std::uint32_t availableMemoryBytes() {
    std::ifstream in("/proc/meminfo");
    std::stringstream text;
    text << in.rdbuf();
    if (const auto bytes = memAvailableBytes(text.str())) return *bytes;
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which the unsigned casts would turn into a huge figure.
    if (pages <= 0 || pageSize <= 0) return 0;
    return limited(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

std::string programFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return withSlash(std::filesystem::current_path(error).string());
    return withSlash(exe.parent_path().string());
}

std::string configFolderFor(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && xdgConfigHome[0] == '/') return withSlash(xdgConfigHome) + "melodraxium/";
    std::string homeFolder = home ? home : "";
    if (homeFolder.empty()) {
        // getpwuid's result lives in storage that a later call may overwrite, so the folder is
        // copied at once.
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) homeFolder = entry->pw_dir;
    }
    return withSlash(homeFolder) + ".config/melodraxium/";
}

}  // namespace melo::sdl
