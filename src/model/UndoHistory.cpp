/*
 * Keeps a linear history of reversible edits to a Map as a sequence of UndoStep objects with a
 * cursor, mPosition: steps below it are applied, and steps at or above it form the redo branch.
 * The record and insert/remove functions build a step of one of five kinds (move, geometry,
 * objects, text, reattach). record appends it after dropping the redo branch, then trims the
 * oldest steps to the step and byte limits. Each step's undo and redo change the map and then
 * select what they touched. mSavedPosition holds the cursor value of the saved state, or -1, and
 * updateModified sets the map's modified flag from it.
 */
#include "UndoHistory.h"

#include <algorithm>
#include <unordered_set>

#include "Connection.h"
#include "ConnectionNode.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeNode.h"
#include "corekitc.h"

// ---------------------------------------------------------------------------
// Geometry of a shape

ShapeGeometry ShapeGeometry::of(const Shape* shape)
{
    ShapeGeometry geometry;
    // Coordinates are stored flat as x0, y0, x1, y1 and so on, so a triangle gives six values; the
    // radius is filled in only for circles.
    geometry.coordinates.reserve(shape->mShapeNodes.size() * 2);
    for (const ShapeNode* node : shape->mShapeNodes) {
        geometry.coordinates.push_back(node->mX);
        geometry.coordinates.push_back(node->mY);
    }
    if (const ShapeCircle* circle = dynamic_cast<const ShapeCircle*>(shape))
        geometry.radius = circle->mRadius;
    return geometry;
}

void ShapeGeometry::applyTo(Shape* shape) const
{
    // Only as many nodes as both sides cover are written, so the remaining nodes stay where they
    // are; border nodes are not recomputed here.
    for (size_t i = 0; i < shape->mShapeNodes.size() && 2 * i + 1 < coordinates.size(); ++i) {
        shape->mShapeNodes[i]->mX = coordinates[2 * i];
        shape->mShapeNodes[i]->mY = coordinates[2 * i + 1];
    }
    if (ShapeCircle* circle = dynamic_cast<ShapeCircle*>(shape))
        circle->mRadius = radius;
    shape->recalcConnectionNodes();
}

