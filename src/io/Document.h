// Document: the diagram being edited, with its file name and modified state
// (both kept by the map, which the file format and the screenplays address).
// Owns the map; the editor panel and the main window are handed the document
// and read the map through it. Owned by the main window object.
#pragma once

#include <functional>
#include <string>

class Map;

class Document {
public:
    enum class LoadResult {
        // The whole file was read; the map is an unmodified copy of it.
        Loaded,
        // The file was read but elements were left out: the map shows the
        // rest, is marked modified and has no file name, so that saving
        // cannot overwrite the original without the missing parts.
        Partial,
        // The file could not be read or is not well-formed: the open diagram
        // stays as it was.
        Failed,
    };

    // A document with an empty diagram.
    Document();
    ~Document();

    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The diagram; never null. Replaced (and the old one deleted) by a load
    // that does not fail.
    Map* map() const { return mMap; }
    const std::string& fileName() const;
    bool isModified() const;
    void setModified(bool modified);

    // Reads the file into a fresh map and, unless that failed, puts it in
    // place of the open one and calls onMapReplaced with the new map.
    LoadResult load(const std::string& path);
    // Writes the diagram to the file; true on success.
    bool save(const std::string& path);

    // Called after a load replaced the map, before the old map is deleted,
    // so that holders of the map pointer follow it.
    std::function<void(Map*)> onMapReplaced;

private:
    Map* mMap;
};
