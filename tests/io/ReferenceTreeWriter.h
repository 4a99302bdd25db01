// THE REFERENCE the streamed diagram writer must equal, byte for byte.
//
// This is the diagram writer as it was before saving was streamed: it builds
// the whole Mini-XML tree of the diagram and lets Mini-XML write it with the
// file format's whitespace callback at a wrap margin of 72. It is kept here,
// for tests only, so that every fixture can be written both ways and the
// bytes compared; the program itself never builds this tree.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include <mxml.h>

#include "Connection.h"
#include "ConnectionNode.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "corekit.h"

namespace reference {

// Picks the first text that fits, in this order. First, corekit's short form if it reads back as
// the same value and has no exponent. Second, a whole number below 1e15 in magnitude, written as a
// long integer. Third, the exact short form even with an exponent. Last, to_chars' shortest
// round-trip form. For example, 1e15 fails the strict bound and so skips the integer branch.
inline std::string realText(double value)
{
    const std::string shortForm = corekit::ToString(value, 0);
    const bool exact = corekit::ToDouble(shortForm) == value;
    if (exact && shortForm.find('e') == std::string::npos) {
        return shortForm;
    }
    // isfinite rejects NaN and the infinities before trunc; the 1e15 bound keeps the cast to long
    // in range.
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 1.0e15) {
        return corekit::ToString(static_cast<long>(value));
    }
    if (exact) {
        return shortForm;
    }
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // If to_chars fails, the inexact short form is used as a fallback.
    if (result.ec != std::errc()) {
        return shortForm;
    }
    return std::string(buffer, result.ptr);
}

inline std::string intText(long value)
{
    return corekit::ToString(value);
}

// dynamic_cast matches subclasses, so a kind derived from another gets the first name that matches
// in this order. A plain Shape is recognised only by its exact typeid; any other type gives
// Unknown.
inline const char* typeName(Shape* shape)
{
    if (dynamic_cast<ShapeRectangle*>(shape) != nullptr) return "Rectangle";
    if (dynamic_cast<ShapeTriangle*>(shape) != nullptr) return "Triangle";
    if (dynamic_cast<ShapePolygon*>(shape) != nullptr) return "Polygon";
    if (dynamic_cast<ShapeImage*>(shape) != nullptr) return "Image";
    if (dynamic_cast<ShapeDiamond*>(shape) != nullptr) return "Diamond";
    if (dynamic_cast<ShapeCircle*>(shape) != nullptr) return "Circle";
    if (dynamic_cast<ShapeConnector*>(shape) != nullptr) return "Link";
    if (typeid(*shape) == typeid(Shape)) return "Shape";
    return "Unknown";
}

// The whitespace table of the file format, by Mini-XML's position code.
inline const char* whitespace_cb(mxml_node_t* node, int where)
{
    const char* name = mxmlGetElement(node);
    // Nodes without an element name (text nodes) and position codes outside Mini-XML's four get no
    // added whitespace.
    if (name == nullptr || where < MXML_WS_BEFORE_OPEN || where > MXML_WS_AFTER_CLOSE) {
        return nullptr;
    }
    if (std::strncmp(name, "?xml", 4) == 0) {
        return nullptr;
    }
    // Arrays are indexed by position: before open, after open, before close, after close. A Shape,
    // for example, gets a tab before <Shape, a newline after it, a newline and tab before
    // </Shape>, and a newline after that.
    static const char* const shapeSpace[] = {"\t", "\n", "\n\t", "\n"};
    static const char* const listSpace[] = {"\t\t", "\n", "\n\t\t", "\n"};
    static const char* const nodeSpace[] = {"\t\t\t", "\n", "\n\t\t\t", "\n"};
    if (std::strcmp(name, "Shape") == 0 || std::strcmp(name, "Connection") == 0) {
        return shapeSpace[where];
    }
    if (std::strcmp(name, "Nodes") == 0 || std::strcmp(name, "ConnectionNodes") == 0) {
        return listSpace[where];
    }
    if (std::strcmp(name, "Node") == 0) {
        return nodeSpace[where];
    }
    // Every other element, such as Map or MapInitScript, gets a single newline at each position.
    return "\n";
}

