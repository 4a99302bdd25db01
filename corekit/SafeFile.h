// Careful file access for everything the program reads or writes beside a
// person's files: reading only regular files (never blocking on a FIFO or
// device, never beyond a size limit, out-of-memory as an ordinary failure),
// and writing only to a missing or regular file, following symbolic links so
// that a link keeps pointing where it pointed. Stateless free functions.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace corekit {

// Why a file could not be read or written.
enum class FileStatus {
    Ok,
    SystemError,  // the system refused; FileResult::error holds errno
    NotRegular,   // a FIFO, device, socket or directory
    TooLarge,     // larger than the limit of the read
    OutOfMemory,  // the content did not fit into memory
    Cancelled,    // the progress callback asked to stop
};

struct FileResult {
    FileStatus status = FileStatus::Ok;
    int error = 0;             // errno for SystemError
    std::uint64_t limit = 0;   // the size limit for TooLarge

    bool ok() const { return status == FileStatus::Ok; }
    // A short reason for messages: the system's text (strerror) for system
    // errors and for lack of memory, German words for the others.
    std::string reason() const;
};

// Size limits of the files the program reads. No real file comes near them.
// A diagram is read in one pass without holding the file, so its limit is
// set by the largest diagrams the editor can show (a million boxes with
// their connections take about 830 MiB).
constexpr std::uint64_t kDiagramSizeLimit = 1ull << 30;       // 1024 MiB
constexpr std::uint64_t kScreenplaySizeLimit = 16ull << 20;   // 16 MiB
constexpr std::uint64_t kSettingsSizeLimit = 1ull << 20;      // 1 MiB
constexpr std::uint64_t kCatalogSizeLimit = 16ull << 20;      // 16 MiB

// Called while a file is read with the bytes read so far and the file's size
// (the size at opening). Returning false stops the read with Cancelled.
using ReadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Reads the whole file at `path` into `content` (replaced). The path must name
// a regular file or a symbolic link to one; it is opened without blocking.
// Reading stops with TooLarge as soon as more than `limit` bytes are seen (a
// file that grows while it is read included). On failure `content` is empty.
FileResult ReadRegularFile(const std::string& path, std::uint64_t limit, std::string& content,
                           const ReadProgress& progress = ReadProgress());

// Opens the file at `path` for reading under the rules of ReadRegularFile
// (a regular file or a link to one, opened without blocking, at most `limit`
// bytes at opening). Returns the descriptor (close-on-exec) and stores the
// file's size in `size`, or returns -1 with the reason in `result`. A reader
// that takes the file in pieces must itself stop beyond `limit` bytes.
int OpenRegularForReading(const std::string& path, std::uint64_t limit, FileResult& result,
                          std::uint64_t& size);

// The file that writing to `path` must replace: `path` itself, or, when it is
// a symbolic link (also a chain of them, or one whose target does not exist
// yet), the file the link finally points to. Fails with NotRegular when that
// file exists and is not a regular file, and with SystemError (ELOOP) for a
// link cycle.
FileResult ResolveWriteTarget(const std::string& path, std::string& target);

// Opens `path` for writing without blocking, creating a missing file (mode
// 0666 before the umask), and refuses anything that is not a regular file
// (without having changed it). With `truncate` the file is emptied after the
// check. Returns the descriptor (close-on-exec, blocking again), or -1 with the
// reason in `result`.
int OpenRegularForWriting(const std::string& path, bool truncate, FileResult& result);

// Replaces the regular file at `path` (through symbolic links, see
// ResolveWriteTarget) with `data` atomically: a temporary file in the target's
// directory, flushed and synced, renamed over the target, then the directory
// synced. On any failure the old file stays as it was.
FileResult ReplaceFileAtomically(const std::string& path, const std::string& data);

// The directory part of a path ("." for a bare name, "/" for the root).
std::string DirectoryOf(const std::string& path);

// Writes all of `data` to `fd`, again after an interruption. False with errno
// set when the system refuses (EIO when a write makes no progress).
bool WriteAll(int fd, const std::string& data);

// The permissions a new file gets: 0666 less the process's umask. Reading the
// umask changes it for a moment, so a program with threads asks on one thread
// (the GUI thread) and hands the result to a background write.
mode_t NewFileMode();

}  // namespace corekit
