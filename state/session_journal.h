// The session journal: every kept edit (its first sample and its new samples) and every UNDO
// is appended to a file of the user's state folder and flushed to disc before the program goes
// on, so that kept work survives a crash, a kill or a flat battery. The next start with the
// same work file offers the edits back.
//
// Where: $XDG_STATE_HOME/melodraxium/ (else ~/.local/state/melodraxium/), folder 0700, files
// 0600, opened without following links. One journal per work file, named after a checksum of
// its path; a second copy running on the same file writes its own (the live journal of a
// running copy holds an advisory lock, so it is never offered nor taken by another copy).
//
// File format, all numbers little-endian:
//   header:  "MDXJOURN" | u32 version (1) | u32 sample rate | u32 sample count |
//            u64 work file size | i64 mtime seconds | u32 mtime nanoseconds |
//            u32 crc32 of the first MiB | u32 crc32 of the last MiB |
//            u32 path length | path bytes | u32 crc32 of everything before it
//   records: u8 kind | u32 payload length | payload | u32 crc32 of kind, length and payload
//     kind 1, a kept edit: u32 sequence | i64 time (s since 1970) | i32 view start |
//            i32 view length | i32 first sample | u32 n | n x i16 new samples
//     kind 2, an UNDO:     u32 sequence | i64 time | u32 sequence of the undone edit
// A record that is cut short or fails its checksum ends the journal: it and everything after
// it are dropped (a crash in the middle of a write leaves exactly that).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace melo {

struct AppState;

// The work file as it was loaded: a journal applies only to exactly this file.
struct WorkFileIdentity {
    std::string path;  // absolute
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::uint32_t mtimeNanoseconds = 0;
    std::uint32_t headCrc = 0;  // crc32 of the first MiB (the whole file when shorter)
    std::uint32_t tailCrc = 0;  // crc32 of the last MiB
    bool operator==(const WorkFileIdentity&) const = default;
};

struct JournalHeader {
    WorkFileIdentity workFile;
    std::uint32_t sampleRate = 0;
    std::uint32_t sampleCount = 0;
    bool operator==(const JournalHeader&) const = default;
};

// One kept edit: the view it was made in and the new samples from firstSample on.
struct JournalEdit {
    std::uint32_t sequence = 0;
    std::int64_t timeSeconds = 0;
    std::int32_t viewStart = 0;
    std::int32_t viewLength = 0;
    std::int32_t firstSample = 0;
    std::vector<std::int16_t> samples;
    bool operator==(const JournalEdit&) const = default;
};

inline constexpr std::uint8_t kJournalEditRecord = 1;
inline constexpr std::uint8_t kJournalUndoRecord = 2;

