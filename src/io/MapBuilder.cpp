/*
 * Turns parsed element values into map objects. checkShape judges a Shape element against the kind
 * table and the map's ids without changing anything. reportShape turns a bad verdict into a
 * message and decides whether the load fails. buildShape creates the shape with default geometry
 * and then overwrites it from the entry, and addShape runs these steps in that order.
 * addConnection looks its end shapes up by id in the map, so those shapes must be built before it
 * runs.
 */
#include "MapBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Connection.h"
#include "ConnectionNode.h"
#include "Map.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapeNode.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "corekit.h"

// The order must match ShapeAttribute, since ShapeEntry::attributes is indexed by that enum and
// this table gives each index its attribute name.
const char* const kShapeAttributeNames[kShapeAttributeCount] = {
    "Id",        "Name",     "Type",    "Curve",    "Radius",    "FillRed",          "FillGreen",    "FillBlue",
    "FontRed",   "FontGreen", "FontBlue", "Tooltip", "ValidationScript", "ShowPosition", "FlowValue",
    "FlowType",
};

namespace {

// Whitespace stripped from captions, tooltips, scripts and the map script before they are stored.
const char* const kTrimChars = " \r\n\t";

// Coordinates and radii beyond this magnitude are refused when loading: the
// line walks of the connection routing step one unit at a time and keep
// their error term in 32 bits, so a diagram of absurd size would hang them.
const double kCoordinateLimit = 1.0e7;

// Example: 1.0e7 itself passes, while 1.5e7 or -2e7 fail. A NaN fails too, because every
// comparison with it is false.
bool withinLimit(double value)
{
    return std::abs(value) <= kCoordinateLimit;
}

// How many vertex nodes and how many connection nodes a kind of shape has; elementFault checks the
// node indices from the file against these counts.
struct ShapeKind {
    const char* type;
    size_t vertexNodes;
    size_t connectionNodes;
};

// Link is the one kind whose counts differ: four vertex nodes but a single connection node. A Type
// missing from this table gives UnknownType.
const ShapeKind kShapeKinds[] = {
    {"Rectangle", 4, 4}, {"Triangle", 3, 3}, {"Polygon", 4, 4}, {"Image", 4, 4},
    {"Diamond", 4, 4},   {"Circle", 1, 1},   {"Link", 4, 1},
};

// Linear search by exact, case-sensitive name; any other type gives null, which checkShape turns
// into UnknownType.
const ShapeKind* findKind(const char* type)
{
    for (const ShapeKind& kind : kShapeKinds) {
        if (std::strcmp(kind.type, type) == 0) {
            return &kind;
        }
    }
    return nullptr;
}

// What is wrong with the radius and the node entries of a shape of this
// kind: "" when the shape can take them all.
std::string elementFault(const ShapeEntry& entry, const ShapeKind& kind)
{
    // Only circles read Radius, so only they must have it; for other kinds the attribute is not
    // checked here.
    if (std::strcmp(kind.type, "Circle") == 0) {
        const char* radius = entry.attributes[kShapeRadius];
        if (radius == nullptr) {
            return "circle without Radius";
        }
        if (!withinLimit(corekit::ToDouble(radius))) {
            return "radius out of range";
        }
    }
    // The first fault found is returned, so a shape with several faults reports only one. Example:
    // a Triangle has three vertices, so Ids 0 to 2 pass and Id 3 gives "vertex node index 3 out of
    // range".
    for (const VertexEntry& node : entry.vertices) {
        if (node.id == nullptr || node.x == nullptr || node.y == nullptr) {
            return "vertex node without Id, X or Y";
        }
        const long index = corekit::ToLong(node.id);
        if (index < 0 || static_cast<unsigned long>(index) >= kind.vertexNodes) {
            return "vertex node index " + std::string(node.id) + " out of range";
        }
        if (!withinLimit(corekit::ToDouble(node.x)) || !withinLimit(corekit::ToDouble(node.y))) {
            return "vertex node coordinates out of range";
        }
    }
    for (const PointEntry& node : entry.points) {
        if (node.id == nullptr || node.edge == nullptr || node.percent == nullptr) {
            return "connection node without Id, Edge or Percent";
        }
        const long index = corekit::ToLong(node.id);
        if (index < 0 || static_cast<unsigned long>(index) >= kind.connectionNodes) {
            return "connection node index " + std::string(node.id) + " out of range";
        }
        // Edge names a vertex, so it is checked against the vertex count, not the connection
        // count: on a Link, Id must be 0 but Edge may be 0 to 3.
        const long edgeIndex = corekit::ToLong(node.edge);
        if (edgeIndex < 0 || static_cast<unsigned long>(edgeIndex) >= kind.vertexNodes) {
            return "connection node edge " + std::string(node.edge) + " out of range";
        }
    }
    return "";
}

// Leaves the target as it is when the attribute is missing, so a file without FontRed keeps the
// shape's own default.
void readReal(const char* value, double& target)
{
    if (value != nullptr) {
        target = corekit::ToDouble(value);
    }
}

}  // namespace

