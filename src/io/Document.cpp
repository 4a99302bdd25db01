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
}

Document::LoadResult Document::load(const std::string& path)
{
    auto fresh = std::make_unique<Map>();
    const bool complete = fresh->loadMap(path.c_str());
    // A file that could not be read or parsed leaves the fresh map as it was
    // made: empty, unmodified and without a file name. A partial load marks
    // the map modified.
    if (!complete && !fresh->isModified()) return LoadResult::Failed;
    fresh->validate();
    replace(fresh.release());
    return complete ? LoadResult::Loaded : LoadResult::Partial;
}

bool Document::save(const std::string& path)
{
    if (!mMap->saveMap(path.c_str())) return false;
    mHistory->markSaved();
    return true;
}

void Document::replace(Map* fresh)
{
    if (fresh == nullptr || fresh == mMap) return;
    // The old history may own objects taken out of the old map: it goes
    // first, then the map.
    delete mHistory;
    mHistory = nullptr;
    Map* old = mMap;
    mMap = fresh;
    mHistory = new UndoHistory(mMap);
    if (onMapReplaced) onMapReplaced(mMap);
    delete old;
}

void Document::markSaved()
{
    mHistory->markSaved();
}