namespace {

// Makes exactly these objects the selection, so that the person sees what
// an undo or redo changed.
void selectOnly(Map& map, const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections)
{
    map.clearAllSelections();
    map.clearNodeSelections();
    // When shapes are given, the connections are ignored; connections are selected only when the
    // shape list is empty.
    if (!shapes.empty()) {
        for (Shape* shape : shapes)
            map.addSelection(shape);
    } else {
        for (Connection* connection : connections)
            map.addSelection(connection);
    }
}

// --- the kinds of steps -----------------------------------------------------

class MoveStep : public UndoStep {
public:
    MoveStep(std::vector<Shape*> shapes, double dx, double dy) : mShapes(std::move(shapes)), mDx(dx), mDy(dy) {}
    void undo(Map& map) override { shift(map, -mDx, -mDy); }
    void redo(Map& map) override { shift(map, mDx, mDy); }
    size_t bytes() const override { return sizeof(*this) + mShapes.capacity() * sizeof(Shape*); }
    const char* name() const override { return "move"; }

private:
    void shift(Map& map, double dx, double dy)
    {
        for (Shape* shape : mShapes) {
            // Each shape moves by the offset and rebuilds its border, then the connections of all
            // moved shapes are recalculated in one call.
            shape->setStepPosition(dx, dy);
            shape->recalcBorderNodes();
        }
        map.recalcConnectionsOfShapes(mShapes);
        selectOnly(map, mShapes, {});
    }
    std::vector<Shape*> mShapes;
    double mDx, mDy;
};

class GeometryStep : public UndoStep {
public:
    GeometryStep(Shape* shape, ShapeGeometry before, ShapeGeometry after)
        : mShape(shape), mBefore(std::move(before)), mAfter(std::move(after))
    {
    }
    void undo(Map& map) override { put(map, mBefore); }
    void redo(Map& map) override { put(map, mAfter); }
    size_t bytes() const override
    {
        return sizeof(*this) + (mBefore.coordinates.capacity() + mAfter.coordinates.capacity()) * sizeof(double);
    }
    const char* name() const override { return "resize"; }

private:
    void put(Map& map, const ShapeGeometry& geometry)
    {
        // applyTo already places the shape's own connection nodes; the map then reroutes the
        // connections attached to them.
        geometry.applyTo(mShape);
        map.recalcConnectionsOfShape(mShape);
        selectOnly(map, {mShape}, {});
    }
    Shape* mShape;
    ShapeGeometry mBefore, mAfter;
};

// Objects put into the map (a creation, a paste) or taken out (a deletion).
// The step owns the objects while they are out of the map.
class ObjectsStep : public UndoStep {
public:
    enum class Kind { Insert, Remove };
    ObjectsStep(Kind kind, ObjectPlaces places) : mKind(kind), mPlaces(std::move(places)) {}
    ~ObjectsStep() override
    {
        // The step owns the objects exactly while they are out of the map: a Remove step still
        // applied (true == true), or an Insert step that was undone (false == false).
        const bool ownsObjects = (mKind == Kind::Remove) == isApplied();
        if (!ownsObjects)
            return;
        // Connections go first, since their end nodes belong to the shapes deleted after them.
        for (auto& [index, connection] : mPlaces.connections) {
            (void)index;
            delete connection;
        }
        for (auto& [index, shape] : mPlaces.shapes) {
            (void)index;
            delete shape;
        }
    }
    // For an Insert step undo takes the objects out and redo puts them back; a Remove step does
    // the reverse.
    void undo(Map& map) override { mKind == Kind::Insert ? takeOut(map) : putIn(map); }
    void redo(Map& map) override { mKind == Kind::Insert ? putIn(map) : takeOut(map); }
    size_t bytes() const override
    {
        // The objects themselves: the nodes of the shapes and the connection
        // records are what the step keeps alive.
        size_t total = sizeof(*this) + (mPlaces.shapes.capacity() + mPlaces.connections.capacity()) * 16;
        for (const auto& entry : mPlaces.shapes) {
            const Shape* shape = entry.second;
            total += 512 + (shape->mShapeNodes.size() + shape->mBorderNodes.size() +
                            shape->mConnectionNodes.size()) *
                               sizeof(ConnectionNode);
        }
        total += mPlaces.connections.size() * sizeof(Connection);
        return total;
    }
    const char* name() const override { return mKind == Kind::Insert ? "insert" : "remove"; }

private:
    void takeOut(Map& map)
    {
        map.detachObjects(mPlaces);
        // Nothing that was taken out can stay selected, so the whole selection is cleared.
        map.clearAllSelections();
    }
    void putIn(Map& map)
    {
        map.attachObjects(mPlaces);
        std::vector<Shape*> shapes;
        std::vector<Connection*> connections;
        for (const auto& entry : mPlaces.shapes)
            shapes.push_back(entry.second);
        for (const auto& entry : mPlaces.connections)
            connections.push_back(entry.second);
        selectOnly(map, shapes, connections);
        // Connections that had lost their way (a shape hidden by an undo)
        // are routed again with everything back in place.
        for (Connection* connection : connections)
            connection->recalcPositions();
    }
    Kind mKind;
    ObjectPlaces mPlaces;
};

class TextStep : public UndoStep {
public:
    TextStep(Object* object, UndoHistory::Text which, std::string before, std::string after)
        : mObject(object), mWhich(which), mBefore(std::move(before)), mAfter(std::move(after))
    {
    }
    void undo(Map& map) override { put(map, mBefore); }
    void redo(Map& map) override { put(map, mAfter); }
    size_t bytes() const override { return sizeof(*this) + mBefore.capacity() + mAfter.capacity(); }
    const char* name() const override { return mWhich == UndoHistory::Text::Name ? "name" : "caption"; }

private:
    void put(Map& map, const std::string& text)
    {
        Shape* shape = dynamic_cast<Shape*>(mObject);
        Connection* connection = dynamic_cast<Connection*>(mObject);
        if (mWhich == UndoHistory::Text::Name)
            mObject->setName(text.c_str());
        else if (shape)
            shape->setCaption(text);
        else if (connection)
            connection->setCaption(text.c_str());
        map.changed();
        if (shape)
            selectOnly(map, {shape}, {});
        else if (connection)
            selectOnly(map, {}, {connection});
    }
    Object* mObject;
    UndoHistory::Text mWhich;
    std::string mBefore, mAfter;
};

class ReattachStep : public UndoStep {
public:
    struct End {
        ConnectionNode* node;
        int arrow1, arrow2;
    };
    ReattachStep(Connection* connection, int end, End before, End after)
        : mConnection(connection), mEnd(end), mBefore(before), mAfter(after)
    {
    }
    // Undo runs the same change backwards by swapping the from and to ends.
    void undo(Map& map) override { put(map, mAfter, mBefore); }
    void redo(Map& map) override { put(map, mBefore, mAfter); }
    size_t bytes() const override { return sizeof(*this); }
    const char* name() const override { return "reattach"; }

private:
    void put(Map& map, const End& from, const End& to)
    {
        // A reference into the connection's node list, so assigning it below rewires that end.
        ConnectionNode*& end = mConnection->mConnectionNodes[mEnd];
        // The connection count moves from the old node's shape to the new one; a null node changes
        // no count.
        if (from.node && from.node->mParentShape)
            from.node->mParentShape->mConnectionCount--;
        if (to.node && to.node->mParentShape)
            to.node->mParentShape->mConnectionCount++;
        end = to.node;
        mConnection->mArrow1Style = to.arrow1;
        mConnection->mArrow2Style = to.arrow2;
        mConnection->recalcPositions();
        map.changed();
        selectOnly(map, {}, {mConnection});
    }
    Connection* mConnection;
    int mEnd;
    End mBefore, mAfter;
};

} // namespace

