// Document: the diagram being edited, with its file name and modified state
// (both kept by the map, which the file format and the screenplays address)
// and its undo history. Owns the map and the history; the editor panel and the main window are handed the document
// and read the map through it. Owned by the main window object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class BackgroundWrite;
class Map;
class UndoHistory;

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

    // Whether a file that was read only in part may replace the open diagram.
    enum class PartialLoad { Accept, Refuse };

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
    // Also tells the undo history: a diagram marked modified without an undo
    // step is no longer the saved state, one marked unmodified is.
    void setModified(bool modified);

    // Reads the file into a fresh map and, unless that failed, puts it in
    // place of the open one and calls onMapReplaced with the new map.
    // With PartialLoad::Refuse a partial read counts as Failed: the open
    // diagram stays. progress, when given, is called with the share of the
    // work done and cancels the load by returning false.
    LoadResult load(const std::string& path, PartialLoad partial = PartialLoad::Accept,
                    std::function<bool(double share)> progress = {});
    // Why the last load or save failed (the loader's first problem, or the
    // system's error text); empty after one that succeeded.
    const std::string& lastError() const { return mLastError; }
    // The reason the last load gave for failing, in the words of the
    // command-line message ("" after a load that did not fail): the failed
    // map is gone, its reason stays here.
    const std::string& loadError() const { return mLoadError; }
    // Puts an empty, unnamed and unmodified diagram in place of the open one.
    void newDiagram();
    // Writes the diagram to the file; true on success. A save still running
    // in the background is finished first.
    bool save(const std::string& path);

    // Saving without holding up the frames. startSave writes the diagram
    // into memory at once (the state saved is the one of this moment) and
    // hands the bytes to a background thread, which replaces the file
    // atomically. A save still pending is finished first. False, with the
    // reason in lastError(), when the diagram does not fit into memory: then
    // nothing is pending and the document stays as it was.
    bool startSave(const std::string& path);
    // A save was started and its outcome has not been taken by finishSave.
    bool savePending() const { return mSave != nullptr; }
    // The pending save's file is written (or failed): finishSave will not block.
    bool saveWritten() const;
    // The path of the pending save; empty when none is pending.
    std::string pendingSavePath() const;
    struct SaveOutcome {
        bool ok = true;          // the file holds the diagram as it was at startSave
        std::string path;        // the file written
        bool unmodified = false; // the document was marked unmodified
    };
    // Waits for the pending save to be written and takes its outcome. On
    // success the file name becomes the saved path, and the document is
    // marked unmodified only when the map has not changed since startSave
    // (its revision counter is the same). On failure lastError() says why
    // and the document stays modified. With no save pending: ok, nothing done.
    SaveOutcome finishSave();
    // The undo history of the open diagram; never null. A new map brings a
    // fresh history whose saved state is the map as it is then.
    UndoHistory* history() const { return mHistory; }
    // Tells the history that the diagram was written to its file by someone
    // else (the file commands write through the map).
    void markSaved();

    // Gives up the map without deleting it: the caller owns it from now on.
    // Only for the end of the program (the main window leaves a large map to
    // the end of the process); afterwards map() is null and the document may
    // only be deleted.
    Map* releaseMap()
    {
        Map* map = mMap;
        mMap = nullptr;
        return map;
    }

    // Called after a load replaced the map, before the old map is deleted,
    // so that holders of the map pointer follow it.
    std::function<void(Map*)> onMapReplaced;

private:
    // Puts `fresh` in place of the open map, tells onMapReplaced, deletes the
    // old one; the new map gets a fresh undo history.
    void replace(Map* fresh);

    Map* mMap;
    std::string mLoadError;
    UndoHistory* mHistory;
    std::string mLastError;
    // The save being written, and the map's revision when it was started.
    std::unique_ptr<BackgroundWrite> mSave;
    uint64_t mSaveRevision = 0;
};
