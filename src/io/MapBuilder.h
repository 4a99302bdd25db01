// MapBuilder: turns the values of a diagram file's elements into shapes,
// connections and the map's script, with the loader's checks and messages.
// Both diagram readers (the Mini-XML tree reader and the streaming reader)
// hand their elements to it, so that they build the same objects and report
// the same problems. It works on a map it does not own, for one load.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Map;
class Shape;

// The attributes of a Shape element that the loader reads, in this order.
enum ShapeAttribute {
    kShapeId,
    kShapeName,
    kShapeType,
    kShapeCurve,
    kShapeRadius,
    kShapeFillRed,
    kShapeFillGreen,
    kShapeFillBlue,
    kShapeFontRed,
    kShapeFontGreen,
    kShapeFontBlue,
    kShapeTooltip,
    kShapeValidationScript,
    kShapeShowPosition,
    kShapeFlowValue,
    kShapeFlowType,
    kShapeAttributeCount
};

// Attribute names by ShapeAttribute.
extern const char* const kShapeAttributeNames[kShapeAttributeCount];

// Every text below is the attribute's value with the references decoded, or
// null when the attribute is missing. The texts belong to the reader and
// must stay valid while the builder looks at the element.

// A Node of the shape's Nodes list.
struct VertexEntry {
    const char* id = nullptr;
    const char* x = nullptr;
    const char* y = nullptr;
};

// A Node of the shape's ConnectionNodes list.
struct PointEntry {
    const char* id = nullptr;
    const char* name = nullptr;
    const char* edge = nullptr;
    const char* percent = nullptr;
};

struct ShapeEntry {
    const char* attributes[kShapeAttributeCount] = {};
    // The character data before the first child element (untrimmed), or
    // null when the element has none.
    const char* caption = nullptr;
    // The Node elements of the first Nodes and the first ConnectionNodes
    // child, in file order.
    std::vector<VertexEntry> vertices;
    std::vector<PointEntry> points;
};

// A connection end: a Node of the first ConnectionNodes child.
struct EndEntry {
    const char* shapeId = nullptr;
    const char* id = nullptr;
};

struct ConnectionEntry {
    const char* id = nullptr;
    const char* name = nullptr;
    const char* borderRed = nullptr;
    const char* borderGreen = nullptr;
    const char* borderBlue = nullptr;
    const char* caption = nullptr;  // as ShapeEntry::caption
    // How many Node elements the first ConnectionNodes child has; the first
    // two of them are in `ends`.
    size_t endCount = 0;
    EndEntry ends[2];
};

class MapBuilder {
public:
    // What the loader makes of a Shape element.
    enum class ShapeVerdict {
        Usable,
        InvalidId,    // no Id, or not a positive number
        ExistingId,   // another object of the map has the id
        NoType,
        UnknownType,  // none of the seven kinds: skipped without failing the load
        Unusable,     // nodes or radius the shape cannot take
    };

    explicit MapBuilder(Map& map) : mMap(map) {}

    // Judges the element against the map as it is now; changes nothing.
    // `fault` describes an Unusable element.
    ShapeVerdict checkShape(const ShapeEntry& entry, std::string& fault) const;
    // Reports a verdict other than Usable the way the loader always has
    // (its line on standard output or in the debug log, and the map's first
    // file problem). Returns true when the problem makes the load fail.
    bool reportShape(ShapeVerdict verdict, const ShapeEntry& entry, const std::string& fault);
    // Creates the shape of a Usable element at the bottom of the current
    // layer, under the element's id.
    Shape* buildShape(const ShapeEntry& entry);
    // Checks and reports the element like checkShape and reportShape, then
    // builds it when usable. Returns false when the load fails by it.
    bool addShape(const ShapeEntry& entry);

    // Adds the connection between existing shapes, or leaves it out (with a
    // report when that makes the load fail). Returns false when it does.
    bool addConnection(const ConnectionEntry& entry);
    // Takes the text of the map's MapInitScript element (null: the element
    // has no character data). Returns false when the load fails by it.
    bool setScript(const char* text);

private:
    // Keeps the first problem of the load in the map's file error.
    void note(const std::string& problem);

    Map& mMap;
};
