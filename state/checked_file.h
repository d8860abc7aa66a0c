// Writing files so that no failure goes unnoticed. CheckedFile carries a sticky error: every
// write after the first failed one does nothing, and finish() (flush to disc, close) says once
// whether every byte arrived. ReplacementFile writes a new file in the folder of its target
// and gives it the target's name only when all of it is on disc, so a failure half-way never
// touches an old file of that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace melo {

// What a failed write means for the user.
enum class WriteFailure { DiscFull, NotAllowed, NoFolder, FolderInTheWay, Other };
WriteFailure classifyWriteError(int err);

class CheckedFile {
public:
    // Takes over the descriptor; a negative one is a failed open with the error `openErrno`.
    explicit CheckedFile(int fd, int openErrno = 0);
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;
    ~CheckedFile();

    // Appends `size` bytes (repeating short writes).
    void write(const void* bytes, std::size_t size);
    // From now on hands what was appended to the disc while writing goes on, so that the
    // flush in finish() has little left to wait for (a large file reaches the disc in about
    // the time it takes to write it to memory).
    void writeBehind() { writeBehind_ = true; }
    // Writes `size` bytes at a byte offset without moving the append position.
    void writeAt(std::int64_t offset, const void* bytes, std::size_t size);
    // The file's length now (-1 after an error).
    std::int64_t length();
    // Cuts the file at the append position, so nothing of an older, longer file stays behind.
    void truncateHere();
    // Flushes the data written so far to disc; false (and the error kept) when that fails.
    bool flush();
    // Closes the file, with `flush` after flushing its data to disc; true when every byte
    // got there (or, without flush, was taken by the system).
    bool finish(bool flush = true);
    int descriptor() const { return fd_; }

    bool ok() const { return error_ == 0; }
    int error() const { return error_; }  // the errno of the first failure, 0 if none

private:
    void fail(int err);
    void appendSome(const std::uint8_t* bytes, std::size_t size);
    int fd_;
    bool writeBehind_ = false;
    int error_ = 0;
    std::int64_t position_ = 0;
};

// Where the file system allows it, the new file has no name while it is written (O_TMPFILE) and
// is linked into the folder once it is complete, so a program killed half-way leaves nothing
// behind. Elsewhere it is written under a hidden name (".NAME-XXXXXX") and renamed. Either way
// the target's name then stands for a new file: a symbolic link under that name is replaced by
// the file (what it pointed to stays as it was), and other hard links of an old file keep the
// old content.
class ReplacementFile {
public:
    // Creates the new file in the folder of `target`, with the permission bits of the file
    // that stands under the target's name (followed through a link), else with the mode a new
    // file gets (0666 less the umask). A failure shows in file().error().
    explicit ReplacementFile(const std::string& target);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Removes the new file unless commit() succeeded.
    ~ReplacementFile();

    CheckedFile& file() { return *file_; }
    // Finishes the new file and gives it the target's name; on any failure the new file is
    // removed, the target left as it was, and false returned (the reason in file().error()).
    bool commit();
    // The new file's name while it is written; "" while it has none.
    const std::string& partPath() const { return partPath_; }

private:
    bool nameUnnamedFile();
    std::string target_;
    std::string partPath_;
    bool unnamed_ = false;
    std::unique_ptr<CheckedFile> file_;
    bool committed_ = false;
};

}  // namespace melo
