#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The folder of a path, "." for a bare file name.
std::string folderOf(const std::string& path)
{
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

mode_t currentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

AtomicFile::AtomicFile(std::string targetPath) : mTarget(std::move(targetPath)) {}

AtomicFile::~AtomicFile() { abort(); }

bool AtomicFile::fail(int errnum)
{
    mError = std::strerror(errnum);
    abort();
    return false;
}

bool AtomicFile::open()
{
    abort();
    mWriteError = 0;
    mError.clear();

    // Writing through a symbolic link replaces the file it points to and
    // keeps the link (followed up to a sane depth).
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(mTarget.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::error_code ec;
        fs::path link = fs::read_symlink(mTarget, ec);
        if (ec)
            return fail(ec.value());
        mTarget = link.is_absolute() ? link.string() : (fs::path(folderOf(mTarget)) / link).string();
    }

    struct stat st;
    if (lstat(mTarget.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        if (!S_ISREG(st.st_mode))
            return fail(EINVAL);
    }

    std::string pattern = (fs::path(folderOf(mTarget)) / ("." + fs::path(mTarget).filename().string() + ".XXXXXX")).string();
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    mTempPath = pattern;
    mStream = fdopen(fd, "wb");
    if (!mStream) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    return true;
}

void AtomicFile::setWriteError(int errnum)
{
    if (mWriteError == 0)
        mWriteError = errnum != 0 ? errnum : EIO;
}

bool AtomicFile::commit()
{
    if (!mStream)
        return fail(EBADF);

    if (mWriteError != 0)
        return fail(mWriteError);
    if (fflush(mStream) != 0 || ferror(mStream))
        return fail(errno != 0 ? errno : EIO);
    int fd = fileno(mStream);

    // The permissions of the file that is replaced, or those of a new file.
    struct stat st;
    mode_t mode = (stat(mTarget.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    if (fchmod(fd, mode) != 0)
        return fail(errno);
    if (fsync(fd) != 0)
        return fail(errno);
    FILE* stream = mStream;
    mStream = nullptr;
    if (fclose(stream) != 0)
        return fail(errno);

    if (rename(mTempPath.c_str(), mTarget.c_str()) != 0)
        return fail(errno);
    mTempPath.clear();

    // The rename itself becomes durable with the folder.
    int dir = ::open(folderOf(mTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFile::abort()
{
    if (mStream) {
        fclose(mStream);
        mStream = nullptr;
    }
    if (!mTempPath.empty()) {
        unlink(mTempPath.c_str());
        mTempPath.clear();
    }
}