void MapBuilder::note(const std::string& problem)
{
    // Only the first problem of the load is kept here; later ones reach only the log.
    if (mMap.mFileError.empty()) {
        mMap.mFileError = problem;
    }
}

// The id tests come first, so a shape with both a bad id and an unknown type is reported as
// InvalidId. ExistingId is judged against every id the map's id manager already knows.
MapBuilder::ShapeVerdict MapBuilder::checkShape(const ShapeEntry& entry, std::string& fault) const
{
    const char* idText = entry.attributes[kShapeId];
    if (idText == nullptr || corekit::ToLong(idText) <= 0) {
        return ShapeVerdict::InvalidId;
    }
    if (mMap.mIdMgr->isExistingId(corekit::ToLong(idText))) {
        return ShapeVerdict::ExistingId;
    }
    const char* type = entry.attributes[kShapeType];
    if (type == nullptr) {
        return ShapeVerdict::NoType;
    }
    const ShapeKind* kind = findKind(type);
    if (kind == nullptr) {
        return ShapeVerdict::UnknownType;
    }
    fault = elementFault(entry, *kind);
    return fault.empty() ? ShapeVerdict::Usable : ShapeVerdict::Unusable;
}

bool MapBuilder::reportShape(ShapeVerdict verdict, const ShapeEntry& entry, const std::string& fault)
{
    const char* idText = entry.attributes[kShapeId];
    const long id = idText != nullptr ? corekit::ToLong(idText) : 0;
    // InvalidId, ExistingId, NoType and Unusable make the load fail; Usable has nothing to report.
    switch (verdict) {
    case ShapeVerdict::Usable:
        return false;
    case ShapeVerdict::InvalidId:
        ckDebugReleaseHeld();
        std::printf("UNGÜLTIGE ID. ABBRUCH!\n");
        note("UNGÜLTIGE ID. ABBRUCH!");
        std::fflush(stdout);
        return true;
    case ShapeVerdict::ExistingId:
        ckDebugReleaseHeld();
        std::printf("ID EXISTIERT. ABBRUCH!\n");
        note("ID EXISTIERT. ABBRUCH!");
        std::fflush(stdout);
        return true;
    case ShapeVerdict::NoType:
        CK_ERROR("Shape %ld has no Type and is left out", id);
        note("Shape " + std::to_string(id) + " has no Type and is left out");
        return true;
    case ShapeVerdict::UnknownType:
        ckDebugReleaseHeld();
        std::printf("DEBUG: UNKNOWN CLASS !!!\n");
        std::fflush(stdout);
        // The element is only skipped, and note is not called, so this case never becomes the
        // map's file error.
        return false;
    case ShapeVerdict::Unusable:
        CK_ERROR("Shape %ld is left out: %s", id, fault.c_str());
        note("Shape " + std::to_string(id) + " is left out: " + fault);
        return true;
    }
    // Reached only for a value outside the enumerators, which counts as no failure.
    return false;
}

