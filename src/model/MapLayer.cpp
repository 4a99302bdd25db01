/*
 * Creates and removes a layer's shapes and connections, keeping each one both in this layer's
 * lists and in the map's id index. Every shape factory funnels through addShape, which takes a
 * fresh id from the map's IdMgr, appends the shape and only then indexes it; addConnection repeats
 * those steps for connections. Deletion finds the pointer in the list, removes it, unindexes it
 * and frees it, and deleting a connection first lowers the connection counters of its end shapes.
 */
#include "MapLayer.h"

#include <algorithm>

#include "Connection.h"
#include "Map.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"

MapLayer::MapLayer(Map* map) : mMap(map) {}

MapLayer::~MapLayer() = default;

template <class T> T* MapLayer::addShape(T* shape)
{
    // The id is set before indexObject runs, so the map indexes the object under its assigned id
    // rather than the -1 it was constructed with.
    shape->setId(mMap->mIdMgr->getFreeId());
    // Appending puts the new shape at the back of mShapes, which is the bottom of the stacking
    // order.
    mShapes.push_back(shape);
    mMap->indexObject(shape);
    return shape;
}

ShapeRectangle* MapLayer::addRectangle(double x1, double y1, double x2, double y2, double curve)
{
    return addShape(new ShapeRectangle(x1, y1, x2, y2, curve));
}

ShapeTriangle* MapLayer::addTriangle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return addShape(new ShapeTriangle(x1, y1, x2, y2, x3, y3));
}

ShapeImage* MapLayer::addImage(double x1, double y1, double x2, double y2)
{
    return addShape(new ShapeImage(x1, y1, x2, y2));
}

ShapeDiamond* MapLayer::addDiamond(double x1, double y1, double x2, double y2)
{
    return addShape(new ShapeDiamond(x1, y1, x2, y2));
}

ShapeCircle* MapLayer::addCircle(double x, double y, double radius)
{
    return addShape(new ShapeCircle(x, y, radius));
}

ShapePolygon* MapLayer::addPolygon(double x1, double y1, double x2, double y2)
{
    return addShape(new ShapePolygon(x1, y1, x2, y2));
}

ShapeConnector* MapLayer::addConnectorLink(double x, double y)
{
    return addShape(new ShapeConnector(x, y));
}

Connection* MapLayer::addConnection(Shape* from, int fromNode, Shape* to, int toNode)
{
    Connection* connection = new Connection(from, fromNode, to, toNode);
    connection->setId(mMap->mIdMgr->getFreeId());
    mConnections.push_back(connection);
    mMap->indexObject(connection);
    return connection;
}

bool MapLayer::deleteShape(Shape* shape)
{
    // A linear search by pointer; a shape that belongs to another layer, or was already deleted
    // from this one, returns false and nothing is changed.
    auto it = std::find(mShapes.begin(), mShapes.end(), shape);
    if (it == mShapes.end())
        return false;
    mShapes.erase(it);
    // The shape is taken out of the index while it still exists, then freed, so the map never
    // keeps a pointer to freed memory.
    mMap->unindexObject(shape);
    delete shape;
    return true;
}

bool MapLayer::deleteConnection(Connection* connection)
{
    auto it = std::find(mConnections.begin(), mConnections.end(), connection);
    if (it == mConnections.end())
        return false;
    // One end fewer on each end shape.
    for (size_t i = 0; i < 2 && i < connection->mConnectionNodes.size(); ++i) {
        // Only the first two connection nodes count as ends; a null node, or one without an owning
        // shape, lowers no counter.
        ConnectionNode* node = connection->mConnectionNodes[i];
        if (node && node->mParentShape)
            node->mParentShape->mConnectionCount--;
    }
    mConnections.erase(it);
    mMap->unindexObject(connection);
    delete connection;
    return true;
}
