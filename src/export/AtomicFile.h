// AtomicFile: writes a file so that the target either keeps its old content
// or gets the complete new one. The data goes into a temporary file in the
// target's folder, which commit() flushes, syncs and renames over the target;
// destroying an uncommitted AtomicFile removes the temporary file. Owns the
// temporary file and its stream.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
public:
    explicit AtomicFile(std::string targetPath);
    ~AtomicFile();

    // Creates the temporary file. False (with error()) when the folder does
    // not exist or cannot be written, or when the target exists and is not a
    // regular file (a folder, device or pipe is never replaced).
    bool open();

    // The stream to write to while open, else null.
    FILE* stream() const { return mStream; }

    // Records a failure of the writer (errno value), so that commit() fails
    // with that reason even when the stream itself saw no error.
    void setWriteError(int errnum);
    // The errno value recorded by setWriteError, 0 when none.
    int writeError() const { return mWriteError; }

    // Flushes, syncs and closes the temporary file, gives it the permissions
    // a new file (or the replaced file) has, renames it over the target and
    // syncs the folder. False (with error()) on any failure; the temporary
    // file is then gone and the target unchanged.
    bool commit();

    // Removes the temporary file without touching the target.
    void abort();

    // The system's reason of the last failure ("No space left on device").
    const std::string& error() const { return mError; }
    // The file that is written in the end (a symbolic link's target).
    const std::string& targetPath() const { return mTarget; }

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

private:
    bool fail(int errnum);

    std::string mTarget;
    std::string mTempPath;
    FILE* mStream = nullptr;
    int mWriteError = 0;
    std::string mError;
};
