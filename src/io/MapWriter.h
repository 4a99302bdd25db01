// MapWriter: the diagram file format written straight into a byte buffer,
// element by element, without an XML tree in between. The bytes are those of
// the format as files have always been written: the XML declaration, the
// indentation of the file format's whitespace table, the escaping of
// `& < > "` in attribute values and character data, start tags broken
// between attributes once they would pass column 72, and the number forms
// of the file format. The writer only appends to a string the caller owns;
// it keeps no reference to the objects it writes.
//
// Also here: writing a finished buffer to a file atomically, the step that
// saving runs off the GUI thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

class Connection;
class Map;
class Shape;

class MapWriter {
public:
    // Appends to `out`, which must outlive the writer.
    explicit MapWriter(std::string& out);

    // The XML declaration and the start of the Map element.
    void beginMap();
    // One Shape element with its Nodes and ConnectionNodes.
    void shape(const Shape& shape);
    // One Connection element with its two connection node references.
    void connection(const Connection& connection);
    // The MapInitScript element holding `script`, then the end of the Map
    // element and the end of the document.
    void endMap(std::string_view script);

    // The whole diagram in the file format: the shapes of every layer, then
    // the connections of every layer, then the map's script.
    static std::string textOf(const Map& map);
    // The given objects in the given order and an empty script.
    static std::string textOf(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections);

    // A real as stored in the file: the six-digit form whenever it reads back
    // to the same value, all digits of a whole number that form would put
    // into exponent notation, else the shortest text that reads back exactly.
    static std::string realText(double value);

private:
    // Whitespace between elements; keeps the column as tab stops of 8.
    void space(std::string_view text);
    void openTag(std::string_view name);
    void attribute(std::string_view name, std::string_view value);
    void attribute(std::string_view name, long value);
    void realAttribute(std::string_view name, double value);
    // Ends a start tag: ">" before children or text, " />" for an empty
    // element, then the whitespace after it.
    void endOpenTag(bool hasContent, std::string_view after);
    void closeTag(std::string_view name, std::string_view before, std::string_view after);
    void text(std::string_view text);
    void escaped(std::string_view text);

    std::string& mOut;
    // Output column, counted the way the line breaking of start tags counts
    // it: bytes, tab stops every 8 columns, attribute values unescaped.
    long mColumn = 0;
};

// Replaces the file `filename` with `data`: a temporary file beside it,
// written, flushed and synced, renamed over it, then the folder synced. A
// symbolic link is written through (the file it names is replaced). The new
// file keeps the permissions of the one it replaces, or gets `createMode`
// (corekit::NewFileMode for a new diagram).
// On failure the old file is left as it was, no temporary file remains, and
// `reason` holds the system's error text. Safe to call from any thread.
bool writeFileAtomically(const std::string& filename, const std::string& data, mode_t createMode,
                         std::string& reason);
