/*
 * Checked file access built on POSIX calls: every open refuses anything but a regular file,
 * looking before opening and again on the descriptor, and every failure comes back as a FileResult
 * instead of an exception. Reading goes through OpenRegularForReading and then a chunked loop that
 * watches the size limit. Writing either opens in place with OpenRegularForWriting, or goes
 * through ResolveWriteTarget and a temporary file renamed over the target. The helpers in the
 * anonymous namespace build FileResult values and the size text used in messages.
 */
#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace corekit {

namespace {

FileResult systemError(int error)
{
    FileResult r;
    r.status = FileStatus::SystemError;
    r.error = error;
    return r;
}

FileResult withStatus(FileStatus status)
{
    FileResult r;
    r.status = status;
    return r;
}

// What a file that exists but is not regular is refused with: a directory as
// the system would name it, anything else as not a regular file.
FileResult refuseKind(mode_t mode)
{
    // Returning EISDIR as a system error lets reason() give the system's own text for a directory.
    if (S_ISDIR(mode))
        return systemError(EISDIR);
    return withStatus(FileStatus::NotRegular);
}

// A whole number of MiB is shown as such, anything else in bytes: 16777216 gives "16 MiB", 1048577
// gives "1048577 Bytes".
std::string sizeText(std::uint64_t bytes)
{
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " Bytes";
}

}  // namespace

// Examples: "a/b/c" gives "a/b", "/etc" gives "/", "name" gives ".", and "a/b/" gives "a/b".
std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        // A write may take fewer bytes than offered; the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t NewFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and put back at once; with a
    // umask of 022 the result is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string FileResult::reason() const
{
    switch (status) {
    case FileStatus::Ok:
        return "";
    case FileStatus::SystemError:
        return std::strerror(error);
    case FileStatus::NotRegular:
        return "keine reguläre Datei";
    case FileStatus::TooLarge:
        return "größer als " + sizeText(limit);
    case FileStatus::OutOfMemory:
        return std::strerror(ENOMEM);
    case FileStatus::Cancelled:
        return "abgebrochen";
    }
    return "";
}

int OpenRegularForReading(const std::string& path, std::uint64_t limit, FileResult& result,
                          std::uint64_t& size)
{
    result = FileResult();
    size = 0;
    // Look before opening: opening some devices already has an effect.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        result = systemError(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        result = refuseKind(st.st_mode);
        return -1;
    }

    // O_NONBLOCK keeps open from waiting on a FIFO that was put in place after the stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result = systemError(errno);
        return -1;
    }
    // The path may have been swapped between the look and the opening.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat itself failed, st still holds the earlier stat of a regular file, so the
        // system error is reported; otherwise the new kind is refused. The result is built before
        // close, so close cannot change errno first.
        result = S_ISREG(st.st_mode) ? systemError(errno) : refuseKind(st.st_mode);
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    if (size > limit) {
        ::close(fd);
        result.status = FileStatus::TooLarge;
        result.limit = limit;
        return -1;
    }
    return fd;
}

FileResult ReadRegularFile(const std::string& path, std::uint64_t limit, std::string& content,
                           const ReadProgress& progress)
{
    content.clear();
    FileResult result;
    std::uint64_t total = 0;
    const int fd = OpenRegularForReading(path, limit, result, total);
    if (fd < 0)
        return result;
    // Set here so that a TooLarge found during the read still reports its limit.
    result.limit = limit;

    try {
        // reserve and the 1 MiB buffer may throw bad_alloc, which the catch turns into
        // OutOfMemory.
        content.reserve(static_cast<size_t>(total));
        std::vector<char> buffer(1 << 20);
        std::uint64_t done = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = systemError(errno);
                break;
            }
            if (n == 0)
                break;
            done += static_cast<std::uint64_t>(n);
            // Counts the bytes actually read, since the file may have grown after its size was
            // taken at opening.
            if (done > limit) {
                result.status = FileStatus::TooLarge;
                break;
            }
            content.append(buffer.data(), static_cast<size_t>(n));
            if (progress && !progress(done, total)) {
                result.status = FileStatus::Cancelled;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        result.status = FileStatus::OutOfMemory;
    }
    ::close(fd);
    if (!result.ok()) {
        // shrink_to_fit gives back the reserved memory, which may be as large as the limit.
        content.clear();
        content.shrink_to_fit();
    }
    return result;
}

FileResult ResolveWriteTarget(const std::string& path, std::string& target)
{
    std::string current = path;
    // As many links as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        // lstat looks at a link itself instead of following it.
        if (::lstat(current.c_str(), &st) != 0) {
            // A missing file ends the walk: it is the file to be created, also when a link points
            // to it.
            if (errno == ENOENT) {
                target = current;
                return FileResult();
            }
            return systemError(errno);
        }
        if (S_ISREG(st.st_mode)) {
            target = current;
            return FileResult();
        }
        if (!S_ISLNK(st.st_mode))
            return refuseKind(st.st_mode);
        // The st_size of a link is the length of its target text; where the system reports 0, 255
        // bytes are allowed.
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (n < 0)
            return systemError(errno);
        std::string link(buffer.data(), static_cast<size_t>(n));
        // A relative target is relative to the link's own directory: a link "/home/u/cfg" to
        // "../shared/cfg" continues at "/home/u/../shared/cfg".
        if (!link.empty() && link[0] != '/')
            link = DirectoryOf(current) + "/" + link;
        current = link;
    }
    return systemError(ELOOP);
}

int OpenRegularForWriting(const std::string& path, bool truncate, FileResult& result)
{
    result = FileResult();
    struct stat st;
    // Looking first keeps a FIFO or device from being opened at all; a missing file passes.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        result = refuseKind(st.st_mode);
        return -1;
    }
    // No O_TRUNC here: a non-regular file found only after opening must stay unchanged, so
    // emptying waits until after the fstat check.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        result = systemError(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = S_ISREG(st.st_mode) ? systemError(errno) : refuseKind(st.st_mode);
        ::close(fd);
        return -1;
    }
    // F_SETFL with 0 clears O_NONBLOCK, so later writes block as usual.
    if ((truncate && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, 0) != 0) {
        result = systemError(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

FileResult ReplaceFileAtomically(const std::string& path, const std::string& data)
{
    std::string target;
    FileResult resolved = ResolveWriteTarget(path, target);
    if (!resolved.ok())
        return resolved;

    // The new file gets the old one's permissions, or those of a new file.
    struct stat st;
    // The mask 07777 keeps the permission bits together with setuid, setgid and sticky, and drops
    // the file type.
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();

    // The temporary sits beside the target so that rename stays within one file system; mkstemp
    // replaces the six X.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return systemError(errno);
    // fchmod is needed because mkstemp creates the file with owner-only permissions; the steps
    // stop at the first failure, whose errno is taken at once.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // A failing close counts only when nothing failed before, so the first error is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        // When errno was 0 at the failure, EIO is reported.
        return systemError(error ? error : EIO);
    }
    // Syncing the directory makes the rename itself durable; a failure here no longer changes the
    // result, since the new content is already in place.
    const int dir = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return FileResult();
}

}  // namespace corekit
