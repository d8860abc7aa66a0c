#include "audio/undo_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <vector>

#include "analysis/filtering_pass.h"
#include "audio/edit_journal.h"
#include "display/cursor_shape.h"
#include "display/messages.h"
#include "display/redraw_screen.h"
#include "platform/cp437.h"
#include "platform/wait.h"
#include "state/app_state.h"
#include "state/checked_file.h"
#include "state/temp_files.h"

namespace melo {

using namespace literals;

namespace {

constexpr int kReportWaitMs = 12000;

void writeSamples(CheckedFile& file, const std::int16_t* samples, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        file.write(samples, count * 2);
    } else {
        std::vector<std::uint8_t> bytes(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        file.write(bytes.data(), bytes.size());
    }
}

std::int16_t sampleAt(const std::uint8_t* bytes, std::size_t i) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

bool identityOf(int fd, SlotIdentity& identity) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                static_cast<std::int64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

// Reads exactly `size` bytes from the start of the slot file; false when it is missing, not
// a regular file of this user, not the file the commit wrote (`written`), or shorter.
bool readSlot(const std::string& path, const SlotIdentity& written, std::vector<std::uint8_t>& bytes,
              std::size_t size) {
    const int fd = openTempFileForReading(path);
    if (fd < 0) return false;
    SlotIdentity found;
    if (!identityOf(fd, found) || found != written) {
        ::close(fd);
        return false;
    }
    bytes.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == size;
}

void report(AppState& app, const std::string& line1, const std::string& line2, const std::string& line3) {
    app.messages.line1 = line1;
    app.messages.line2 = line2;
    app.messages.line3 = line3;
    showMessageBox(app);
    setCursorShape(app, CursorShape::Normal);  // the box waits for the user, not for the program
    waitMs(app.platform, kReportWaitMs);
    // The key that ended the wait must not act as well; a close of the window still does.
    drainKeyboardActingOnClose(app);
}

std::string slotWriteReason(int err) {
    switch (classifyWriteError(err)) {
        case WriteFailure::DiscFull: return "Im temporären Ordner ist kein Platz mehr frei."_cp437;
        case WriteFailure::NotAllowed: return "In den temporären Ordner darf nicht geschrieben werden."_cp437;
        case WriteFailure::NoFolder: return "Der temporäre Ordner fehlt."_cp437;
        case WriteFailure::FolderInTheWay:
        case WriteFailure::Other: break;
    }
    return "Fehler beim Schreiben in den temporären Ordner."_cp437;
}

std::string fileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The draft's stretch lies inside the window buffers and the track.
bool draftFits(const AppState& app) {
    const long a = app.editDraft.startIndex, b = app.editDraft.endIndex, s = app.view.startSample;
    const WindowBuffers& w = app.windows;
    return a <= b && w.sourceWindow.contains(a) && w.sourceWindow.contains(b) && w.filteredWindow.contains(a) &&
           w.filteredWindow.contains(b) && w.draftWindow.contains(a) && w.draftWindow.contains(b) && s + a >= 1 &&
           s + b <= app.workTrack.sampleCount;
}

}  // namespace

std::string undoFilePath(const AppState& app, int slot) {
    return tempFilePath(app, "MELODRAXIUM-UNDO--V13--" + std::to_string(slot), ".BUF");
}

std::int16_t nextUndoSlot(std::int16_t slot, std::int16_t maxEntries) {
    return slot + 1 > maxEntries ? std::int16_t{1} : static_cast<std::int16_t>(slot + 1);
}

bool undoStepAvailable(const UndoStore& undo) {
    return undo.count != 0 && undo.currentSlot != nextUndoSlot(undo.lastWrittenSlot, undo.maxEntries);
}

void commitDraft(AppState& app) {
    if (!draftFits(app)) return;
    UndoStore& undo = app.undo;
    const std::int32_t a = app.editDraft.startIndex, b = app.editDraft.endIndex, s = app.view.startSample;
    const auto n = static_cast<std::size_t>(b - a + 1);
    setCursorShape(app, CursorShape::Wait);

    const std::int16_t slot = nextUndoSlot(undo.currentSlot, undo.maxEntries);
    keepTempFolderClaimed(app);
    const std::string path = undoFilePath(app, slot);
    const int fd = openTempFileForWriting(path);
    CheckedFile file(fd, fd < 0 ? errno : 0);
    writeSamples(file, app.windows.sourceWindow.at(a), n);
    writeSamples(file, app.windows.filteredWindow.at(a), n);
    // The file is new; cutting it here still keeps any longer leftover from being read.
    file.truncateHere();
    SlotIdentity identity;
    const bool identified = file.ok() && identityOf(fd, identity);
    const int identityErr = identified ? 0 : errno;
    // A slot only has to outlive the run, not a crash of the machine: no flush to disc, which
    // would cost more than the rest of the commit.
    if (!file.finish(false) || !identified) {
        // An edit that could not be undone must not be kept silently: the draft stays.
        const int err = file.error() != 0 ? file.error() : identityErr;
        if (fd >= 0) ::unlink(path.c_str());
        report(app, "SPEICHERN nicht möglich: die UNDO-Datei kann nicht geschrieben werden."_cp437,
               slotWriteReason(err), "Die Bearbeitung bleibt erhalten und kann erneut gespeichert werden."_cp437);
        redrawScreen(app);
        setCursorShape(app, CursorShape::Normal);
        return;
    }

    undo.currentSlot = slot;
    if (undo.count < undo.maxEntries - 1) ++undo.count;
    undo.historyCount = std::min<std::int16_t>(static_cast<std::int16_t>(undo.historyCount + 1), kMaxHistoryEntries);
    undo.historyStart[static_cast<std::size_t>(undo.historyCount)] = a + s;
    undo.historyEnd[static_cast<std::size_t>(undo.historyCount)] = b + s;
    undo.slotLength[static_cast<std::size_t>(slot)] = b - a + 1;
    undo.slotStart[static_cast<std::size_t>(slot)] = a + s;
    undo.slotIdentity[static_cast<std::size_t>(slot)] = identity;
    undo.lastWrittenSlot = slot;

    std::copy_n(app.windows.draftWindow.at(a), n, app.workTrack.samples.begin() + (s + a));
    refilterVisibleWindow(app);
    app.editDraft.exists = 0;
    app.editDraft.lineEnd = 0;
    app.unsavedChanges = 1;
    redrawScreen(app);
    setCursorShape(app, CursorShape::Normal);
    recordKeptEdit(app, a + s, static_cast<std::int32_t>(n));
}

void undoLast(AppState& app) {
    UndoStore& undo = app.undo;
    if (undoStepAvailable(undo)) {
        setCursorShape(app, CursorShape::Wait);
        const auto slot = static_cast<std::size_t>(undo.currentSlot);
        const std::int32_t n = undo.slotLength[slot];
        const std::int32_t p = undo.slotStart[slot];
        const std::string path = undoFilePath(app, undo.currentSlot);
        std::vector<std::uint8_t> bytes;
        const bool fits = n >= 1 && p >= 1 && p + n - 1 <= app.workTrack.sampleCount &&
                          app.filteredTrack.samples.contains(p) && app.filteredTrack.samples.contains(p + n - 1);
        // Only the first 4 n bytes belong to this slot.
        const bool restored = fits && readSlot(path, undo.slotIdentity[slot], bytes, static_cast<std::size_t>(n) * 4);
        if (restored) {
            for (std::int32_t i = 0; i < n; ++i) {
                app.workTrack.samples[static_cast<std::size_t>(p + i)] =
                    sampleAt(bytes.data(), static_cast<std::size_t>(i));
                app.filteredTrack.samples[p + i] = sampleAt(bytes.data(), static_cast<std::size_t>(n + i));
            }
            ::unlink(path.c_str());
            // The samples beside the stretch were filtered from the undone edit, and the kernel
            // may have changed since the commit: filter the surroundings again from what is in
            // the track now.
            const long halfLength = app.detectionKernel.halfLength;
            refilterTrackStretch(app, p - halfLength, static_cast<long>(p) + n - 1 + halfLength);
            app.unsavedChanges = 1;
        } else {
            // The file under the slot's name is left as it is: it may be another copy's.
            report(app, "UNDO nicht möglich: die UNDO-Datei fehlt oder ist unvollständig."_cp437, fileName(path),
                   "Die Spur bleibt unverändert."_cp437);
        }
        // The step is used up either way: after a slot that could not be read, the next UNDO
        // goes on with the older edits instead of meeting the same slot again.
        if (undo.count != 0) undo.historyCount = static_cast<std::int16_t>(std::max(undo.historyCount - 1, 0));
        --undo.count;
        undo.currentSlot = undo.currentSlot - 1 < 1 ? undo.maxEntries : static_cast<std::int16_t>(undo.currentSlot - 1);
        redrawScreen(app);
        setCursorShape(app, CursorShape::Normal);
        recordUndo(app, p, n, restored);
    }
    app.platform.sleepMs(10);
}

}  // namespace melo
