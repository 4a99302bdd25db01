// The document; see Document.h.
#include "Document.h"

#include <memory>

#include "Map.h"
#include "UndoHistory.h"

Document::Document() : mMap(new Map()), mHistory(new UndoHistory(mMap)) {}

Document::~Document()
{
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
    const bool ok = mMap->saveMap(path.c_str());
    mLastError = ok ? std::string() : mMap->mFileError;
    if (ok) mHistory->markSaved();
    return ok;
}

void Document::markSaved()
{
    mHistory->markSaved();
}