inline void appendShapeElement(mxml_node_t* mapElement, Shape* shape)
{
    mxml_node_t* element = mxmlNewElement(mapElement, "Shape");
    // Attributes are written in the order they are set here, so byte equality also checks the
    // order the streamed writer uses.
    mxmlElementSetAttr(element, "Id", intText(shape->getId()).c_str());
    mxmlElementSetAttr(element, "Name", shape->mName.c_str());
    mxmlElementSetAttr(element, "Type", typeName(shape));
    // Curve is written only for rectangles and Radius only for circles, including any kinds
    // derived from them.
    if (ShapeRectangle* rectangle = dynamic_cast<ShapeRectangle*>(shape)) {
        mxmlElementSetAttr(element, "Curve", realText(rectangle->mCurve).c_str());
    }
    if (ShapeCircle* circle = dynamic_cast<ShapeCircle*>(shape)) {
        mxmlElementSetAttr(element, "Radius", realText(circle->mRadius).c_str());
    }
    mxmlElementSetAttr(element, "FillRed", realText(shape->mFillRed).c_str());
    mxmlElementSetAttr(element, "FillGreen", realText(shape->mFillGreen).c_str());
    mxmlElementSetAttr(element, "FillBlue", realText(shape->mFillBlue).c_str());
    mxmlElementSetAttr(element, "FontRed", realText(shape->mFontRed).c_str());
    mxmlElementSetAttr(element, "FontGreen", realText(shape->mFontGreen).c_str());
    mxmlElementSetAttr(element, "FontBlue", realText(shape->mFontBlue).c_str());
    // Layer is always written as 0, whatever layer the shape is in.
    mxmlElementSetAttr(element, "Layer", "0");
    mxmlElementSetAttr(element, "Tooltip", shape->mTooltip.c_str());
    mxmlElementSetAttr(element, "ValidationScript", shape->mValidationScript.c_str());
    mxmlElementSetAttr(element, "ShowPosition", intText(shape->mShowPosition).c_str());
    mxmlElementSetAttr(element, "FlowValue", realText(shape->mFlowValue).c_str());
    mxmlElementSetAttr(element, "FlowType", intText(shape->mFlowType).c_str());
    // The caption becomes the element's first text child; a null caption becomes empty text.
    mxmlNewText(element, 0, shape->mCaption != nullptr ? shape->mCaption : "");

    mxml_node_t* nodes = mxmlNewElement(element, "Nodes");
    for (ShapeNode* vertex : shape->mShapeNodes) {
        mxml_node_t* node = mxmlNewElement(nodes, "Node");
        mxmlElementSetAttr(node, "Id", intText(vertex->getId()).c_str());
        mxmlElementSetAttr(node, "X", realText(vertex->mX).c_str());
        mxmlElementSetAttr(node, "Y", realText(vertex->mY).c_str());
    }
    // Connection points are written with name, edge and percent, but without coordinates.
    mxml_node_t* points = mxmlNewElement(element, "ConnectionNodes");
    for (ConnectionNode* point : shape->mConnectionNodes) {
        mxml_node_t* node = mxmlNewElement(points, "Node");
        mxmlElementSetAttr(node, "Id", intText(point->getId()).c_str());
        mxmlElementSetAttr(node, "Name", point->mName.c_str());
        mxmlElementSetAttr(node, "Edge", intText(point->mEdge).c_str());
        mxmlElementSetAttr(node, "Percent", realText(point->mPercent).c_str());
    }
}

inline void appendConnectionElement(mxml_node_t* mapElement, Connection* connection)
{
    mxml_node_t* element = mxmlNewElement(mapElement, "Connection");
    mxmlElementSetAttr(element, "Id", intText(connection->getId()).c_str());
    mxmlElementSetAttr(element, "Name", connection->mName.c_str());
    mxmlElementSetAttr(element, "BorderRed", realText(connection->mBorderRed).c_str());
    mxmlElementSetAttr(element, "BorderGreen", realText(connection->mBorderGreen).c_str());
    mxmlElementSetAttr(element, "BorderBlue", realText(connection->mBorderBlue).c_str());
    mxmlElementSetAttr(element, "Layer", "0");
    mxmlNewText(element, 0, connection->getCaption());

    mxml_node_t* ends = mxmlNewElement(element, "ConnectionNodes");
    for (ConnectionNode* point : connection->mConnectionNodes) {
        mxml_node_t* node = mxmlNewElement(ends, "Node");
        // An end with no parent shape is written with ShapeId -1.
        const long shapeId = point->mParentShape != nullptr ? point->mParentShape->getId() : -1;
        mxmlElementSetAttr(node, "ShapeId", intText(shapeId).c_str());
        mxmlElementSetAttr(node, "Id", intText(point->getId()).c_str());
    }
}

// Mini-XML's text of a tree, written with the file format's whitespace.
inline std::string saveTree(mxml_node_t* tree)
{
    // The wrap margin is global Mini-XML state, so it is set again before every save.
    mxmlSetWrapMargin(72);
    // The returned text is heap memory released with free; a null result becomes an empty string.
    char* text = mxmlSaveAllocString(tree, whitespace_cb);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

// The tree of the whole diagram; the caller deletes it with mxmlDelete.
inline mxml_node_t* buildTree(Map& map)
{
    // Shapes from all layers come first, then connections from all layers, then the script, so
    // every connection follows the shapes it refers to.
    mxml_node_t* tree = mxmlNewXML("1.0");
    mxml_node_t* mapElement = mxmlNewElement(tree, "Map");
    for (MapLayer* layer : map.mMapLayer) {
        for (Shape* shape : layer->mShapes) {
            appendShapeElement(mapElement, shape);
        }
    }
    for (MapLayer* layer : map.mMapLayer) {
        for (Connection* connection : layer->mConnections) {
            appendConnectionElement(mapElement, connection);
        }
    }
    mxml_node_t* script = mxmlNewElement(mapElement, "MapInitScript");
    mxmlNewText(script, 0, map.mMapInitScript.c_str());
    return tree;
}

// What saveMap wrote for the whole diagram.
inline std::string mapText(Map& map)
{
    mxml_node_t* tree = buildTree(map);
    std::string text = saveTree(tree);
    mxmlDelete(tree);
    return text;
}

// What the clipboard text of these objects was.
inline std::string objectsText(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections)
{
    // The clipboard form holds only the given objects, in the caller's order, and always an empty
    // MapInitScript.
    mxml_node_t* tree = mxmlNewXML("1.0");
    mxml_node_t* mapElement = mxmlNewElement(tree, "Map");
    for (Shape* shape : shapes) {
        appendShapeElement(mapElement, shape);
    }
    for (Connection* connection : connections) {
        appendConnectionElement(mapElement, connection);
    }
    mxml_node_t* script = mxmlNewElement(mapElement, "MapInitScript");
    mxmlNewText(script, 0, "");
    std::string text = saveTree(tree);
    mxmlDelete(tree);
    return text;
}

}  // namespace reference
