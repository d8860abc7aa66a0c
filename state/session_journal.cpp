/*
 * Keeps the edits since the last SAVE on disc, as a header identifying the work file followed by
 * checksummed edit and undo records. beginSessionJournal sets folder and header and has to run
 * before a search or an append; the file itself appears with the first record. Edits and undos go
 * through appendRecord, which flushes to disc and holds records in memory while writing fails.
 * readJournal replays records as a stack up to the first damaged one. findJournalForWorkFile picks
 * the latest unlocked journal for the same path, which can then be discarded, set aside or adopted
 * as the live one.
 */
#include "state/session_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "state/app_state.h"

namespace melo {
namespace {

constexpr char kMagic[8] = {'M', 'D', 'X', 'J', 'O', 'U', 'R', 'N'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMiB = 1024 * 1024;
constexpr const char* kJournalExtension = ".mdj";
// A payload larger than this is no record of this program (the longest window at the highest
// rate is about 4 MB): the length is taken as torn rather than allocated.
constexpr std::uint32_t kMaxPayload = 64u * 1024 * 1024;
// Records kept in memory while the disc is full; beyond this the journal gives up until SAVE.
constexpr std::size_t kMaxWaitingBytes = 256u * 1024 * 1024;

// Appends integers low byte first whatever the byte order of the machine, so 0x0102 as u32 becomes
// 02 01 00 00. Reader is its mirror image; a change of width or order in one has to be made in
// both.
class Writer {
public:
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    std::vector<std::uint8_t> bytes;
};

// Reads do not check bounds: the caller has to know, from has() or from the size of the buffer it
// passed, that enough bytes are left. The span does not own its bytes, so the buffer has to
// outlive the Reader.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool has(std::size_t n) const { return bytes_.size() - at_ >= n; }
    std::uint8_t u8() { return bytes_[at_++]; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[at_++]) << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(bytes_[at_++]) << (8 * i);
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    std::size_t at() const { return at_; }
    const std::uint8_t* here() const { return bytes_.data() + at_; }
    void skip(std::size_t n) { at_ += n; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Reads exactly `size` bytes at `offset`; false at the end of the file or on an error.
bool readAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(into);
    std::size_t got = 0;
    while (got < size) {
        // pread may deliver less than was asked for, so each turn goes on at offset + got. It
        // leaves the descriptor's own position alone.
        const ssize_t n = ::pread(fd, p + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the whole buffer at `offset`, going on after short writes. On failure `err` gets the
// errno, or ENOSPC when pwrite reports no error but makes no progress; bytes already written stay,
// and appendRecord cuts them off again.
bool writeAt(int fd, std::uint64_t offset, const std::vector<std::uint8_t>& bytes, int& err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Layout of a record: kind (1 byte), payload length (4), payload, checksum (4). The checksum
// covers everything before it, so a damaged kind or length is noticed as well as a damaged
// payload; an empty payload gives 9 bytes.
std::vector<std::uint8_t> sealRecord(std::uint8_t kind, const std::vector<std::uint8_t>& payload) {
    Writer w;
    w.u8(kind);
    w.u32(static_cast<std::uint32_t>(payload.size()));
    w.raw(payload.data(), payload.size());
    w.u32(journalCrc(w.bytes));
    return std::move(w.bytes);
}

// Reads in two steps, because the path at the end has a variable length. The fixed part is 52
// bytes: magic 8, version 4, rate 4, count 4, size 8, seconds 8, nanoseconds 4, two checksums 8,
// path length 4. On success `length` is the offset of the first record, so a path of 20 characters
// gives 52 + 20 + 4 = 76.
std::optional<JournalHeader> decodeHeader(int fd, std::uint64_t& length) {
    std::uint8_t fixed[52];
    if (!readAt(fd, 0, fixed, sizeof fixed) || !std::equal(kMagic, kMagic + 8, fixed)) return std::nullopt;
    Reader r({fixed, sizeof fixed});
    r.skip(8);
    if (r.u32() != kVersion) return std::nullopt;
    JournalHeader h;
    h.sampleRate = r.u32();
    h.sampleCount = r.u32();
    h.workFile.size = r.u64();
    h.workFile.mtimeSeconds = r.i64();
    h.workFile.mtimeNanoseconds = r.u32();
    h.workFile.headCrc = r.u32();
    h.workFile.tailCrc = r.u32();
    const std::uint32_t pathLength = r.u32();
    // The length has not been covered by the checksum yet, so it is limited before it decides an
    // allocation.
    if (pathLength > 65536) return std::nullopt;
    std::vector<std::uint8_t> all(sizeof fixed + pathLength + 4);
    if (!readAt(fd, 0, all.data(), all.size())) return std::nullopt;
    Reader tail({all.data() + sizeof fixed + pathLength, 4});
    if (tail.u32() != journalCrc({all.data(), sizeof fixed + pathLength})) return std::nullopt;
    h.workFile.path.assign(reinterpret_cast<const char*>(all.data() + sizeof fixed), pathLength);
    length = all.size();
    return h;
}

// One record at `offset`: its kind and payload, or nothing when it is torn or damaged.
bool readRecord(int fd, std::uint64_t offset, std::uint8_t& kind, std::vector<std::uint8_t>& payload,
                std::uint64_t& recordLength) {
    std::uint8_t head[5];
    if (!readAt(fd, offset, head, sizeof head)) return false;
    kind = head[0];
    const std::uint32_t size = Reader({head + 1, 4}).u32();
    if (size > kMaxPayload) return false;
    // The five bytes already read are read again with the rest, so that kind, length and payload
    // lie in one block for the checksum.
    std::vector<std::uint8_t> all(5 + static_cast<std::size_t>(size) + 4);
    if (!readAt(fd, offset, all.data(), all.size())) return false;
    const std::uint32_t stored = Reader({all.data() + 5 + size, 4}).u32();
    if (stored != journalCrc({all.data(), 5 + static_cast<std::size_t>(size)})) return false;
    payload.assign(all.begin() + 5, all.begin() + 5 + size);
    recordLength = all.size();
    return true;
}

// Holds the whole range in memory, so callers should keep `size` small; identifyWorkFile asks for
// 1 MiB at most. Nothing is returned when the range cannot be read in full.
std::optional<std::uint32_t> crcOfRange(int fd, std::uint64_t offset, std::uint64_t size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!readAt(fd, offset, bytes.data(), bytes.size())) return std::nullopt;
    return journalCrc(bytes);
}

// The size test keeps stem and extension from overlapping in a short name. What lies between them
// is free, which lets the names with a process id through; names from keptAsideName end in ".alt"
// and do not match.
bool isJournalName(const std::string& name, const std::string& stem) {
    const std::string ext = kJournalExtension;
    return name.size() >= stem.size() + ext.size() && name.compare(0, stem.size(), stem) == 0 &&
           name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

// Makes `path` and any missing parents (mode 0700); the last one must end up a real folder of
// this user, closed to others. Returns a descriptor of it, or -1 with errno set.
int openPrivateFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
        std::filesystem::path made;
        // Builds the path up one part at a time and calls mkdir for each; EEXIST means that the
        // part is already there, so only other errors end the attempt.
        for (const auto& part : parent) {
            made /= part;
            if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return -1;
        }
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    // O_NOFOLLOW refuses a link in the last part of the path. Owner and mode are then checked on
    // the open descriptor, so they belong to the very folder that the later *at calls use, even if
    // the path is renamed meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if ((info.st_mode & 077) != 0) ::fchmod(fd, 0700);
    return fd;
}

// Owns the folder descriptor for one scope. Constructing it creates a missing folder, and after a
// failure errno tells why, which appendRecord reads straight afterwards; an empty path counts as
// ENOENT.
struct FolderHandle {
    explicit FolderHandle(const std::string& path) : fd(path.empty() ? -1 : openPrivateFolder(path)) {
        if (path.empty()) errno = ENOENT;
    }
    ~FolderHandle() {
        if (fd >= 0) ::close(fd);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd;
};

// Opens a journal of the folder for reading and writing without following a link; only a
// regular file of this user. -1 otherwise.
int openJournalFile(int folderFd, const std::string& name) {
    // O_NONBLOCK keeps the open from waiting on a special file. Once fstat has shown a regular
    // file, the flag is taken off again.
    const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Setting -1 makes a second call harmless, so an explicit close and a destructor can both use it
// on the same descriptor.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Creates this run's journal under the first free name: the plain one, then with the process
// id (another copy, or a journal of another file under the same checksum, keeps its name).
int createJournalFile(int folderFd, const std::string& stem, std::string& name, int& err) {
    // Ten candidates in all: the plain name, the one with the process id, and that one with -2 to
    // -9. O_EXCL makes taking a name a single step, so two copies cannot both create it. Errors
    // other than EEXIST end the search, since another name would not help. The lock taken on the
    // new file lasts as long as the descriptor is open and makes findJournalForWorkFile pass over
    // it in other copies.
    std::vector<std::string> names = {stem + kJournalExtension};
    const std::string pid = std::to_string(::getpid());
    names.push_back(stem + "-" + pid + kJournalExtension);
    for (int i = 2; i <= 9; ++i) names.push_back(stem + "-" + pid + "-" + std::to_string(i) + kJournalExtension);
    err = EEXIST;
    for (const std::string& candidate : names) {
        const int fd =
            ::openat(folderFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            err = errno;
            if (err == EEXIST) continue;
            return -1;
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
        name = candidate;
        return fd;
    }
    return -1;
}

// Resets all that belongs to one journal file, including the numbering and the given-up state.
// Folder, header and `replaying` are left alone, so the next append can start a new file with the
// same header.
void forgetJournal(JournalState& j) {
    closeFd(j.fd);
    j.name.clear();
    j.length = 0;
    j.folderSynced = false;
    j.nextSequence = 1;
    j.keptSequences.clear();
    j.readerStack.clear();
    j.waiting.clear();
    j.waitingBytes = 0;
    j.off = false;
    j.gaveUp = false;
    j.lastError = 0;
}

// The name goes first and the descriptor, with its lock, afterwards: until the name has gone, a
// searching copy still finds the journal locked.
void removeLiveJournal(JournalState& j) {
    if (!j.name.empty()) {
        FolderHandle folder(j.folder);
        if (folder.fd >= 0) ::unlinkat(folder.fd, j.name.c_str(), 0);
    }
    forgetJournal(j);
}

// An edit record written straight from the track, so that 4 MB of samples are neither copied
// nor held twice: in pieces, each handed to the disc as soon as it is written, so that the
// flush at the end has little left to wait for. The bytes are those of encodeEditRecord.
struct StreamedEdit {
    const JournalEdit* meta;  // everything but the samples
    std::span<const std::int16_t> samples;

    // Copies the samples out of the track. It is needed when a write failed and the record has to
    // wait in memory, because the track may have changed by the time of the next try.
    JournalEdit whole() const {
        JournalEdit e = *meta;
        e.samples.assign(samples.begin(), samples.end());
        return e;
    }
};

constexpr std::size_t kStreamPieceSamples = 256 * 1024;

// Writes 33 bytes of head (kind, length, 28 bytes of fields), the samples in pieces of 512 KiB,
// then the checksum. `length` is set on success only; for 4 samples it is 33 + 8 + 4 = 45, the
// same size encodeEditRecord gives. A change to the layout has to be made in both, and in
// readJournal.
bool streamEdit(int fd, std::uint64_t at, const StreamedEdit& edit, std::uint64_t& length, int& err) {
    Writer head;
    head.u8(kJournalEditRecord);
    head.u32(static_cast<std::uint32_t>(28 + 2 * edit.samples.size()));
    head.u32(edit.meta->sequence);
    head.i64(edit.meta->timeSeconds);
    head.i32(edit.meta->viewStart);
    head.i32(edit.meta->viewLength);
    head.i32(edit.meta->firstSample);
    head.u32(static_cast<std::uint32_t>(edit.samples.size()));
    // The checksum starts with the head and is carried on through each piece, which gives the same
    // value as one pass over the whole record in sealRecord.
    uLong crc = ::crc32(0L, head.bytes.data(), static_cast<uInt>(head.bytes.size()));
    if (!writeAt(fd, at, head.bytes, err)) return false;
    std::uint64_t offset = at + head.bytes.size();
    std::vector<std::uint8_t> piece;
    for (std::size_t done = 0; done < edit.samples.size(); done += kStreamPieceSamples) {
        const std::size_t n = std::min(kStreamPieceSamples, edit.samples.size() - done);
        piece.resize(2 * n);
        // On a little-endian machine the samples already lie in memory as the file wants them;
        // elsewhere each one is split into low and high byte.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(piece.data(), edit.samples.data() + done, 2 * n);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const auto v = static_cast<std::uint16_t>(edit.samples[done + i]);
                piece[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
                piece[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
        crc = ::crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
        if (!writeAt(fd, offset, piece, err)) return false;
        ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(piece.size()), SYNC_FILE_RANGE_WRITE);
        offset += piece.size();
    }
    Writer tail;
    tail.u32(static_cast<std::uint32_t>(crc));
    if (!writeAt(fd, offset, tail.bytes, err)) return false;
    length = offset + 4 - at;
    return true;
}

// Writes the waiting records and then `record` (or the streamed `edit`) behind what is on
// disc, and flushes. On a failure nothing half-written stays, and the records wait in memory
// for the next try.
JournalWrite appendRecord(JournalState& j, std::vector<std::uint8_t> record, const StreamedEdit* edit = nullptr) {
    // Without a folder or a header, or after giving up, nothing is stored and the caller is told
    // Written, so no failure is reported.
    if (j.folder.empty() || !j.header || j.gaveUp) return JournalWrite::Written;
    int err = 0;
    bool ok = true;
    bool created = false;
    FolderHandle folder(j.folder);
    if (j.fd < 0) {
        ok = folder.fd >= 0;
        if (!ok) err = errno;
        if (ok) {
            j.fd = createJournalFile(folder.fd, journalStem(j.header->workFile.path), j.name, err);
            ok = j.fd >= 0;
        }
        if (ok) {
            created = true;
            j.length = 0;
            j.folderSynced = false;
            // The header goes in front of the waiting records and is written by the same loop. It
            // has to come off again if this first write fails, otherwise the next attempt would
            // put a second one in the file.
            j.waiting.insert(j.waiting.begin(), encodeJournalHeader(*j.header));
        }
    }
    // j.length moves on only after everything is written and flushed. With a length of 1000, 45
    // waiting bytes and a record of 25, success gives 1070; after a failure the file is cut back
    // to 1000 and all of the records are tried again.
    std::uint64_t at = j.length;
    for (std::size_t i = 0; ok && i < j.waiting.size(); ++i) {
        ok = writeAt(j.fd, at, j.waiting[i], err);
        at += j.waiting[i].size();
    }
    if (ok) {
        std::uint64_t length = record.size();
        ok = edit ? streamEdit(j.fd, at, *edit, length, err) : writeAt(j.fd, at, record, err);
        at += length;
    }
    if (ok && ::fsync(j.fd) != 0) {
        err = errno;
        ok = false;
    }
    // A new file's directory entry needs a flush of its own to survive a power cut. A failure here
    // does not fail the record; the flag stays false and the next append tries again.
    if (ok && !j.folderSynced && folder.fd >= 0) j.folderSynced = ::fsync(folder.fd) == 0;
    if (ok) {
        j.length = at;
        j.waiting.clear();
        j.waitingBytes = 0;
        j.off = false;
        return JournalWrite::Written;
    }

    // Cuts off whatever was partly written, so that the next append starts behind a whole record.
    // An earlier error is kept as the cause.
    if (j.fd >= 0 && ::ftruncate(j.fd, static_cast<off_t>(j.length)) != 0 && err == 0) err = errno;
    if (created) {
        // Not even the header got there: the file is dropped, the header made again next time.
        ::unlinkat(folder.fd, j.name.c_str(), 0);
        closeFd(j.fd);
        j.name.clear();
        j.waiting.erase(j.waiting.begin());
    }
    // The new record goes to the end of the queue, behind the older ones. Order matters, because
    // an undo record is valid only while the edit it names is the last one standing.
    j.waiting.push_back(edit ? encodeEditRecord(edit->whole()) : std::move(record));
    j.waitingBytes = 0;
    for (const auto& r : j.waiting) j.waitingBytes += r.size();
    if (j.waitingBytes > kMaxWaitingBytes) {
        // The disc has been full for a long session: what is on disc stays as it is, and the
        // journal starts again after the next SAVE.
        j.waiting.clear();
        j.waitingBytes = 0;
        j.gaveUp = true;
    }
    j.lastError = err;
    // WentOff is returned for the first failure after a success, StillOff for those that follow,
    // so a caller can tell the change from the lasting state.
    const bool wasOff = j.off;
    j.off = true;
    return wasOff ? JournalWrite::StillOff : JournalWrite::WentOff;
}

}  // namespace

// Closes the descriptor without removing the file; whether the journal goes or stays is decided in
// closeJournalAtEnd.
JournalState::~JournalState() { closeFd(fd); }

// The same CRC-32 as zlib's, 0 for empty input. zlib takes the length as uInt, so longer input is
// passed in chunks of at most 1 GiB.
std::uint32_t journalCrc(std::span<const std::uint8_t> bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        crc = ::crc32(crc, bytes.data() + done, chunk);
        done += chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// The order of the fields has to match decodeHeader, and the part before the path has to stay 52
// bytes long as expected there.
std::vector<std::uint8_t> encodeJournalHeader(const JournalHeader& h) {
    Writer w;
    w.raw(kMagic, sizeof kMagic);
    w.u32(kVersion);
    w.u32(h.sampleRate);
    w.u32(h.sampleCount);
    w.u64(h.workFile.size);
    w.i64(h.workFile.mtimeSeconds);
    w.u32(h.workFile.mtimeNanoseconds);
    w.u32(h.workFile.headCrc);
    w.u32(h.workFile.tailCrc);
    w.u32(static_cast<std::uint32_t>(h.workFile.path.size()));
    w.raw(h.workFile.path.data(), h.workFile.path.size());
    w.u32(journalCrc(w.bytes));
    return std::move(w.bytes);
}

std::vector<std::uint8_t> encodeEditRecord(const JournalEdit& e) {
    Writer w;
    w.bytes.reserve(32 + 2 * e.samples.size());
    w.u32(e.sequence);
    w.i64(e.timeSeconds);
    w.i32(e.viewStart);
    w.i32(e.viewLength);
    w.i32(e.firstSample);
    w.u32(static_cast<std::uint32_t>(e.samples.size()));
    const std::size_t at = w.bytes.size();
    w.bytes.resize(at + 2 * e.samples.size());
    std::uint8_t* out = w.bytes.data() + at;
    for (std::size_t i = 0; i < e.samples.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(e.samples[i]);
        out[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return sealRecord(kJournalEditRecord, w.bytes);
}

// The undo has a sequence number of its own besides the one it takes back. Its payload is 4 + 8 +
// 4 = 16 bytes, the size readJournal insists on.
std::vector<std::uint8_t> encodeUndoRecord(std::uint32_t sequence, std::int64_t timeSeconds,
                                           std::uint32_t undoneSequence) {
    Writer w;
    w.u32(sequence);
    w.i64(timeSeconds);
    w.u32(undoneSequence);
    return sealRecord(kJournalUndoRecord, w.bytes);
}

// Replays the records into the list of edits still in force. Edits 1 and 2 followed by undo 3,
// naming 2, leave edit 1 and a next number of 4. The first record that is torn, of unknown kind or
// inconsistent ends the reading, and validLength stays at the end of the last one accepted;
// without a valid header the contents stay at their defaults.
JournalContents readJournal(int fd) {
    JournalContents c;
    std::uint64_t at = 0;
    const std::optional<JournalHeader> header = decodeHeader(fd, at);
    if (!header) return c;
    c.headerValid = true;
    c.header = *header;
    c.validLength = at;
    std::uint8_t kind = 0;
    std::vector<std::uint8_t> payload;
    std::uint64_t recordLength = 0;
    while (readRecord(fd, at, kind, payload, recordLength)) {
        Reader r(payload);
        if (kind == kJournalEditRecord && r.has(28)) {
            JournalEdit e;
            e.sequence = r.u32();
            e.timeSeconds = r.i64();
            e.viewStart = r.i32();
            e.viewLength = r.i32();
            e.firstSample = r.i32();
            const std::uint32_t n = r.u32();
            // The sample count has to agree with the size of the payload before it is used to size
            // the vector and to index the bytes.
            if (payload.size() != 28 + 2 * static_cast<std::size_t>(n)) break;
            e.samples.resize(n);
            const std::uint8_t* p = r.here();
            for (std::size_t i = 0; i < n; ++i)
                e.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8));
            c.lastTimeSeconds = e.timeSeconds;
            c.nextSequence = std::max(c.nextSequence, e.sequence + 1);
            c.edits.push_back(std::move(e));
        } else if (kind == kJournalUndoRecord && payload.size() == 16) {
            const std::uint32_t sequence = r.u32();
            const std::int64_t time = r.i64();
            const std::uint32_t undone = r.u32();
            // An undo may only take back the newest edit left. Anything else means that the
            // records do not belong together, so reading stops in front of it.
            if (c.edits.empty() || c.edits.back().sequence != undone) break;
            c.edits.pop_back();
            c.lastTimeSeconds = time;
            c.nextSequence = std::max(c.nextSequence, sequence + 1);
        } else {
            break;
        }
        at += recordLength;
        c.validLength = at;
    }
    struct stat info {};
    // Bytes beyond the last accepted record count as a dropped tail; adoptFoundJournal cuts them
    // off before anything is appended.
    c.tailDropped = ::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > c.validLength;
    return c;
}

// A relative or empty value counts as not set. The first absolute one is used, XDG_STATE_HOME
// before HOME; with neither the result is empty, which turns the journal off in appendRecord and
// in the search.
std::string journalFolderFor(const std::optional<std::string>& xdgStateHome, const std::optional<std::string>& home) {
    std::string base;
    if (xdgStateHome && !xdgStateHome->empty() && xdgStateHome->front() == '/')
        base = *xdgStateHome;
    else if (home && !home->empty() && home->front() == '/')
        base = *home + "/.local/state";
    else
        return "";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A bare "/" is emptied so that the result begins with one slash, not two.
    if (base == "/") base.clear();
    return base + "/melodraxium";
}

// Gives a fixed-length name whatever the path contains. Two paths can share a checksum, so the
// search compares the path stored in the header as well.
std::string journalStem(const std::string& workPath) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x",
                  journalCrc({reinterpret_cast<const std::uint8_t*>(workPath.data()), workPath.size()}));
    return std::string("journal-") + hex;
}

// Identifies a file by path, size, modification time and checksums of its first and last MiB, so a
// long recording need not be read whole. For 3 MiB these are the first and the third MiB; for a
// file of up to 1 MiB both cover all of it, and for an empty one both are 0. The path is made
// absolute and normalised without resolving links. Nothing is returned if the file cannot be
// opened, is not a regular file or cannot be read.
std::optional<WorkFileIdentity> identifyWorkFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<WorkFileIdentity> id;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        const std::uint64_t part = std::min<std::uint64_t>(size, kMiB);
        const auto head = crcOfRange(fd, 0, part);
        const auto tail = crcOfRange(fd, size - part, part);
        if (head && tail) {
            id = WorkFileIdentity{absolute.lexically_normal().string(),
                                  size,
                                  static_cast<std::int64_t>(info.st_mtim.tv_sec),
                                  static_cast<std::uint32_t>(info.st_mtim.tv_nsec),
                                  *head,
                                  *tail};
        }
    }
    ::close(fd);
    return id;
}

// Replaces the extension by "-abgelegt-", the local date and time, and ".alt". With that ending
// isJournalName no longer matches, so later searches do not offer the journal again.
std::string keptAsideName(const std::string& journalName, std::int64_t timeSeconds) {
    const std::string ext = kJournalExtension;
    std::string stem = journalName;
    if (stem.size() > ext.size() && stem.compare(stem.size() - ext.size(), ext.size(), ext) == 0)
        stem.resize(stem.size() - ext.size());
    const auto t = static_cast<std::time_t>(timeSeconds);
    std::tm local {};
    localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S", &local);
    return stem + "-abgelegt-" + date + ".alt";
}

// Uses the local time zone, so the same stored seconds read differently under another zone
// setting.
std::string journalTimeText(std::int64_t timeSeconds) {
    const auto t = static_cast<std::time_t>(timeSeconds);
    std::tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y  %H:%M", &local);
    return text;
}

// --- This run's journal ----------------------------------------------------------------------

void beginSessionJournal(AppState& app) {
    JournalState& j = app.journal;
    // Has to come before the folder is replaced below, because the old file is removed through the
    // old folder.
    removeLiveJournal(j);
    j.folder = journalFolderFor(app.platform.environment("XDG_STATE_HOME"), app.platform.environment("HOME"));
    j.header.reset();
    // Only the identity is taken here; no file is created until there is something to write. If
    // the work file cannot be identified, the header stays empty and appendRecord does nothing.
    if (const auto id = identifyWorkFile(app.workTrack.realPath)) {
        j.header = JournalHeader{*id, static_cast<std::uint32_t>(app.workTrack.sampleRate),
                                 static_cast<std::uint32_t>(app.workTrack.sampleCount)};
    }
}

namespace {

// The samples of the track at first .. first + count - 1 as an edit record. A reader keeps it on
// its stack; `kept` also counts it among the edits an UNDO of this run can reach.
JournalWrite journalStretch(AppState& app, std::int32_t first, std::int32_t count, bool kept) {
    JournalState& j = app.journal;
    // Sample numbers start at 1 and the last one is sampleCount. With 100 samples, first 91 and
    // count 10 end at 100 and are accepted; count 11 is refused. While a journal is being replayed
    // nothing is recorded, so its edits are not entered a second time.
    if (j.replaying || count <= 0 || first < 1 || first + count - 1 > app.workTrack.sampleCount)
        return JournalWrite::Written;
    JournalEdit e;
    e.sequence = j.nextSequence++;
    e.timeSeconds = app.platform.wallClockSeconds();
    e.viewStart = app.view.startSample;
    e.viewLength = app.view.lengthSamples;
    e.firstSample = first;
    // The numbers are entered before the write and stay there if it fails, because the record then
    // waits in memory and reaches the file later under the same number.
    if (kept) j.keptSequences.push_back(e.sequence);
    j.readerStack.push_back(e.sequence);
    const StreamedEdit edit{&e, {app.workTrack.samples.data() + first, static_cast<std::size_t>(count)}};
    return appendRecord(j, {}, &edit);
}

}  // namespace

JournalWrite journalKeptEdit(AppState& app, std::int32_t first, std::int32_t count) {
    return journalStretch(app, first, count, true);
}

// Gives the edits new numbers in the running sequence but leaves their time, view and samples as
// they were. All count as kept, so an UNDO of this run can reach them. Once WentOff is seen it is
// the result, even if later edits return StillOff.
JournalWrite journalRecoveredEdits(AppState& app, std::span<const JournalEdit> edits) {
    JournalState& j = app.journal;
    JournalWrite outcome = JournalWrite::Written;
    for (const JournalEdit& recovered : edits) {
        JournalEdit e = recovered;
        e.sequence = j.nextSequence++;
        j.keptSequences.push_back(e.sequence);
        j.readerStack.push_back(e.sequence);
        const JournalWrite w = appendRecord(j, encodeEditRecord(e));
        if (w != JournalWrite::Written && outcome != JournalWrite::WentOff) outcome = w;
    }
    return outcome;
}

// Works with two stacks: keptSequences follows the undo steps of this run, readerStack what
// readJournal would have after the records so far. With edits 1 and 2, an UNDO normally writes
// record 3 naming 2 and leaves 1 on both. If undoing 2 restored nothing, kept is 1 but the reader
// still has 1 and 2; the next UNDO wants 1, finds 2 on top, and so writes the restored samples as
// edit 3.
JournalWrite journalUndo(AppState& app, std::int32_t first, std::int32_t count, bool restored) {
    JournalState& j = app.journal;
    if (j.replaying) return JournalWrite::Written;
    std::optional<std::uint32_t> undone;
    if (!j.keptSequences.empty()) {
        undone = j.keptSequences.back();
        // Taken off even if nothing was restored, since the undo step itself is used up.
        j.keptSequences.pop_back();
    }
    // A step that restored nothing leaves its edit in the track, and so in the journal.
    if (!restored) return JournalWrite::Written;
    // The UNDO names its edit when a reader has that edit on top of its stack; otherwise (an
    // edit from before the last SAVE, or one above a step that restored nothing) the journal
    // gets what the UNDO restored, as an edit of its own.
    if (!undone || j.readerStack.empty() || j.readerStack.back() != *undone)
        return journalStretch(app, first, count, false);
    j.readerStack.pop_back();
    const std::uint32_t sequence = j.nextSequence++;
    return appendRecord(j, encodeUndoRecord(sequence, app.platform.wallClockSeconds(), *undone));
}

// The saved file now holds the edits, so their journal is removed and the identity taken afresh
// from what was saved; size, time and checksums of the old file would no longer fit. Sample rate
// and count in the header are kept. If the saved file cannot be identified, the header goes and
// nothing more is recorded until one is set again.
void journalAfterSave(AppState& app, const std::string& savedPath) {
    JournalState& j = app.journal;
    removeLiveJournal(j);
    if (!j.header) return;
    if (const auto id = identifyWorkFile(savedPath))
        j.header->workFile = *id;
    else
        j.header.reset();
}

// With unsaved changes the file stays, and closing it releases the lock, so a later start can find
// it. Without any there is nothing to recover, and it is removed.
void closeJournalAtEnd(AppState& app) {
    if (app.unsavedChanges == 0)
        removeLiveJournal(app.journal);
    else
        closeFd(app.journal.fd);
}

// --- Found journals ----------------------------------------------------------------------------

FoundJournal::FoundJournal(FoundJournal&& o) noexcept
    : name(std::move(o.name)), fd(std::exchange(o.fd, -1)), contents(std::move(o.contents)),
      fitsWorkFile(o.fitsWorkFile) {}

// Closes its own descriptor before taking the other's. The source is left with -1, so its
// destructor cannot close the journal or release the lock that has moved here.
FoundJournal& FoundJournal::operator=(FoundJournal&& o) noexcept {
    if (this != &o) {
        closeFd(fd);
        name = std::move(o.name);
        fd = std::exchange(o.fd, -1);
        contents = std::move(o.contents);
        fitsWorkFile = o.fitsWorkFile;
    }
    return *this;
}

FoundJournal::~FoundJournal() { closeFd(fd); }

std::optional<FoundJournal> findJournalForWorkFile(AppState& app) {
    const JournalState& j = app.journal;
    if (j.folder.empty() || !j.header) return std::nullopt;
    std::error_code ec;
    // FolderHandle would create a missing folder; this test keeps a mere search from doing so.
    if (!std::filesystem::is_directory(j.folder, ec)) return std::nullopt;
    FolderHandle folder(j.folder);
    if (folder.fd < 0) return std::nullopt;
    const std::string stem = journalStem(j.header->workFile.path);

    std::vector<std::string> names;
    // closedir closes the descriptor the stream was made from, so it gets a duplicate and
    // folder.fd stays open for the calls below.
    if (DIR* dir = ::fdopendir(::dup(folder.fd))) {
        while (const dirent* entry = ::readdir(dir))
            if (isJournalName(entry->d_name, stem)) names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    // The fixed order settles ties: of two journals with the same last time the first by name is
    // kept. Since "-" sorts before ".", names with a process id come ahead of the plain one.
    std::sort(names.begin(), names.end());

    std::optional<FoundJournal> best;
    for (const std::string& name : names) {
        FoundJournal f;
        f.fd = openJournalFile(folder.fd, name);
        if (f.fd < 0) continue;
        if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;  // the live journal of a running copy
        f.contents = readJournal(f.fd);
        if (!f.contents.headerValid || f.contents.header.workFile.path != j.header->workFile.path) continue;
        f.name = name;
        // The path has to be the same for a journal to be considered at all. Differences in the
        // rest of the header, such as a changed size or time, do not exclude it but are noted
        // here.
        f.fitsWorkFile = f.contents.header == *j.header;
        // Moving into `best` closes the journal held before, and one that loses is closed at the
        // end of its turn. Only the result keeps its lock.
        if (!best || f.contents.lastTimeSeconds > best->contents.lastTimeSeconds) best = std::move(f);
    }
    return best;
}

// The name is removed while the lock is still held, so no other copy can pick the journal up in
// between.
void discardFoundJournal(AppState& app, FoundJournal& found) {
    FolderHandle folder(app.journal.folder);
    if (folder.fd >= 0) ::unlinkat(folder.fd, found.name.c_str(), 0);
    closeFd(found.fd);
}

// Returns the new name, or an empty string if the journal could not be moved. If the new name is
// already taken, the link fails and the journal keeps its old name. The descriptor is closed in
// either case.
std::string keepFoundJournalAside(AppState& app, FoundJournal& found) {
    FolderHandle folder(app.journal.folder);
    std::string aside = keptAsideName(found.name, app.platform.wallClockSeconds());
    bool moved = false;
    if (folder.fd >= 0) {
        // renameat2 with RENAME_NOREPLACE is not everywhere: a link and an unlink never replace.
        moved = ::linkat(folder.fd, found.name.c_str(), folder.fd, aside.c_str(), 0) == 0 &&
                ::unlinkat(folder.fd, found.name.c_str(), 0) == 0;
        if (moved) ::fsync(folder.fd);
    }
    closeFd(found.fd);
    return moved ? aside : std::string();
}

// Makes the found journal the live one, together with its descriptor and lock. Edits 1 and 2, undo
// 3 and edit 4 leave 1 and 4 on both stacks, and the next record gets number 5. The records
// themselves are not applied to the track here.
void adoptFoundJournal(AppState& app, FoundJournal& found) {
    JournalState& j = app.journal;
    removeLiveJournal(j);
    // The next record is written at validLength, so anything behind it has to be gone first;
    // remains of a longer tail could otherwise follow the new record.
    if (::ftruncate(found.fd, static_cast<off_t>(found.contents.validLength)) != 0 || ::fsync(found.fd) != 0) {
        // The torn tail could not be cut: a fresh journal takes the edits from here on, the
        // old one stays for a later start.
        closeFd(found.fd);
        j.off = false;
        return;
    }
    j.name = found.name;
    j.fd = std::exchange(found.fd, -1);
    j.length = found.contents.validLength;
    // The file was found through its entry in the folder, so no flush of the folder is asked for
    // as it is for a new file.
    j.folderSynced = true;
    j.nextSequence = found.contents.nextSequence;
    j.keptSequences.clear();
    for (const JournalEdit& e : found.contents.edits) j.keptSequences.push_back(e.sequence);
    j.readerStack = j.keptSequences;
}

}  // namespace melo
