// UndoHistory: the undo and redo steps of one diagram. Every change a person
// makes passes through here as one step that knows how to revert and re-apply
// itself; a step stores only what changed (moved shapes and the offset, old
// and new texts, the objects taken out or put in), never a copy of the map.
// Owned by the document, bound to one map for its whole life: a map that
// replaces it gets a fresh history. Objects taken out of the map by a step
// (a deletion that is applied, a creation that is undone) belong to that
// step and are deleted with it.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Map.h"

class Object;
class Shape;
class Connection;
class ConnectionNode;

// One change of the diagram, applied when recorded.
class UndoStep {
public:
    virtual ~UndoStep() = default;
    // Reverts the change on the map; the map is in the state after it.
    virtual void undo(Map& map) = 0;
    // Applies the change again; the map is in the state before it.
    virtual void redo(Map& map) = 0;
    // Heap memory held by the step, for the history's budget.
    virtual size_t bytes() const = 0;
    // A short English name for the debug log.
    virtual const char* name() const = 0;

    bool isApplied() const { return mApplied; }
    void setApplied(bool applied) { mApplied = applied; }
    // What the history counted for the step when it was recorded.
    size_t countedBytes() const { return mCountedBytes; }
    void setCountedBytes(size_t bytes) { mCountedBytes = bytes; }

private:
    bool mApplied = true;
    size_t mCountedBytes = 0;
};

// The outline of a shape: what a resize handle changes.
struct ShapeGeometry {
    std::vector<double> coordinates; // x and y of every vertex node
    double radius = 0;               // circles only
    bool operator==(const ShapeGeometry& other) const
    {
        return coordinates == other.coordinates && radius == other.radius;
    }
    static ShapeGeometry of(const Shape* shape);
    // Puts the outline back and recalculates the shape's derived nodes.
    void applyTo(Shape* shape) const;
};

class UndoHistory {
public:
    static constexpr size_t kDefaultMaxSteps = 1000;
    static constexpr size_t kDefaultMaxBytes = 64u * 1024u * 1024u;

    // A history whose current state is the saved one when the map is not
    // modified.
    explicit UndoHistory(Map* map);
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Adds a step whose change has already been made; drops the redo branch
    // and, beyond the limits, the oldest steps.
    void record(std::unique_ptr<UndoStep> step);
    bool canUndo() const { return mPosition > 0; }
    bool canRedo() const { return mPosition < mSteps.size(); }
    // Reverts or re-applies one step; the map's modified flag then says
    // whether the diagram differs from the state last saved or loaded.
    bool undo();
    bool redo();

    // The current state is the one in the file (after saving).
    void markSaved();
    // The diagram was changed without a step: the current state is not the
    // saved one any more.
    void markModified();
    // Drops every step.
    void clear();

    size_t size() const { return mSteps.size(); }
    size_t position() const { return mPosition; }
    size_t bytes() const { return mBytes; }
    void setLimits(size_t maxSteps, size_t maxBytes);

    // --- the funnel: each makes or records one step ---------------------

    // The shapes were moved by (dx, dy) (they have been moved already).
    void recordMove(const std::vector<Shape*>& shapes, double dx, double dy);
    // The shape's outline changed from `before` to its current one.
    void recordGeometry(Shape* shape, const ShapeGeometry& before);
    // The objects were added to the map (already in its lists).
    void recordInserted(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections);
    // Puts detached objects (fresh ids, indexed or not) into the map at
    // their places as one step, selects them and routes their connections.
    void insertObjects(const ObjectPlaces& places);
    // Takes the shapes, their connections and the given connections out of
    // the map as one step. False when none of them is in the map.
    bool removeObjects(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections);
    // A caption or name changed from `before` to its current text.
    enum class Text { Name, Caption };
    void recordText(Object* object, Text which, const std::string& before);
    // The end `end` (0 or 1) of the connection moved from node `before` to its
    // current node; the connection counters have moved with it. The arrow
    // styles before the move are given because the routing resets the style
    // of an end on a connector.
    void recordReattach(Connection* connection, int end, ConnectionNode* before, int arrow1Before,
                        int arrow2Before);

private:
    void dropOldest();
    void updateModified();

    Map* mMap;
    std::deque<std::unique_ptr<UndoStep>> mSteps;
    size_t mPosition = 0; // steps applied
    // The position of the saved state; -1 when it cannot be reached any more.
    long mSavedPosition = 0;
    size_t mBytes = 0;
    size_t mMaxSteps = kDefaultMaxSteps;
    size_t mMaxBytes = kDefaultMaxBytes;
};
