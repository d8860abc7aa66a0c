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

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
    // A hidden name in the same folder, so that the rename stays on one file system. Only the
    // start of a long name is used: the target's own name may already be as long as a folder
    // entry can be.
    constexpr std::size_t kNameStart = 200;
    std::string pattern = folderPart(target) + "/." + namePart(target).substr(0, kNameStart) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    const int err = errno;
    if (fd >= 0) {
        partPath_.assign(name.data());
        // mkostemp creates 0600; the result should have the mode of any new file.
        ::fchmod(fd, static_cast<mode_t>(0666 & ~currentUmask()));
    }
    file_ = std::make_unique<CheckedFile>(fd, err);
    file_->writeBehind();
}

ReplacementFile::~ReplacementFile() {
    if (!committed_ && !partPath_.empty()) ::unlink(partPath_.c_str());
}

bool ReplacementFile::commit() {
    if (!file_->finish()) return false;
    if (::rename(partPath_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        file_ = std::make_unique<CheckedFile>(-1, err);
        return false;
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
