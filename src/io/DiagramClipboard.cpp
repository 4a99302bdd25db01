/*
 * Copies and pastes parts of a diagram as text in the diagram file format. DiagramTextOfSelection
 * collects the selected shapes and the connections between them and has the map write them as
 * text. PasteDiagramText reads such text into a scratch map and moves its objects into the target
 * map under new ids, offset by (dx, dy). With a history it records the insertion as one undo step;
 * without one it attaches the objects directly.
 */
#include "DiagramClipboard.h"

#include <unordered_set>
#include <vector>

#include "Connection.h"
#include "ConnectionNode.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "UndoHistory.h"
#include "corekitc.h"

std::string DiagramTextOfSelection(Map& map)
{
    const std::vector<Shape*>& selected = map.mSelectedShapes;
    if (selected.empty())
        return std::string();
    // Walking the layers, not the selection vector, puts the shapes in layer and stacking order.
    // The set makes each membership test constant time.
    const std::unordered_set<const Shape*> chosen(selected.begin(), selected.end());
    std::vector<Shape*> shapes;
    std::vector<Connection*> connections;
    for (MapLayer* layer : map.mMapLayer) {
        for (Shape* shape : layer->mShapes)
            if (chosen.count(shape))
                shapes.push_back(shape);
        for (Connection* c : layer->mConnections) {
            // A connection with fewer than two nodes, or a null first or second node, has no two
            // shapes to test and is never copied.
            if (c->mConnectionNodes.size() < 2 || !c->mConnectionNodes[0] || !c->mConnectionNodes[1])
                continue;
            if (chosen.count(c->mConnectionNodes[0]->mParentShape) &&
                chosen.count(c->mConnectionNodes[1]->mParentShape))
                connections.push_back(c);
        }
    }
    return map.textOf(shapes, connections);
}

size_t PasteDiagramText(Map& map, UndoHistory* history, const std::string& text, double dx, double dy)
{
    // A diagram starts with markup and holds a Map element; other text is not
    // offered to the parser.
    const size_t start = text.find_first_not_of(" \t\r\n");
    // Example: " <Map>…" passes, but "text <Map>" fails because its first non-blank character is
    // not '<'.
    if (start == std::string::npos || text[start] != '<' || text.find("<Map") == std::string::npos) {
        CK_INFO("Paste: the text is no diagram; nothing pasted");
        return 0;
    }
    Map scratch;
    const bool complete = scratch.loadMapText(text);
    // Copied by value so that these lists still name the objects after detachObjects below has
    // taken them out of the scratch map.
    const std::vector<Shape*> shapes = scratch.mMapLayer[0]->mShapes;
    const std::vector<Connection*> connections = scratch.mMapLayer[0]->mConnections;
    if (shapes.empty()) {
        CK_INFO("Paste: the text holds no shapes (%s); nothing pasted",
                scratch.mFileError.empty() ? "empty diagram" : scratch.mFileError.c_str());
        return 0;
    }
    // A partial read still pastes every shape that was read; only a diagram with no shapes at all
    // is refused.
    if (!complete)
        CK_WARN("Paste: parts of the diagram were left out: %s", scratch.mFileError.c_str());

    // Out of the scratch map, with fresh ids of this map, moved by the offset.
    scratch.detachObjects(scratch.placesOf(shapes, connections));
    ObjectPlaces places;
    for (size_t i = 0; i < shapes.size(); ++i) {
        Shape* shape = shapes[i];
        // Each id is indexed at once, so that the next request gets another.
        shape->setId(map.mIdMgr->getFreeId());
        map.indexObject(shape);
        shape->setStepPosition(dx, dy);
        shape->recalcConnectionNodes();
        places.shapes.emplace_back(i, shape);
    }
    // Pasted connections go after the ones the current layer already has. With five there, three
    // pasted connections get places 5, 6 and 7.
    const size_t firstConnection = map.mMapLayer[map.mCurrentMapLayer]->mConnections.size();
    for (size_t i = 0; i < connections.size(); ++i) {
        Connection* connection = connections[i];
        connection->setId(map.mIdMgr->getFreeId());
        map.indexObject(connection);
        places.connections.emplace_back(firstConnection + i, connection);
    }
    if (history) {
        history->insertObjects(places);
    } else {
        // Without a history the objects are attached here. Connection positions are recomputed
        // after the shapes are in place, and the selection becomes the pasted shapes.
        map.attachObjects(places);
        for (Connection* connection : connections)
            connection->recalcPositions();
        map.clearAllSelections();
        for (Shape* shape : shapes)
            map.addSelection(shape);
    }
    CK_INFO("Pasted %zu shapes and %zu connections", shapes.size(), connections.size());
    return shapes.size();
}
