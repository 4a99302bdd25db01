#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "SafeFile.h"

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
    // keeps the link. A folder is refused as the system names it, anything
    // else that is not a regular file as an invalid target.
    std::string target;
    const corekit::FileResult resolved = corekit::ResolveWriteTarget(mTarget, target);
    if (resolved.status == corekit::FileStatus::NotRegular)
        return fail(EINVAL);
    if (!resolved.ok())
        return fail(resolved.error);
    mTarget = target;

    const std::string folder = corekit::DirectoryOf(mTarget);
    std::string pattern = folder + "/." + mTarget.substr(mTarget.rfind('/') + 1) + ".XXXXXX";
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
    mode_t mode = (stat(mTarget.c_str(), &st) == 0) ? (st.st_mode & 07777) : corekit::NewFileMode();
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
    int dir = ::open(corekit::DirectoryOf(mTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
