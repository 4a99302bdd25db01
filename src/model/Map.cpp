/*
 * Holds the diagram as a list of layers, each with its own shapes and connections, plus an id
 * index, the selection lists and a revision counter. Each editing call works on currentLayer() and
 * bumps the revision with changed() so the editor redraws; edits of content also set mModified.
 * Shapes are kept front to back: hit tests take the first match and drawing walks the list
 * backwards, so the front entry is hit first and drawn last. Deletion and detach paths drop
 * connections, index entries and selection entries before the objects leave. detachObjects and
 * attachObjects take objects out and put them back at recorded indices without deleting them.
 */
#include "Map.h"

#include <algorithm>
#include <iostream>
#include <typeinfo>
#include <unordered_set>

#include "Arrow.h"
#include "Connection.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "ViewCulling.h"
#include "corekitc.h"

namespace {

// Erases only the first match, which is enough to deselect because the selection lists hold each
// object once. Comparison is by address, so callers can pass a pointer of a related type.
template <class T> void removeFirst(std::vector<T*>& list, const void* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

// Address comparison only; the item is never dereferenced.
template <class T> bool contains(const std::vector<T*>& list, const void* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Debug name of a shape's kind in the map dump.
const char* dumpTypeName(Shape* shape)
{
    if (!shape)
        return "Unknown Shape";
    // typeid of the dereferenced shape gives its dynamic type, so only exact classes match;
    // ShapeTriangle and any class not named here print as "Shape".
    const std::type_info& type = typeid(*shape);
    if (type == typeid(ShapeRectangle))
        return "Rectangle";
    if (type == typeid(ShapePolygon))
        return "Polygon";
    if (type == typeid(ShapeDiamond))
        return "Diamond";
    if (type == typeid(ShapeCircle))
        return "Circle";
    if (type == typeid(ShapeConnector))
        return "Link";
    if (type == typeid(ShapeImage))
        return "Image";
    return "Shape";
}

}  // namespace

Map::Map()
    : mModified(false),
      mRevision(0),
      mIdMgr(nullptr),
      mSelectedConnectionNode(nullptr),
      mFilename(""),
      mCurrentMapLayer(0),
      mMapInitScript(""),
      mMapName(""),
      mViewBoundingBox{0, 0, 0, 0}
{
    // The id manager gets this map so it can probe the id index. The first layer is required
    // because currentLayer() indexes mMapLayer with mCurrentMapLayer, which starts at 0.
    mIdMgr = new IdMgr(this);
    mMapLayer.push_back(new MapLayer(this));
    // The arrow tables must be filled before the first connection exists.
    InitArrows();
}

Map::~Map()
{
    CK_INFO("Destroying map");
    // Only logs once per layer; all deletion happens in deleteAllObjects.
    for (size_t i = 0; i < mMapLayer.size(); ++i)
        CK_INFO("Iterate through layers");
    // The map owns its diagram: shapes and connections go with it.
    deleteAllObjects();
    // Deleted only after the objects are gone.
    delete mIdMgr;
}

void Map::deleteAllObjects()
{
    // Connections first: they refer to the shapes' connection nodes.
    for (MapLayer* layer : mMapLayer) {
        for (Connection* connection : layer->mConnections)
            delete connection;
        layer->mConnections.clear();
    }
    for (MapLayer* layer : mMapLayer) {
        for (Shape* shape : layer->mShapes)
            delete shape;
        layer->mShapes.clear();
    }
    // Layers go only after their lists are emptied, and mMapLayer is left empty: a caller that
    // keeps using the map must push a new layer first, as clear() does.
    for (MapLayer* layer : mMapLayer)
        delete layer;
    mMapLayer.clear();
    // The index and every selection list would otherwise point to freed objects. The id counter is
    // not touched.
    mObjectsById.clear();
    mSelectedConnectionNode = nullptr;
    mSelectedShapeNodes.clear();
    mSelectedShapes.clear();
    mSelectedConnections.clear();
}

void Map::setModified(bool modified)
{
    // The revision goes up even when the flag keeps its value, so setting the flag alone triggers
    // a redraw.
    changed();
    mModified = modified;
}

// ---------------------------------------------------------------------------
// Factories

ShapeRectangle* Map::addRectangle(double x1, double y1, double x2, double y2)
{
    // Each factory bumps the revision before the layer creates the object and sets mModified
    // afterwards; all creation work is in the MapLayer call.
    changed();
    ShapeRectangle* shape = currentLayer()->addRectangle(x1, y1, x2, y2, 0);
    mModified = true;
    return shape;
}

ShapeTriangle* Map::addTriangle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    changed();
    ShapeTriangle* shape = currentLayer()->addTriangle(x1, y1, x2, y2, x3, y3);
    mModified = true;
    return shape;
}

ShapeImage* Map::addImage(double x1, double y1, double x2, double y2)
{
    changed();
    ShapeImage* shape = currentLayer()->addImage(x1, y1, x2, y2);
    mModified = true;
    return shape;
}

ShapeDiamond* Map::addDiamond(double x1, double y1, double x2, double y2)
{
    changed();
    ShapeDiamond* shape = currentLayer()->addDiamond(x1, y1, x2, y2);
    mModified = true;
    return shape;
}

ShapeCircle* Map::addCircle(double x, double y, double radius)
{
    changed();
    ShapeCircle* shape = currentLayer()->addCircle(x, y, radius);
    mModified = true;
    return shape;
}

ShapePolygon* Map::addPolygon(double x1, double y1, double x2, double y2)
{
    changed();
    ShapePolygon* shape = currentLayer()->addPolygon(x1, y1, x2, y2);
    mModified = true;
    return shape;
}

ShapeConnector* Map::addConnectorLink(double x, double y)
{
    changed();
    ShapeConnector* shape = currentLayer()->addConnectorLink(x, y);
    mModified = true;
    return shape;
}

Connection* Map::addConnection(Shape* from, int fromNode, Shape* to, int toNode)
{
    // A connection needs two shapes and existing connection nodes on both.
    auto validNode = [](Shape* shape, int index) {
        // Example: a shape with 4 connection nodes accepts indices 0 to 3. Index 4, index -1 or a
        // null shape fails.
        return shape && index >= 0 && static_cast<size_t>(index) < shape->mConnectionNodes.size();
    };
    if (!validNode(from, fromNode) || !validNode(to, toNode)) {
        // A refused connection leaves the revision and mModified untouched and returns nullptr, so
        // callers must check the result.
        CK_ERROR("Refusing a connection to a missing shape or connection node (%d, %d)", fromNode, toNode);
        return nullptr;
    }
    changed();
    Connection* connection = currentLayer()->addConnection(from, fromNode, to, toNode);
    mModified = true;
    return connection;
}

void Map::addShapeOnTop(Shape* shape)
{
    changed();
    MapLayer* layer = currentLayer();
    // The front of the list is the top. Hit tests return the first match and drawShapes draws the
    // list backwards, so this shape is hit first and drawn last.
    layer->mShapes.insert(layer->mShapes.begin(), shape);
    // Indexed under the id the shape already has; no id is allocated here.
    indexObject(shape);
    mModified = true;
}

// ---------------------------------------------------------------------------
// Deletion

bool Map::deleteShape(Shape* shape)
{
    // Revision and modified flag change even when the shape is not in the current layer and false
    // is returned.
    changed();
    mModified = true;
    // Cleared before the membership test, so a connection node selection on this shape goes away
    // for any shape passed in.
    if (mSelectedConnectionNode && mSelectedConnectionNode->mParentShape == shape)
        mSelectedConnectionNode = nullptr;
    MapLayer* layer = currentLayer();
    // Only the current layer is searched.
    if (!contains(layer->mShapes, shape))
        return false;
    // Connections left on the shape would keep pointers to its nodes, and
    // selection entries would point to freed memory: remove both first.
    std::vector<Connection*> attached;
    // The list only tells whether any connection exists; deleteConnectionsOfShape then walks every
    // layer on its own.
    getConnectionsOfShape(shape, attached);
    if (!attached.empty())
        deleteConnectionsOfShape(shape);
    removeFirst(mSelectedShapes, shape);
    // Every selected node whose parent is this shape is removed, not just the first.
    mSelectedShapeNodes.erase(std::remove_if(mSelectedShapeNodes.begin(), mSelectedShapeNodes.end(),
                                             [shape](ShapeNode* n) { return n->mParentShape == shape; }),
                              mSelectedShapeNodes.end());
    // MapLayer takes the shape out of its list and deletes it.
    return layer->deleteShape(shape);
}

bool Map::deleteConnection(Connection* connection)
{
    changed();
    mModified = true;
    MapLayer* layer = currentLayer();
    // Only the current layer is searched. A connection from another layer returns false after the
    // revision and the flag have already changed.
    if (!contains(layer->mConnections, connection))
        return false;
    removeFirst(mSelectedConnections, connection);
    return layer->deleteConnection(connection);
}

bool Map::deleteConnectionsOfShape(Shape* shape)
{
    changed();
    for (MapLayer* layer : mMapLayer) {
        CK_INFO("Iterate through layers");
        auto& list = layer->mConnections;
        // i only advances past connections that are kept, because erasing shifts the next
        // connection into slot i. Example: list [A, B, C] with B dependent: at i = 1, B is erased,
        // C moves to index 1 and is tested next.
        for (size_t i = 0; i < list.size();) {
            Connection* connection = list[i];
            CK_INFO("Iterate through connections (current connection id %ld)", connection->getId());
            bool dependent = false;
            CK_INFO("Iterate through connection-nodes");
            // Every node is checked, not only the ends. A null node is logged and skipped, and it
            // does not make the connection dependent.
            for (ConnectionNode* node : connection->mConnectionNodes) {
                if (!node) {
                    CK_ERROR("Connection %ld with at least one NULL-node was hit", connection->getId());
                    continue;
                }
                CK_INFO("Comparing with shapes");
                if (node->mParentShape == shape) {
                    CK_INFO("Found connection %ld/%ld which depends on a removed shape %ld",
                            connection->getId(), node->getId(), shape ? shape->getId() : -1L);
                    dependent = true;
                }
            }
            if (!dependent) {
                CK_INFO("Iterate through connection - Next");
                ++i;
                continue;
            }
            CK_INFO("Removing connection %ld", connection->getId());
            // Only the first two nodes count as ends. A connection with both ends on the same
            // shape lowers that shape's counter twice.
            for (size_t k = 0; k < 2 && k < connection->mConnectionNodes.size(); ++k) {
                ConnectionNode* node = connection->mConnectionNodes[k];
                if (node && node->mParentShape)
                    node->mParentShape->mConnectionCount--;
            }
            // Unindexed and deselected before delete, so neither the index nor the selection keeps
            // the freed pointer.
            unindexObject(connection);
            // A deleted connection must not stay selected.
            mSelectedConnections.erase(
                std::remove(mSelectedConnections.begin(), mSelectedConnections.end(), connection),
                mSelectedConnections.end());
            list.erase(list.begin() + static_cast<long>(i));
            delete connection;
        }
    }
    CK_INFO("FINISHED");
    mModified = true;
    // Always true, also when nothing was removed.
    return true;
}

// ---------------------------------------------------------------------------
// Queries

bool Map::getConnectionsOfShape(Shape* shape, std::vector<Connection*>& out)
{
    // out is cleared first, so anything the caller left in it is lost. A connection is pushed once
    // for each of its nodes on the shape, not only for its two ends.
    out.clear();
    for (MapLayer* layer : mMapLayer)
        for (Connection* connection : layer->mConnections)
            for (ConnectionNode* node : connection->mConnectionNodes) {
                if (!node) {
                    CK_ERROR("Connection %ld with at least one NULL-node was hit", connection->getId());
                    continue;
                }
                if (node->mParentShape == shape)
                    out.push_back(connection);
            }
    // Always true; an empty out means there is no such connection.
    return true;
}

bool Map::recalcConnectionsOfShape(Shape* shape)
{
    changed();
    for (MapLayer* layer : mMapLayer)
        for (Connection* connection : layer->mConnections)
            for (size_t i = 0; i < connection->mConnectionNodes.size(); ++i) {
                ConnectionNode* node = connection->mConnectionNodes[i];
                if (!node) {
                    CK_ERROR("Connection %ld with at least one NULL-node was hit", connection->getId());
                    continue;
                }
                // recalcPositions runs once per matching node, so a connection with two nodes on
                // the shape is rerouted twice.
                if (node->mParentShape == shape)
                    connection->recalcPositions();
            }
    return true;
}

bool Map::recalcConnectionsOfShapes(const std::vector<Shape*>& shapes)
{
    // A single shape goes to the per-shape walk, which bumps the revision itself.
    if (shapes.size() == 1)
        return recalcConnectionsOfShape(shapes.front());
    changed();
    // Empty input still bumps the revision.
    if (shapes.empty())
        return true;
    // One walk over the connections for the whole set instead of one walk per
    // shape: moving a large selection stays linear in the size of the map.
    const std::unordered_set<const Shape*> moved(shapes.begin(), shapes.end());
    for (MapLayer* layer : mMapLayer)
        for (Connection* connection : layer->mConnections) {
            bool touches = false;
            for (ConnectionNode* node : connection->mConnectionNodes) {
                if (!node) {
                    CK_ERROR("Connection %ld with at least one NULL-node was hit", connection->getId());
                    continue;
                }
                // touches stays set once any node matches. Each connection is therefore rerouted
                // at most once, even if both of its ends moved.
                if (moved.count(node->mParentShape))
                    touches = true;
            }
            if (touches)
                connection->recalcPositions();
        }
    return true;
}

bool Map::isAvailable(Connection* connection)
{
    // Membership by address across all layers; the connection is not dereferenced.
    for (MapLayer* layer : mMapLayer)
        if (contains(layer->mConnections, connection))
            return true;
    return false;
}

Object* Map::getObjectById(long id)
{
    // IdMgr treats a nullptr result as a free id.
    return mObjectsById.find(id);
}

// dynamic_cast yields null when the id is free or the object under it is not a Shape.
Shape* Map::getShapeById(long id) { return dynamic_cast<Shape*>(getObjectById(id)); }

// Null when the id is free or the object under it is not a Connection.
Connection* Map::getConnectionById(long id) { return dynamic_cast<Connection*>(getObjectById(id)); }

// ---------------------------------------------------------------------------
// Hit tests

Shape* Map::hitTest(double x, double y)
{
    // Layers in order, shapes front to back, and the first hit wins. When shapes overlap, the one
    // drawn on top is the one returned.
    for (MapLayer* layer : mMapLayer)
        for (Shape* shape : layer->mShapes)
            if (shape->hitTest(x, y) != 0)
                return shape;
    return nullptr;
}

Shape* Map::hitBorderTest(double x, double y)
{
    for (MapLayer* layer : mMapLayer)
        for (Shape* shape : layer->mShapes)
            if (shape->hitBorderTest(x, y) != 0)
                return shape;
    return nullptr;
}

Connection* Map::hitConnectionNodeTest(double x, double y, ConnectionNode** node)
{
    for (MapLayer* layer : mMapLayer)
        for (Connection* connection : layer->mConnections) {
            ConnectionNode* hit = nullptr;
            // -1 means no hit. The node pointer is written only on a hit, so after a miss the
            // caller's variable keeps its old value.
            if (connection->hitTest(x, y, &hit) != -1) {
                if (node)
                    *node = hit;
                return connection;
            }
        }
    return nullptr;
}

Connection* Map::hitConnectionTest(double x, double y)
{
    // Same first-match order as the shape tests, applied to connections.
    for (MapLayer* layer : mMapLayer)
        for (Connection* connection : layer->mConnections)
            if (connection->isBetween(x, y))
                return connection;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Selection. A list never holds the same object twice: selecting a selected
// object again changes nothing, so one removal always deselects it and a
// moved selection moves every shape once.

void Map::addSelection(ShapeNode* node)
{
    changed();
    if (!contains(mSelectedShapeNodes, node))
        mSelectedShapeNodes.push_back(node);
}

void Map::addSelection(Shape* shape)
{
    // A shape joins the shape selection and ends any connection selection; node selections stay.
    changed();
    if (!contains(mSelectedShapes, shape))
        mSelectedShapes.push_back(shape);
    mSelectedConnections.clear();
}

void Map::addSelection(Connection* connection)
{
    // A connection joins the connection selection and ends any shape selection; node selections
    // stay.
    changed();
    if (!contains(mSelectedConnections, connection))
        mSelectedConnections.push_back(connection);
    mSelectedShapes.clear();
}

void Map::removeSelection(ShapeNode* node)
{
    changed();
    // Every call bumps the revision, also when the node was not selected.
    removeFirst(mSelectedShapeNodes, node);
}

void Map::removeSelection(Shape* shape)
{
    changed();
    removeFirst(mSelectedShapes, shape);
}

void Map::removeSelection(Connection* connection)
{
    changed();
    removeFirst(mSelectedConnections, connection);
}

void Map::clearNodeSelections()
{
    changed();
    mSelectedShapeNodes.clear();
}

void Map::clearShapeSelections()
{
    changed();
    mSelectedShapes.clear();
}

void Map::clearConnectionSelections()
{
    changed();
    mSelectedConnections.clear();
}

void Map::clearAllSelections()
{
    changed();
    // Besides the three lists, this also drops the connection node pointer, which the per-kind
    // clear calls leave alone.
    mSelectedConnectionNode = nullptr;
    mSelectedShapeNodes.clear();
    mSelectedShapes.clear();
    mSelectedConnections.clear();
}

// Looks only in the shape node list, comparing addresses.
bool Map::isSelected(Node* node) { return contains(mSelectedShapeNodes, node); }

bool Map::isSelected(Shape* shape) { return contains(mSelectedShapes, shape); }

bool Map::isSelected(Connection* connection) { return contains(mSelectedConnections, connection); }

bool Map::changeSelectionMaster(Shape* shape)
{
    changed();
    // Returns false for an empty selection or an unselected shape, and true when the shape ends up
    // first. Example: [A, B, C] with B becomes [B, A, C], and the others keep their order. The
    // revision goes up even when false is returned.
    if (mSelectedShapes.empty())
        return false;
    if (mSelectedShapes.front() == shape)
        return true;
    auto it = std::find(mSelectedShapes.begin(), mSelectedShapes.end(), shape);
    if (it == mSelectedShapes.end())
        return false;
    mSelectedShapes.erase(it);
    mSelectedShapes.insert(mSelectedShapes.begin(), shape);
    return true;
}

void Map::selectShapesInsideRect(double x1, double y1, double x2, double y2)
{
    changed();
    for (MapLayer* layer : mMapLayer)
        for (Shape* shape : layer->mShapes)
            if (shape->isInside(x1, y1, x2, y2)) {
                CK_INFO("Found shapes for selection");
                addSelection(shape);
            }
}

// ---------------------------------------------------------------------------
// Moving the selection

void Map::setSelectedShapesDiffStartPosition(double x, double y)
{
    // Unlike the other selection calls, this does not bump the revision.
    for (Shape* shape : mSelectedShapes)
        shape->setDiffStartPosition(x, y);
}

void Map::setSelectedShapesDiffPosition(double x, double y)
{
    changed();
    if (!mSelectedShapes.empty()) {
        double stepX = 0, stepY = 0;
        // The first selected shape, the master, decides whether there is a step and how large it
        // is. Every selected shape then moves by that same step, so the group keeps its layout.
        if (mSelectedShapes.front()->testDiffPosition(x, y, stepX, stepY)) {
            for (Shape* shape : mSelectedShapes) {
                shape->setStepPosition(stepX, stepY);
                // Each shape's border nodes are recomputed right after its move; the connections
                // of the whole selection are rerouted once afterwards.
                shape->recalcBorderNodes();
            }
            recalcConnectionsOfShapes(mSelectedShapes);
        }
    }
    // Set even when the master test fails and nothing moved.
    mModified = true;
}

void Map::moveSelectedShapesByStep(double stepsX, double stepsY)
{
    changed();
    // Unlike the drag path there is no master test: every selected shape moves by the given steps,
    // and border nodes are not recalculated here.
    for (Shape* shape : mSelectedShapes)
        shape->move(stepsX, stepsY);
    recalcConnectionsOfShapes(mSelectedShapes);
    mModified = true;
}

// ---------------------------------------------------------------------------
// Id index

// ---------------------------------------------------------------------------
// Taking objects out and putting them back (undo and redo)

namespace {

// Removes the entries at the given ascending indices in one pass.
template <class T>
void removeAtPlaces(std::vector<T*>& list, const std::vector<std::pair<size_t, T*>>& places)
{
    std::vector<T*> kept;
    // The guard keeps the reserve size from underflowing when there are more places than entries.
    kept.reserve(list.size() >= places.size() ? list.size() - places.size() : 0);
    size_t next = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // An entry is dropped only when both its index and its pointer match the next place, so
        // places must be in ascending index order. Example: [A, B, C, D] with places (1, B), (3,
        // D) gives [A, C].
        if (next < places.size() && places[next].first == i && places[next].second == list[i]) {
            ++next;
            continue;
        }
        kept.push_back(list[i]);
    }
    list.swap(kept);
}

// Inserts the entries so that each lands at its (ascending) index; the
// inverse of removeAtPlaces.
template <class T>
void insertAtPlaces(std::vector<T*>& list, const std::vector<std::pair<size_t, T*>>& places)
{
    std::vector<T*> merged;
    merged.reserve(list.size() + places.size());
    size_t next = 0;
    size_t from = 0;
    while (merged.size() < list.size() + places.size()) {
        // A place is taken as soon as the merged list has reached its index. Example: [A, C] with
        // (1, B), (3, D) takes A, then B at size 1, then C, then D at size 3, giving [A, B, C, D].
        if (next < places.size() && places[next].first <= merged.size()) {
            merged.push_back(places[next++].second);
        } else if (from < list.size()) {
            merged.push_back(list[from++]);
        } else {
            // Once the list is used up, the remaining places are appended in order, even if their
            // indices lie past the end.
            merged.push_back(places[next++].second);
        }
    }
    list.swap(merged);
}

template <class T>
std::vector<std::pair<size_t, T*>> placesIn(const std::vector<T*>& list, const std::vector<T*>& wanted)
{
    std::vector<std::pair<size_t, T*>> places;
    if (wanted.empty())
        return places;
    // The scan runs over the list, not over wanted, so the result is ascending by index as
    // removeAtPlaces and insertAtPlaces require. Objects not in the list are left out, and
    // duplicates in wanted count once.
    const std::unordered_set<const T*> set(wanted.begin(), wanted.end());
    for (size_t i = 0; i < list.size(); ++i)
        if (set.count(list[i]))
            places.emplace_back(i, list[i]);
    return places;
}

void countEnds(Connection* connection, int delta)
{
    // The first two nodes are the ends, as in deleteConnectionsOfShape. Delta -1 on detach and +1
    // on attach keep the counters in step.
    for (size_t i = 0; i < 2 && i < connection->mConnectionNodes.size(); ++i) {
        ConnectionNode* node = connection->mConnectionNodes[i];
        if (node && node->mParentShape)
            node->mParentShape->mConnectionCount += delta;
    }
}

} // namespace

ObjectPlaces Map::placesOf(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections)
{
    ObjectPlaces places;
    // Only the current layer, which is the layer detachObjects and attachObjects work on.
    MapLayer* layer = currentLayer();
    places.shapes = placesIn(layer->mShapes, shapes);
    places.connections = placesIn(layer->mConnections, connections);
    return places;
}

void Map::detachObjects(const ObjectPlaces& places)
{
    changed();
    mModified = true;
    MapLayer* layer = currentLayer();
    std::unordered_set<const void*> gone;
    // Highest detached id. Example: ids 7 and 42 with a counter of 10 leave the counter at 43.
    // With nothing detached it stays 0 and the counter is unchanged.
    long highest = 0;
    for (const auto& [index, connection] : places.connections) {
        (void)index;
        // End counters and index entries are dropped while the objects are still in the lists.
        // Each object is also recorded in gone for the selection purge.
        countEnds(connection, -1);
        unindexObject(connection);
        gone.insert(connection);
        highest = std::max(highest, connection->getId());
    }
    for (const auto& [index, shape] : places.shapes) {
        (void)index;
        unindexObject(shape);
        gone.insert(shape);
        highest = std::max(highest, shape->getId());
    }
    removeAtPlaces(layer->mConnections, places.connections);
    removeAtPlaces(layer->mShapes, places.shapes);

    // Selections are purged by address. Node selections and the connection node go when their
    // parent shape was detached.
    auto isGone = [&gone](const void* object) { return gone.count(object) != 0; };
    mSelectedShapes.erase(std::remove_if(mSelectedShapes.begin(), mSelectedShapes.end(), isGone),
                          mSelectedShapes.end());
    mSelectedConnections.erase(
        std::remove_if(mSelectedConnections.begin(), mSelectedConnections.end(), isGone),
        mSelectedConnections.end());
    mSelectedShapeNodes.erase(std::remove_if(mSelectedShapeNodes.begin(), mSelectedShapeNodes.end(),
                                             [&](ShapeNode* n) { return isGone(n->mParentShape); }),
                              mSelectedShapeNodes.end());
    if (mSelectedConnectionNode && isGone(mSelectedConnectionNode->mParentShape))
        mSelectedConnectionNode = nullptr;
    // The detached ids may come back: new objects must not take them.
    if (mIdMgr->mIdCounter <= highest)
        mIdMgr->mIdCounter = highest + 1;
}

void Map::attachObjects(const ObjectPlaces& places)
{
    changed();
    mModified = true;
    MapLayer* layer = currentLayer();
    // Places hold indices from before the detach, so the order is restored only when the lists are
    // in the state the matching detachObjects left them in.
    insertAtPlaces(layer->mShapes, places.shapes);
    insertAtPlaces(layer->mConnections, places.connections);
    for (const auto& [index, shape] : places.shapes) {
        (void)index;
        indexObject(shape);
    }
    for (const auto& [index, connection] : places.connections) {
        (void)index;
        indexObject(connection);
        // Connections are indexed and counted only after every shape is back in the list.
        countEnds(connection, +1);
    }
}

void Map::indexObject(Object* object)
{
    // A null object is ignored. The id is read now, so an object's id must be final before it is
    // indexed.
    if (object)
        mObjectsById.emplace(object->getId(), object);
}

void Map::unindexObject(Object* object)
{
    if (!object)
        return;
    // Erasing only on a match leaves in the index any other object that now holds the same id.
    if (mObjectsById.find(object->getId()) == object)
        mObjectsById.erase(object->getId());
}

void Map::setObjectId(Object* object, long id)
{
    // Unindexing must come before setId, because it looks the object up under its current id.
    unindexObject(object);
    object->setId(id);
    indexObject(object);
}

// ---------------------------------------------------------------------------
// Whole diagram

void Map::clear()
{
    changed();
    // deleteAllObjects leaves no layer, so one is created and mCurrentMapLayer reset before any
    // currentLayer() call.
    deleteAllObjects();
    mMapLayer.push_back(new MapLayer(this));
    mCurrentMapLayer = 0;
    // An empty diagram counts as unmodified.
    mModified = false;
}

void Map::newMap()
{
    changed();
    mFilename = "";
    mMapInitScript = "";
    mMapName = "";
    // clear() bumps the revision again and resets the modified flag.
    clear();
}

void Map::validate()
{
    for (MapLayer* layer : mMapLayer)
        for (Connection* connection : layer->mConnections) {
            const auto& nodes = connection->mConnectionNodes;
            // A connection with fewer than two nodes or a null end is invalid.
            if (nodes.size() < 2 || !nodes[0] || !nodes[1]) {
                connection->mValid = false;
                continue;
            }
            // Only the first two nodes are compared, by exact coordinate equality: ends at (5, 5)
            // and (5, 5) are invalid, while (5, 5) and (5, 5.0001) are valid.
            connection->mValid = !(nodes[0]->mX == nodes[1]->mX && nodes[0]->mY == nodes[1]->mY);
        }
}

// ---------------------------------------------------------------------------
// Drawing entry points

bool Map::insideViewBox(double x, double y) const
{
    // Strict inequalities: with the box (0, 0, 100, 50), the point (100, 10) lies outside.
    return mViewBoundingBox[0] < x && x < mViewBoundingBox[2] && mViewBoundingBox[1] < y &&
           y < mViewBoundingBox[3];
}

void Map::drawConnections(cairo_t* cr)
{
    // All connections are drawn before any selection highlight, so the highlights stay on top.
    for (MapLayer* layer : mMapLayer)
        for (Connection* connection : layer->mConnections)
            if (ConnectionInView(mViewBoundingBox, connection))
                connection->draw(cr);
    for (Connection* connection : mSelectedConnections)
        if (ConnectionInView(mViewBoundingBox, connection))
            connection->drawSelection(cr);
}

void Map::drawShapes(cairo_t* cr, int viewMode)
{
    // Back to front: the list's last entry is drawn first and its first entry last, on top. This
    // matches the first-hit order of the hit tests.
    for (MapLayer* layer : mMapLayer)
        for (auto it = layer->mShapes.rbegin(); it != layer->mShapes.rend(); ++it)
            if (ShapeInView(mViewBoundingBox, *it))
                (*it)->draw(cr);
    // Selection markers come after every shape, so no shape covers them.
    for (Shape* shape : mSelectedShapes)
        if (ShapeInView(mViewBoundingBox, shape))
            shape->drawSelection(cr, viewMode);
}

// ---------------------------------------------------------------------------
// Diagnostics

void Map::dump()
{
    // Writes to standard output, and the stream is flushed before each object's own dump call.
    std::ostream& out = std::cout;
    for (MapLayer* layer : mMapLayer) {
        for (Shape* shape : layer->mShapes) {
            out << "Shape-Id: " << shape->getId() << "\n";
            out << "Type: " << dumpTypeName(shape) << "\n";
            out << "\"" << shape->getCaption() << "\"\n";
            out.flush();
            shape->dump();
        }
        for (Connection* connection : layer->mConnections) {
            out << "Connection-Id: " << connection->getId() << "\n";
            out << "\"" << connection->getCaption() << "\"\n";
            out.flush();
            connection->dump();
        }
    }
    out.flush();
}

void Map::status()
{
    // Logs the same walk as deleteConnectionsOfShape without changing anything; null nodes are
    // reported as errors.
    for (MapLayer* layer : mMapLayer) {
        CK_INFO("Iterate through layers");
        for (Connection* connection : layer->mConnections) {
            CK_INFO("Iterate through connections (current connection id %ld)", connection->getId());
            CK_INFO("Iterate through connection-nodes");
            for (ConnectionNode* node : connection->mConnectionNodes) {
                if (!node) {
                    CK_ERROR("Connection %ld with at least one NULL-node was hit", connection->getId());
                    continue;
                }
                CK_INFO("Comparing with shapes");
            }
            CK_INFO("Iterate through connections - Next");
        }
    }
    CK_INFO("FINISHED");
}