// Meant only for entries that checkShape judged Usable: it relies on Type being one of the seven
// kinds and, for a circle, on Radius being present.
Shape* MapBuilder::buildShape(const ShapeEntry& entry)
{
    const char* const* attributes = entry.attributes;
    const char* type = attributes[kShapeType];
    Shape* shape = nullptr;
    if (std::strcmp(type, "Rectangle") == 0) {
        // Each kind is first built with fixed default arguments. The Nodes entries overwrite those
        // vertices below, so a vertex the file leaves out keeps its default position.
        ShapeRectangle* rectangle = mMap.addRectangle(40, 40, 120, 80);
        if (const char* curve = attributes[kShapeCurve]) {
            rectangle->setCurve(corekit::ToDouble(curve));
        }
        shape = rectangle;
    } else if (std::strcmp(type, "Triangle") == 0) {
        shape = mMap.addTriangle(40, 40, 120, 80, 80, 120);
    } else if (std::strcmp(type, "Polygon") == 0) {
        shape = mMap.addPolygon(40, 40, 120, 80);
    } else if (std::strcmp(type, "Diamond") == 0) {
        shape = mMap.addDiamond(40, 40, 120, 80);
    } else if (std::strcmp(type, "Circle") == 0) {
        ShapeCircle* circle = mMap.addCircle(40, 40, 10);
        circle->mRadius = corekit::ToDouble(attributes[kShapeRadius]);
        shape = circle;
    } else if (std::strcmp(type, "Link") == 0) {
        shape = mMap.addConnectorLink(40, 40);
    } else {
        shape = mMap.addImage(40, 40, 120, 80);
    }

    // The id from the add call is replaced with the file's id, which checkShape found positive and
    // not yet known to the map.
    mMap.setObjectId(shape, corekit::ToLong(attributes[kShapeId]));
    shape->setName(attributes[kShapeName]);

    if (entry.caption != nullptr) {
        // The entry keeps the caption untrimmed; it is trimmed only here.
        shape->setCaption(corekit::Trim(entry.caption, kTrimChars));
    }
    if (const char* tooltip = attributes[kShapeTooltip]) {
        shape->setTooltip(corekit::Trim(tooltip, kTrimChars).c_str());
    }
    if (const char* script = attributes[kShapeValidationScript]) {
        shape->setValidationScript(corekit::Trim(script, kTrimChars).c_str());
    }
    if (const char* show = attributes[kShapeShowPosition]) {
        // Any nonzero number turns ShowPosition on, and "0" turns it off.
        shape->setShowPosition(corekit::ToLong(show) != 0);
    }
    readReal(attributes[kShapeFlowValue], shape->mFlowValue);
    if (const char* flowType = attributes[kShapeFlowType]) {
        shape->mFlowType = corekit::ToInt(flowType);
    }
    readReal(attributes[kShapeFontRed], shape->mFontRed);
    readReal(attributes[kShapeFontGreen], shape->mFontGreen);
    readReal(attributes[kShapeFontBlue], shape->mFontBlue);
    readReal(attributes[kShapeFillRed], shape->mFillRed);
    readReal(attributes[kShapeFillGreen], shape->mFillGreen);
    readReal(attributes[kShapeFillBlue], shape->mFillBlue);

    // The default geometry is replaced node by node; checkShape has checked
    // the indices against the kind.
    for (const VertexEntry& node : entry.vertices) {
        ShapeNode* vertex = shape->mShapeNodes.at(static_cast<size_t>(corekit::ToLong(node.id)));
        vertex->mX = corekit::ToDouble(node.x);
        vertex->mY = corekit::ToDouble(node.y);
    }
    for (const PointEntry& node : entry.points) {
        ConnectionNode* point = shape->mConnectionNodes.at(static_cast<size_t>(corekit::ToLong(node.id)));
        if (node.name != nullptr) {
            point->mName = node.name;
        }
        point->mEdge = static_cast<int>(corekit::ToLong(node.edge));
        point->mPercent = corekit::ToDouble(node.percent);
    }
    // Runs after both loops so the connection nodes are placed from the final vertices and the
    // file's Edge and Percent values.
    shape->recalcConnectionNodes();
    return shape;
}

// Example: an unknown Type gives UnknownType, reportShape returns false and addShape returns true,
// so reading goes on without that shape. A duplicate Id makes addShape return false instead.
bool MapBuilder::addShape(const ShapeEntry& entry)
{
    std::string fault;
    const ShapeVerdict verdict = checkShape(entry, fault);
    if (verdict != ShapeVerdict::Usable) {
        return !reportShape(verdict, entry, fault);
    }
    buildShape(entry);
    return true;
}