// ---------------------------------------------------------------------------
// The history

UndoHistory::UndoHistory(Map* map) : mMap(map), mSavedPosition(map && !map->isModified() ? 0 : -1) {}

UndoHistory::~UndoHistory()
{
    clear();
}

void UndoHistory::clear()
{
    // Newest first: a step may refer to objects that an older step owns.
    while (!mSteps.empty())
        mSteps.pop_back();
    // With no steps left the cursor is 0, which is the saved state only if the map is unmodified
    // now.
    mPosition = 0;
    mBytes = 0;
    mSavedPosition = mMap && !mMap->isModified() ? 0 : -1;
}

void UndoHistory::setLimits(size_t maxSteps, size_t maxBytes)
{
    // At least one step is always allowed, and the byte limit never drops the last remaining step,
    // so a single step larger than maxBytes is still kept.
    mMaxSteps = std::max<size_t>(1, maxSteps);
    mMaxBytes = maxBytes;
    while (mSteps.size() > mMaxSteps || (mBytes > mMaxBytes && mSteps.size() > 1))
        dropOldest();
}

void UndoHistory::record(std::unique_ptr<UndoStep> step)
{
    if (!step)
        return;
    // The redo branch goes, newest first.
    while (mSteps.size() > mPosition) {
        mBytes -= mSteps.back()->countedBytes();
        mSteps.pop_back();
    }
    // A saved state beyond the cursor lay on the redo branch just discarded and can no longer be
    // reached.
    if (mSavedPosition > static_cast<long>(mPosition))
        mSavedPosition = -1;
    CK_INFO("Undo step: %s", step->name());
    // The step arrives already carried out, so it is marked applied; its size is measured once and
    // that same figure is subtracted later, which keeps mBytes consistent.
    step->setApplied(true);
    step->setCountedBytes(step->bytes());
    mBytes += step->countedBytes();
    mSteps.push_back(std::move(step));
    ++mPosition;
    while (mSteps.size() > mMaxSteps || (mBytes > mMaxBytes && mSteps.size() > 1))
        dropOldest();
    updateModified();
}

void UndoHistory::dropOldest()
{
    // Removing the front step shifts every index down by one, so the cursor and a saved position
    // of 2 both move down, the latter to 1.
    mBytes -= mSteps.front()->countedBytes();
    mSteps.pop_front();
    --mPosition;
    if (mSavedPosition >= 0)
        --mSavedPosition; // 0 becomes -1: the saved state is gone
}

bool UndoHistory::undo()
{
    if (!canUndo())
        return false;
    // The step just below the cursor is the newest applied one.
    UndoStep* step = mSteps[mPosition - 1].get();
    CK_INFO("Undo: %s", step->name());
    step->undo(*mMap);
    step->setApplied(false);
    --mPosition;
    updateModified();
    return true;
}

bool UndoHistory::redo()
{
    if (!canRedo())
        return false;
    UndoStep* step = mSteps[mPosition].get();
    CK_INFO("Redo: %s", step->name());
    step->redo(*mMap);
    step->setApplied(true);
    ++mPosition;
    updateModified();
    return true;
}

void UndoHistory::markSaved()
{
    mSavedPosition = static_cast<long>(mPosition);
}

