/*
 * Closes owned descriptors, fills the search tables when the state is built, and drops a waiting
 * draft by resetting its marks.
 */
#include "state/app_state.h"

#include <unistd.h>

namespace melo {

void FileHandle::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

AppState::AppState(Platform& p) : platform(p), canvas(p.canvas()) {
    // The last entries, at i = 100, are 870, 1600 and 2530, well within 16 bits.
    for (int i = 0; i <= 100; ++i) {
        searchTables.a[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 8 + 70);
        searchTables.b[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 15 + 100);
        searchTables.c[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 24 + 130);
    }
}

void discardDraft(AppState& app) {
    app.editDraft.exists = 0;
    app.editDraft.lineEnd = 0;
}

}  // namespace melo
