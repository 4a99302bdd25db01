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

void Document::replace(Map* fresh)
{
    Map* old = mMap;
    mMap = fresh;
    if (onMapReplaced) onMapReplaced(mMap);
    delete old;
}

Document::LoadResult Document::load(const std::string& path, PartialLoad partial)
{
    auto fresh = std::make_unique<Map>();
    const bool complete = fresh->loadMap(path.c_str());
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
    replace(new Map());
}

bool Document::save(const std::string& path)
{
    const bool ok = mMap->saveMap(path.c_str());
    mLastError = ok ? std::string() : mMap->mFileError;
    return ok;
}