// There are three outcomes. It returns false, with a noted problem, when the element is malformed
// or names a node its shape lacks. It returns true without a connection when there are fewer than
// two ends or an end's shape is missing. Otherwise it returns true with the connection added.
bool MapBuilder::addConnection(const ConnectionEntry& entry)
{
    const char* idText = entry.id;
    if (idText == nullptr || entry.caption == nullptr) {
        CK_ERROR("Connection %s without Id or character data is left out", idText != nullptr ? idText : "?");
        note(std::string("Connection ") + (idText != nullptr ? idText : "?") +
             " without Id or character data is left out");
        return false;
    }
    // A connection with fewer than two Node ends is skipped without a message, and the load goes
    // on.
    if (entry.endCount < 2) {
        return true;
    }
    const EndEntry& first = entry.ends[0];
    const EndEntry& second = entry.ends[1];
    if (first.shapeId == nullptr || first.id == nullptr || second.shapeId == nullptr || second.id == nullptr) {
        CK_ERROR("Connection %s has an end without ShapeId or Id and is left out", idText);
        note(std::string("Connection ") + idText + " has an end without ShapeId or Id and is left out");
        return false;
    }
    Shape* start = mMap.getShapeById(corekit::ToLong(first.shapeId));
    Shape* end = mMap.getShapeById(corekit::ToLong(second.shapeId));
    // An end whose shape is not in the map, for instance one skipped as UnknownType, drops the
    // connection without failing the load.
    if (start == nullptr || end == nullptr) {
        return true;
    }
    const long startIndex = corekit::ToLong(first.id);
    const long endIndex = corekit::ToLong(second.id);
    // On a shape with a single connection node, only index 0 passes; an Id of 1 fails because 1 is
    // not below the size 1.
    if (startIndex < 0 || static_cast<size_t>(startIndex) >= start->mConnectionNodes.size() || endIndex < 0 ||
        static_cast<size_t>(endIndex) >= end->mConnectionNodes.size()) {
        CK_ERROR("Connection %s names a connection node that does not exist and is left out", idText);
        note(std::string("Connection ") + idText + " names a connection node that does not exist and is left out");
        return false;
    }

    Connection* connection =
        mMap.addConnection(start, static_cast<int>(startIndex), end, static_cast<int>(endIndex));
    // This failure goes only into the map's file error, not into the log.
    if (connection == nullptr) {
        note(std::string("Connection ") + idText + " cannot be made");
        return false;
    }
    connection->setCaption(corekit::Trim(entry.caption, kTrimChars).c_str());
    // The file id is kept unless another object already has it; then the
    // connection keeps its fresh id, so that it stays in the index and ids
    // stay unique (nothing in the file refers to connection ids).
    const long id = corekit::ToLong(idText);
    Object* holderOfId = mMap.getObjectById(id);
    // Example: file Id 12 is taken when no object holds it, or when this connection already does.
    // Id 0, a negative Id, or one already held by a shape leaves the connection with its fresh id.
    if (id > 0 && (holderOfId == nullptr || holderOfId == connection)) {
        mMap.setObjectId(connection, id);
    } else {
        CK_INFO("Connection id %s is taken or invalid; the connection gets id %ld", idText, connection->getId());
    }
    connection->setName(entry.name);
    readReal(entry.borderRed, connection->mBorderRed);
    readReal(entry.borderGreen, connection->mBorderGreen);
    readReal(entry.borderBlue, connection->mBorderBlue);
    return true;
}

// Each call overwrites mMapInitScript, so a later MapInitScript element replaces the text of an
// earlier one.
bool MapBuilder::setScript(const char* text)
{
    CK_INFO("Found script!");
    if (text == nullptr) {
        CK_ERROR("MapInitScript without character data is ignored");
        note("MapInitScript without character data is ignored");
        return false;
    }
    mMap.mMapInitScript = corekit::Trim(text, kTrimChars);
    return true;
}
