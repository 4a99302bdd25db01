// The document; see Document.h.
#include "Document.h"

#include <memory>

#include "Map.h"

Document::Document() : mMap(new Map()) {}

Document::~Document()
{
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
    Map* old = mMap;
    mMap = fresh.release();
    if (onMapReplaced) onMapReplaced(mMap);
    delete old;
    return complete ? LoadResult::Loaded : LoadResult::Partial;
}

bool Document::save(const std::string& path)
{
    return mMap->saveMap(path.c_str());
}
