// A file written on a thread of its own; see BackgroundWrite.h.
#include "BackgroundWrite.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "MapWriter.h"

BackgroundWrite::BackgroundWrite(std::string path, std::string data, mode_t createMode)
    : mPath(std::move(path)), mData(std::move(data)), mCreateMode(createMode)
{
    try {
        mThread = std::thread(&BackgroundWrite::run, this);
    } catch (const std::system_error&) {
        // No thread to be had (the process is at its limit): the save is
        // still done, only not in the background.
        run();
    }
}

BackgroundWrite::~BackgroundWrite()
{
    wait();
}

void BackgroundWrite::run()
{
    try {
        mOk = writeFileAtomically(mPath, mData, mCreateMode, mReason);
    } catch (const std::bad_alloc&) {
        // The names of the temporary file did not fit into memory.
        mOk = false;
        mReason = std::strerror(ENOMEM);
    }
    // The bytes are on disk or given up: the buffer is not needed any more.
    std::string().swap(mData);
    mDone.store(true, std::memory_order_release);
}

void BackgroundWrite::wait()
{
    if (mThread.joinable()) {
        mThread.join();
    }
}
