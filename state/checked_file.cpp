#include "state/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace melo {

WriteFailure classifyWriteError(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return WriteFailure::DiscFull;
        case EACCES:
        case EPERM:
        case EROFS: return WriteFailure::NotAllowed;
        case ENOENT:
        case ENOTDIR: return WriteFailure::NoFolder;
        case EISDIR: return WriteFailure::FolderInTheWay;  // a folder has the file's name
        default: return WriteFailure::Other;
    }
}

CheckedFile::CheckedFile(int fd, int openErrno) : fd_(fd) {
    if (fd_ < 0) error_ = openErrno != 0 ? openErrno : EBADF;
}

CheckedFile::~CheckedFile() {
    if (fd_ >= 0) ::close(fd_);
}

void CheckedFile::fail(int err) {
    if (error_ == 0) error_ = err != 0 ? err : EIO;
}

void CheckedFile::write(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (!writeBehind_) {
        appendSome(p, size);
        return;
    }
    constexpr std::size_t kWriteBehindBlock = 1u << 20;
    // Blocks end at multiples of the block size in the file, so that no page that is being
    // written out is written to again (which would have to wait for the disc).
    for (std::size_t done = 0; done < size && ok();) {
        const auto intoBlock = static_cast<std::size_t>(position_ % static_cast<std::int64_t>(kWriteBehindBlock));
        const std::size_t part = std::min(kWriteBehindBlock - intoBlock, size - done);
        appendSome(p + done, part);
        done += part;
        // Only starts the writing out of a completed block; errors show in the flush at the end.
        if (ok() && position_ % static_cast<std::int64_t>(kWriteBehindBlock) == 0)
            ::sync_file_range(fd_, static_cast<off_t>(position_) - static_cast<off_t>(kWriteBehindBlock),
                              static_cast<off_t>(kWriteBehindBlock), SYNC_FILE_RANGE_WRITE);
    }
}

void CheckedFile::appendSome(const std::uint8_t* p, std::size_t size) {
    writeAt(position_, p, size);
    if (ok()) position_ += static_cast<std::int64_t>(size);
}

void CheckedFile::writeAt(std::int64_t offset, const void* bytes, std::size_t size) {
    if (!ok()) return;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing without an error means the disc is full.
            fail(n < 0 ? errno : ENOSPC);
            return;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

std::int64_t CheckedFile::length() {
    if (!ok()) return -1;
    struct stat st{};
    if (::fstat(fd_, &st) != 0) {
        fail(errno);
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

void CheckedFile::truncateHere() {
    if (ok() && ::ftruncate(fd_, static_cast<off_t>(position_)) != 0) fail(errno);
}

bool CheckedFile::flush() {
    if (fd_ < 0) return false;
    if (ok() && ::fsync(fd_) != 0) fail(errno);
    return ok();
}

bool CheckedFile::finish(bool flush) {
    if (fd_ < 0) return false;
    // Some file systems claim space only when the data go to disc: fsync reports what write
    // could not.
    if (flush && ok() && ::fsync(fd_) != 0) fail(errno);
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    return ok();
}

namespace {

std::string folderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string namePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask() {
    // The program runs on one thread that creates files, so the short change is not seen.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The permission bits of the file under the target's name, so that replacing it keeps who may
// read and write it; a new file's mode where there is none.
mode_t modeFor(const std::string& target) {
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    return static_cast<mode_t>(0666 & ~currentUmask());
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in `folder` that can be linked into it later through /proc/self/fd;
// -1 where the file system or the system does not allow that.
int openUnnamed(const std::string& folder, mode_t mode) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat held{}, seen{};
    if (::fstat(fd, &held) != 0 || ::stat(descriptorPath(fd).c_str(), &seen) != 0 || held.st_dev != seen.st_dev ||
        held.st_ino != seen.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A hidden name in the target's folder. Only the start of a long name is used: the target's
// own name may already be as long as a folder entry can be.
std::string hiddenNameStart(const std::string& target) {
    constexpr std::size_t kNameStart = 200;
    return folderPart(target) + "/." + namePart(target).substr(0, kNameStart) + "-";
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
    const mode_t mode = modeFor(target);
    int fd = openUnnamed(folderPart(target), mode);
    int err = 0;
    if (fd >= 0) {
        unnamed_ = true;
    } else {
        // A hidden name in the same folder, so that the rename stays on one file system.
        const std::string pattern = hiddenNameStart(target) + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        err = errno;
        if (fd >= 0) partPath_.assign(name.data());
    }
    // The exact bits: mkostemp creates 0600, and the umask would take bits off the old file's.
    if (fd >= 0) ::fchmod(fd, mode);
    file_ = std::make_unique<CheckedFile>(fd, err);
    file_->writeBehind();
}

ReplacementFile::~ReplacementFile() {
    if (!committed_ && !partPath_.empty()) ::unlink(partPath_.c_str());
}

// Links the complete unnamed file under the target's name. Where nothing stands there, the
// link is made there at once; otherwise under a hidden name first and renamed over the old
// entry, which replaces it in one step. False with errno set when it could not be named.
bool ReplacementFile::nameUnnamedFile() {
    const std::string from = descriptorPath(file_->descriptor());
    const auto link = [&](const std::string& to) {
        return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    struct stat st{};
    if (::lstat(target_.c_str(), &st) != 0 && errno == ENOENT) {
        if (link(target_)) return true;
        if (errno != EEXIST) return false;
    }
    const std::string start = hiddenNameStart(target_) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = start + std::to_string(attempt);
        if (!link(hidden)) {
            if (errno == EEXIST) continue;
            return false;
        }
        partPath_ = hidden;  // removed again by the caller should the rename fail
        if (::rename(hidden.c_str(), target_.c_str()) != 0) return false;
        partPath_.clear();
        return true;
    }
    errno = EEXIST;
    return false;
}

bool ReplacementFile::commit() {
    if (unnamed_) {
        if (!file_->flush()) {
            file_->finish(false);
            return false;
        }
        if (!nameUnnamedFile()) {
            const int err = errno;
            if (!partPath_.empty()) ::unlink(partPath_.c_str());
            partPath_.clear();
            file_ = std::make_unique<CheckedFile>(-1, err);
            return false;
        }
        // Every byte is on disc already: the close has nothing left to report.
        file_->finish(false);
    } else {
        if (!file_->finish()) return false;
        if (::rename(partPath_.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            file_ = std::make_unique<CheckedFile>(-1, err);
            return false;
        }
    }
    committed_ = true;
    // The new name itself must reach the disc too.
    const int dir = ::open(folderPart(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace melo