// crc32 (zlib) of a byte run.
std::uint32_t journalCrc(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encodeJournalHeader(const JournalHeader& header);
std::vector<std::uint8_t> encodeEditRecord(const JournalEdit& edit);
std::vector<std::uint8_t> encodeUndoRecord(std::uint32_t sequence, std::int64_t timeSeconds,
                                           std::uint32_t undoneSequence);

// What a journal file holds once its UNDOs are taken off: the edits still kept, in order.
struct JournalContents {
    bool headerValid = false;  // false: not a journal of this program (or its header is torn)
    JournalHeader header;
    std::vector<JournalEdit> edits;
    std::int64_t lastTimeSeconds = 0;  // of the newest valid record
    std::uint32_t nextSequence = 1;
    std::uint64_t validLength = 0;  // bytes up to the end of the last valid record
    bool tailDropped = false;       // bytes after the last valid record were dropped
};

// Reads a journal from a descriptor (from its start, with pread). An UNDO record that does not
// name the newest kept edit ends the journal like a torn record.
JournalContents readJournal(int fd);

// The journal folder: $XDG_STATE_HOME/melodraxium (an absolute XDG_STATE_HOME only), else
// $HOME/.local/state/melodraxium; "" when neither is known.
std::string journalFolderFor(const std::optional<std::string>& xdgStateHome, const std::optional<std::string>& home);

// "journal-" + 8 hex digits of the crc32 of the work file's path.
std::string journalStem(const std::string& workPath);

// Reads the identity of the file at `path` (followed if it is a link: it is the user's file).
std::optional<WorkFileIdentity> identifyWorkFile(const std::string& path);

// The dated name a journal that no longer fits its file is kept under.
std::string keptAsideName(const std::string& journalName, std::int64_t timeSeconds);

// "19.12.2026  17:45" in local time.
std::string journalTimeText(std::int64_t timeSeconds);

// --- The journal of this run ---------------------------------------------------------------

// The outcome of writing a record.
enum class JournalWrite {
    Written,     // on disc (or there is no journal folder at all: nothing to write)
    WentOff,     // this write failed, the first since the journal worked: report it once
    StillOff,    // failed again; the records wait in memory for the next try
};

struct JournalState {
    JournalState() = default;
    JournalState(const JournalState&) = delete;
    JournalState& operator=(const JournalState&) = delete;
    ~JournalState();

    std::string folder;  // "" when there is no folder to keep a journal in
    std::optional<JournalHeader> header;  // the work file of this run, once it is loaded
    std::string name;    // the live journal's file name in the folder, "" before it exists
    int fd = -1;         // the live journal, open and locked
    std::uint64_t length = 0;  // bytes of it known to be on disc
    bool folderSynced = false;  // the folder entry of the live journal is on disc
    std::uint32_t nextSequence = 1;
    // Sequences of the kept edits an UNDO of this run can still reach, oldest first; and the
    // stack of edits a reader of the journal ends up with (also what UNDOs restored when they
    // could not name their edit, and edits whose UNDO restored nothing).
    std::vector<std::uint32_t> keptSequences;
    std::vector<std::uint32_t> readerStack;
    std::vector<std::vector<std::uint8_t>> waiting;  // records not on disc yet (disc full)
    std::size_t waitingBytes = 0;
    bool off = false;      // the last write failed
    bool gaveUp = false;   // too much waited: no journal until the next SAVE
    int lastError = 0;     // errno of the last failure
    bool replaying = false;  // recovered edits are being applied: they are in the journal already
};

// After loading: where the journal goes and which file it belongs to. Takes the identity from
// the file on disc now, so call it right after the samples were read.
void beginSessionJournal(AppState& app);

// A kept edit: workTrack.samples[first .. first + count - 1] are its new samples, made in the
// current view.
JournalWrite journalKeptEdit(AppState& app, std::int32_t first, std::int32_t count);

// An UNDO step over workTrack.samples[first .. first + count - 1]; `restored` false when its
// slot could not be read (the step is used up, the track unchanged). It names the edit it takes
// back; where a reader could not tell that edit from the journal (it is from before the last
// SAVE, or above a step that restored nothing), what it restored is written as an edit.
JournalWrite journalUndo(AppState& app, std::int32_t first, std::int32_t count, bool restored = true);

// Edits recovered from a journal that could not be taken up whole: written afresh, so that this
// run's journal holds what is in the track.
JournalWrite journalRecoveredEdits(AppState& app, std::span<const JournalEdit> edits);

// SAVE wrote `savedPath`: the journal goes. The track is now what that file holds, so a later
// journal starts afresh from it and belongs to it (to the work file itself when it was saved
// over).
void journalAfterSave(AppState& app, const std::string& savedPath);

// The program ends: with nothing unsaved the journal goes, otherwise it stays for the next
// start.
void closeJournalAtEnd(AppState& app);

// --- Finding and taking up a journal at start-up ---------------------------------------------

struct FoundJournal {
    FoundJournal() = default;
    FoundJournal(FoundJournal&& other) noexcept;
    FoundJournal& operator=(FoundJournal&& other) noexcept;
    FoundJournal(const FoundJournal&) = delete;
    FoundJournal& operator=(const FoundJournal&) = delete;
    ~FoundJournal();

    std::string name;  // file name in the journal folder
    int fd = -1;       // open and locked while it is decided on
    JournalContents contents;
    bool fitsWorkFile = false;  // same path, size, time and checksums as the loaded file
};

// The newest journal for the loaded file's path that no running copy holds, or none.
std::optional<FoundJournal> findJournalForWorkFile(AppState& app);

// N: the journal is removed.
void discardFoundJournal(AppState& app, FoundJournal& found);

// The file changed: the journal is renamed to its dated name (returned, "" when that failed).
std::string keepFoundJournalAside(AppState& app, FoundJournal& found);

// J, all edits applied: the journal (cut after its last valid record) becomes this run's, and
// further edits are appended to it.
void adoptFoundJournal(AppState& app, FoundJournal& found);

}  // namespace melo
