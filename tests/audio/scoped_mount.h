// A small tmpfs mounted over a test folder for the failures of writing: a full disc (mounted
// and filled to the last byte) or a read-only folder. Mounting needs root; elsewhere the test
// skips with a message. The mount is taken away again at the end of the test.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace melo::wavtest {

class ScopedTmpfs {
public:
    enum class Kind { Full, ReadOnly };

    // `files` (name, bytes) are put into the mount before it is filled or made read-only.
    using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
    ScopedTmpfs(const std::string& folder, Kind kind, const Files& files = {}) : folder_(folder) {
        std::filesystem::create_directories(folder);
        if (::geteuid() != 0) {
            reason_ = "mounting a tmpfs needs root";
            return;
        }
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
            reason_ = std::string("mount failed: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        for (const auto& [name, bytes] : files) {
            std::ofstream out(folder + "/" + name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        if (kind == Kind::Full) fill();
        if (kind == Kind::ReadOnly &&
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k,mode=0755") != 0)
            reason_ = std::string("read-only remount failed: ") + std::strerror(errno);
    }
    // Whether the mount is there as asked for.
    bool ready() const { return mounted_ && reason_.empty(); }
    ~ScopedTmpfs() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;


    const std::string& reason() const { return reason_; }

private:
    // Takes every free block, so that the next write of anyone finds the disc full.
    void fill() {
        const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }
    std::string folder_;
    std::string reason_;
    bool mounted_ = false;
};

}  // namespace melo::wavtest

// Skips the test (with the reason) when the mount could not be made.
#define SKIP_WITHOUT_MOUNT(m) \
    if (!(m).ready()) GTEST_SKIP() << "no tmpfs for this test: " << (m).reason()
