// BackgroundWrite: one file replaced atomically (writeFileAtomically) on a
// thread of its own, from a buffer the write owns, so that the GUI thread can
// go on drawing frames while the bytes go to disk and are synced. The
// constructor starts the thread; the owner asks done() without blocking and
// calls wait() before it reads the result. The destructor waits as well: a
// write is never cut off by its owner going away or by the program ending.
// Owned by whoever started it (the document for saves, the file commands for
// recovery copies). Only the owner's thread may call its functions.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

class BackgroundWrite {
public:
    // Starts writing `data` to `path`; a new file gets `createMode`. When no
    // thread can be started the file is written before the constructor
    // returns.
    BackgroundWrite(std::string path, std::string data, mode_t createMode);
    ~BackgroundWrite();

    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;

    const std::string& path() const { return mPath; }
    // The write is over, successful or not: wait() returns at once.
    bool done() const { return mDone.load(std::memory_order_acquire); }
    // Blocks until the write is over. May be called more than once.
    void wait();
    // After wait(): whether the file now holds the data, and if not, the
    // system's reason.
    bool ok() const { return mOk; }
    const std::string& reason() const { return mReason; }

private:
    void run();

    const std::string mPath;
    std::string mData;
    const mode_t mCreateMode;
    // Written by the writing thread before mDone is set; read after wait().
    bool mOk = false;
    std::string mReason;
    std::atomic<bool> mDone{false};
    std::thread mThread;
};
