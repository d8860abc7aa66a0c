// A small tmpfs mounted over a test folder for the failures of writing: a full disc (mounted
// and filled to the last byte) or a read-only folder. Mounting needs root; elsewhere the test
// skips with a message. The mount is taken away again at the end of the test.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace melo::wavtest {

class ScopedTmpfs {
public:
    enum class Kind { Full, ReadOnly };

    ScopedTmpfs(const std::string& folder, Kind kind) : folder_(folder) {
        std::filesystem::create_directories(folder);
        if (::geteuid() != 0) {
            reason_ = "mounting a tmpfs needs root";
            return;
        }
        const unsigned long flags = kind == Kind::ReadOnly ? MS_RDONLY : 0;
        if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, "size=64k,mode=0755") != 0) {
            reason_ = std::string("mount failed: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        if (kind == Kind::Full) fill();
    }
    ~ScopedTmpfs() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool mounted() const { return mounted_; }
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
    if (!(m).mounted()) GTEST_SKIP() << "no tmpfs for this test: " << (m).reason()
