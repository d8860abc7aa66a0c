#include "state/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "state/app_state.h"

namespace melo {
namespace {

std::string privateName() { return "melodraxium-" + std::to_string(::geteuid()); }

// A real folder (not a link) of this user that nobody else may enter, read or write.
bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// A folder named as the program names its private folders: melodraxium-UID, or that with the
// suffix mkdtemp gave it.
bool hasPrivateFolderName(const std::string& folder) {
    const std::string name = folder.substr(folder.rfind('/') + 1);
    return name == privateName() || name.rfind(privateName() + "-", 0) == 0;
}

// Makes the private folder `folder` again when it was removed while the program ran (a cleaner
// of old files in /tmp), with the checks it was first made with. Only the private folder's own
// level is made, never a missing TEMP above it. True when a private folder stands there now.
bool remakePrivateFolder(const std::string& folder) {
    if (folder.empty() || !hasPrivateFolderName(folder)) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateFolder(folder);
}

// Whether the folder this copy claimed is still the one under its name.
bool claimStands(const AppState& app) {
    struct stat held {}, named {};
    return app.tempFolderHandle.get() >= 0 && ::fstat(app.tempFolderHandle.get(), &held) == 0 && held.st_nlink > 0 &&
           ::lstat(app.tempFolder.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string resolveTempFolder(AppState& app) {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const auto value = app.platform.environment(name);
        if (value && !value->empty()) {
            std::string folder = *value;
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            return folder;
        }
    }
    return "/tmp";
}

PrivateTempFolder makePrivateTempFolder(const std::string& base) {
    std::string folder = base;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const std::string prefix = folder + "/" + privateName();
    if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) {
        if (isPrivateFolder(prefix)) return {prefix, false};
    }
    // Taken by something that is not ours, or open to others: a folder of its own for this run.
    std::string pattern = prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) return {};
    return {std::string(name.data()), true};
}

void prepareTempFolder(AppState& app) {
    std::string base = resolveTempFolder(app);
    const PrivateTempFolder folder = makePrivateTempFolder(base);
    if (base == "/") base.clear();
    app.tempFolder = folder.path.empty() ? base + "/" + privateName() : folder.path;
    app.tempFolderMadeForThisRun = folder.madeForThisRun;
    claimTempFolder(app);
}

void claimTempFolder(AppState& app) {
    app.tempNameSuffix.clear();
    app.tempLock.reset();
    app.tempFolderHandle.reset(::open(app.tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::string lockPath = app.tempFolder + "/MELODRAXIUM.lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;  // no lock possible: keep the plain names
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        app.tempNameSuffix = "-" + std::to_string(::getpid());
        return;
    }
    app.tempLock.reset(fd);
}

bool keepTempFolderClaimed(AppState& app) {
    if (app.tempFolder.empty() || claimStands(app) || !remakePrivateFolder(app.tempFolder)) return false;
    const std::string before = app.tempNameSuffix;
    claimTempFolder(app);
    return app.tempNameSuffix != before;
}

std::string tempFilePath(const AppState& app, const std::string& stem, const std::string& extension) {
    return app.tempFolder + "/" + stem + app.tempNameSuffix + extension;
}

int openTempFileForWriting(const std::string& path) {
    // A fresh file every time: never one that someone else made, linked or holds open.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd >= 0 || errno != ENOENT) return fd;
    // The private folder itself was removed while the program ran: make it again rather than
    // refuse every edit from now on.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return -1;
    if (!remakePrivateFolder(path.substr(0, slash))) return -1;
    return ::open(path.c_str(), flags, 0600);
}

int openTempFileForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeTempFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const int fd = openTempFileForWriting(path);
    if (fd < 0) return false;
    const bool complete = writeAll(fd, bytes);
    // A full disk may only show when the data is flushed at close.
    const bool closed = ::close(fd) == 0;
    if (complete && closed) return true;
    ::unlink(path.c_str());
    return false;
}

void removeOwnTempFiles(AppState& app) {
    if (app.tempFolder.empty() || (app.tempNameSuffix.empty() && !app.tempFolderMadeForThisRun)) return;
    const int folder = ::open(app.tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    std::vector<std::string> doomed;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        const bool ours = !app.tempNameSuffix.empty() && name.rfind("MELODRAXIUM", 0) == 0 &&
                          stem.size() >= app.tempNameSuffix.size() &&
                          stem.compare(stem.size() - app.tempNameSuffix.size(), std::string::npos,
                                       app.tempNameSuffix) == 0;
        if (ours || app.tempFolderMadeForThisRun) doomed.push_back(name);
    }
    for (const std::string& name : doomed) ::unlinkat(::dirfd(listing), name.c_str(), 0);
    ::closedir(listing);
    if (app.tempFolderMadeForThisRun) {
        app.tempLock.reset();
        ::rmdir(app.tempFolder.c_str());
    }
}

}  // namespace melo