void UndoHistory::markModified()
{
    // A change made outside the history while at the saved cursor leaves the saved state
    // unreachable.
    if (mSavedPosition == static_cast<long>(mPosition))
        mSavedPosition = -1;
}

void UndoHistory::updateModified()
{
    // The map is modified whenever the cursor is off the saved position; -1 never matches, so it
    // stays modified until the next markSaved.
    mMap->setModified(mSavedPosition != static_cast<long>(mPosition));
}

// ---------------------------------------------------------------------------
// The funnel

void UndoHistory::recordMove(const std::vector<Shape*>& shapes, double dx, double dy)
{
    // An empty shape list or a zero offset records nothing.
    if (shapes.empty() || (dx == 0 && dy == 0))
        return;
    record(std::make_unique<MoveStep>(shapes, dx, dy));
}

void UndoHistory::recordGeometry(Shape* shape, const ShapeGeometry& before)
{
    if (!shape)
        return;
    // The caller passes the geometry taken before its change and the current one is read here;
    // equal geometries record nothing.
    ShapeGeometry after = ShapeGeometry::of(shape);
    if (after == before)
        return;
    record(std::make_unique<GeometryStep>(shape, before, std::move(after)));
}

void UndoHistory::recordInserted(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections)
{
    ObjectPlaces places = mMap->placesOf(shapes, connections);
    // Objects for which the map yields no places leave an empty result, and nothing is recorded.
    if (places.empty())
        return;
    record(std::make_unique<ObjectsStep>(ObjectsStep::Kind::Insert, std::move(places)));
}

void UndoHistory::insertObjects(const ObjectPlaces& places)
{
    if (places.empty())
        return;
    // Unlike recordInserted, these objects are not in the map yet: the step starts unapplied, so
    // it owns them, then redo attaches them and record marks the step applied.
    auto step = std::make_unique<ObjectsStep>(ObjectsStep::Kind::Insert, places);
    // The objects are out of the map until the first redo puts them in.
    step->setApplied(false);
    step->redo(*mMap);
    record(std::move(step));
}

bool UndoHistory::removeObjects(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections)
{
    // The connections of the shapes go with them.
    std::vector<Connection*> allConnections = connections;
    // seen starts with the listed connections, so a connection that is listed and also touches a
    // removed shape, or touches two of them, is taken only once.
    std::unordered_set<const Connection*> seen(connections.begin(), connections.end());
    for (Shape* shape : shapes) {
        std::vector<Connection*> touching;
        mMap->getConnectionsOfShape(shape, touching);
        for (Connection* connection : touching)
            if (seen.insert(connection).second)
                allConnections.push_back(connection);
    }
    ObjectPlaces places = mMap->placesOf(shapes, allConnections);
    if (places.empty())
        return false;
    // The objects leave the map before the step is recorded as applied, which hands their
    // ownership to the step.
    mMap->detachObjects(places);
    record(std::make_unique<ObjectsStep>(ObjectsStep::Kind::Remove, std::move(places)));
    return true;
}

void UndoHistory::recordText(Object* object, Text which, const std::string& before)
{
    if (!object)
        return;
    // The new text is read from the object now, so the caller passes the text from before its
    // edit; a null caption counts as empty.
    std::string after;
    if (which == Text::Name) {
        after = object->getName();
    } else if (Shape* shape = dynamic_cast<Shape*>(object)) {
        after = shape->getCaption() ? shape->getCaption() : "";
    } else if (Connection* connection = dynamic_cast<Connection*>(object)) {
        after = connection->getCaption() ? connection->getCaption() : "";
    }
    if (after == before)
        return;
    record(std::make_unique<TextStep>(object, which, before, std::move(after)));
}

void UndoHistory::recordReattach(Connection* connection, int end, ConnectionNode* before, int arrow1Before,
                                 int arrow2Before)
{
    // Only ends 0 and 1 exist, and a connection with fewer than two nodes is ignored.
    if (!connection || end < 0 || end > 1 || connection->mConnectionNodes.size() < 2)
        return;
    ConnectionNode* after = connection->mConnectionNodes[end];
    if (after == before)
        return;
    // The arrow styles are captured together with the node, so undo and redo restore both.
    record(std::make_unique<ReattachStep>(connection, end, ReattachStep::End{before, arrow1Before, arrow2Before},
                                          ReattachStep::End{after, connection->mArrow1Style,
                                                            connection->mArrow2Style}));
}
