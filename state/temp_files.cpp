#include "state/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "state/app_state.h"

namespace melo {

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

void claimTempFolder(AppState& app) {
    app.tempNameSuffix.clear();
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

std::string tempFilePath(const AppState& app, const std::string& stem, const std::string& extension) {
    return app.tempFolder + "/" + stem + app.tempNameSuffix + extension;
}

int openTempFileForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace melo
