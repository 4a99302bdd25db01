// The document; see Document.h.
#include "Document.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "BackgroundWrite.h"
#include "Map.h"
#include "MapWriter.h"
#include "SafeFile.h"
#include "UndoHistory.h"
#include "corekitc.h"

Document::Document() : mMap(new Map()), mHistory(new UndoHistory(mMap)) {}

Document::~Document()
{
    // A save still being written is waited for: the program never ends in
    // the middle of replacing a file.
    mSave.reset();
    delete mHistory;
    delete mMap;
}

const std::string& Document::fileName() const
{
    return mMap->mFilename;
}

bool Document::isModified() const
{
    return mMap->isModified();
}

void Document::setModified(bool modified)
{
    mMap->setModified(modified);
    if (modified)
        mHistory->markModified();
    else
        mHistory->markSaved();
}

void Document::replace(Map* fresh)
{
    // The callers take a pending save's outcome before they replace the
    // diagram; should one still be pending, it belongs to the old map.
    if (mSave) {
        const SaveOutcome outcome = finishSave();
        if (!outcome.ok) CK_ERROR("Saving %s failed: %s", outcome.path.c_str(), mLastError.c_str());
    }
    Map* old = mMap;
    UndoHistory* oldHistory = mHistory;
    mMap = fresh;
    // The holders of the map follow it; a drag still running commits into
    // the old history, which is still the document's during the call.
    if (onMapReplaced) onMapReplaced(mMap);
    // The old history may own objects taken out of the old map: it goes
    // first, then the map.
    mHistory = new UndoHistory(mMap);
    delete oldHistory;
    delete old;
}

Document::LoadResult Document::load(const std::string& path, PartialLoad partial,
                                    std::function<bool(double share)> progress)
{
    auto fresh = std::make_unique<Map>();
    fresh->mLoadProgress = std::move(progress);
    const bool complete = fresh->loadMap(path.c_str());
    fresh->mLoadProgress = nullptr;
    mLoadError = fresh->loadError();
    mLastError = fresh->mFileError;
    // A file that could not be read or parsed leaves the fresh map as it was
    // made: empty, unmodified and without a file name. A partial load marks
    // the map modified.
    if (!complete && !fresh->isModified()) return LoadResult::Failed;
    if (!complete && partial == PartialLoad::Refuse) return LoadResult::Failed;
    fresh->validate();
    replace(fresh.release());
    return complete ? LoadResult::Loaded : LoadResult::Partial;
}

void Document::newDiagram()
{
    mLastError.clear();
    mLoadError.clear();
    replace(new Map());
}

bool Document::save(const std::string& path)
{
    if (mSave) finishSave();
    const bool ok = mMap->saveMap(path.c_str());
    mLastError = ok ? std::string() : mMap->mFileError;
    if (ok) mHistory->markSaved();
    return ok;
}

void Document::markSaved()
{
    mHistory->markSaved();
}

bool Document::startSave(const std::string& path)
{
    if (mSave) finishSave();
    mLastError.clear();
    mSaveRevision = mMap->revision();
    try {
        mSave = std::make_unique<BackgroundWrite>(path, MapWriter::textOf(*mMap), corekit::NewFileMode());
    } catch (const std::bad_alloc&) {
        mLastError = std::strerror(ENOMEM);
        mMap->mFileError = mLastError;
        return false;
    }
    return true;
}

bool Document::saveWritten() const
{
    return mSave && mSave->done();
}

std::string Document::pendingSavePath() const
{
    return mSave ? mSave->path() : std::string();
}

Document::SaveOutcome Document::finishSave()
{
    SaveOutcome outcome;
    if (!mSave) return outcome;
    mSave->wait();
    outcome.path = mSave->path();
    outcome.ok = mSave->ok();
    if (outcome.ok) {
        mLastError.clear();
        mMap->mFilename = outcome.path;
        // A change made while the file was written is not in the file.
        if (mMap->revision() == mSaveRevision) {
            setModified(false);
            outcome.unmodified = true;
        }
    } else {
        mLastError = mSave->reason().empty() ? std::string("write error") : mSave->reason();
        mMap->mFileError = mLastError;
        // The file does not hold the diagram: it stays marked as changed.
        mMap->setModified(true);
    }
    mSave.reset();
    return outcome;
}
