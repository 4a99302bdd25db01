// The diagram file: Map::loadMap on Mini-XML, and Map::saveMap on the
// streamed writer of MapWriter.cpp.
//
// A file is one Map element holding the shapes (with their vertex and
// connection nodes), then the connections (by shape id and connection node
// index), then the map's script text. Numbers are text; reals are written in
// the short six-digit form whenever that form reads back to the same value.
#include "Map.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mxml.h>
#include <utf8.h>

#include "Connection.h"
#include "ConnectionNode.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "MapWriter.h"
#include "SafeFile.h"
#include "corekit.h"

namespace {

const char* const kTrimChars = " \r\n\t";

// Coordinates and radii beyond this magnitude are refused when loading: the
// line walks of the connection routing step one unit at a time and keep
// their error term in 32 bits, so a diagram of absurd size would hang them.
const double kCoordinateLimit = 1.0e7;

// --- reading helpers --------------------------------------------------------

bool isElement(mxml_node_t* node, const char* name)
{
    if (node == nullptr || mxmlGetType(node) != MXML_ELEMENT) {
        return false;
    }
    const char* element = mxmlGetElement(node);
    return element != nullptr && std::strcmp(element, name) == 0;
}

// The first direct child element with this name, or null.
mxml_node_t* childElement(mxml_node_t* parent, const char* name)
{
    for (mxml_node_t* child = mxmlGetFirstChild(parent); child != nullptr;
         child = mxmlGetNextSibling(child)) {
        if (isElement(child, name)) {
            return child;
        }
    }
    return nullptr;
}

// The next sibling element with this name after `node`, or null.
mxml_node_t* nextElement(mxml_node_t* node, const char* name)
{
    for (mxml_node_t* sibling = mxmlGetNextSibling(node); sibling != nullptr;
         sibling = mxmlGetNextSibling(sibling)) {
        if (isElement(sibling, name)) {
            return sibling;
        }
    }
    return nullptr;
}

// Direct child elements named "Node" of `parent` (which may be null).
std::vector<mxml_node_t*> nodeElements(mxml_node_t* parent)
{
    std::vector<mxml_node_t*> nodes;
    if (parent == nullptr) {
        return nodes;
    }
    for (mxml_node_t* node = childElement(parent, "Node"); node != nullptr;
         node = nextElement(node, "Node")) {
        nodes.push_back(node);
    }
    return nodes;
}

// The character data of an element: the text before its first child
// element (comments are passed over). False when there is none.
bool characterData(mxml_node_t* element, std::string& text)
{
    for (mxml_node_t* child = mxmlGetFirstChild(element); child != nullptr;
         child = mxmlGetNextSibling(child)) {
        const mxml_type_t type = mxmlGetType(child);
        if (type == MXML_OPAQUE) {
            const char* opaque = mxmlGetOpaque(child);
            text = opaque != nullptr ? opaque : "";
            return true;
        }
        if (type == MXML_ELEMENT) {
            const char* name = mxmlGetElement(child);
            if (name != nullptr && std::strncmp(name, "!--", 3) == 0) {
                continue;
            }
            return false;
        }
    }
    return false;
}

const char* attribute(mxml_node_t* element, const char* name)
{
    return mxmlElementGetAttr(element, name);
}

// Reads an optional real attribute into `target`.
void readReal(mxml_node_t* element, const char* name, double& target)
{
    if (const char* value = attribute(element, name)) {
        target = corekit::ToDouble(value);
    }
}

bool withinLimit(double value)
{
    return std::abs(value) <= kCoordinateLimit;
}

// --- shape kinds ------------------------------------------------------------

struct ShapeKind {
    const char* type;
    size_t vertexNodes;
    size_t connectionNodes;
};

const ShapeKind kShapeKinds[] = {
    {"Rectangle", 4, 4}, {"Triangle", 3, 3}, {"Polygon", 4, 4}, {"Image", 4, 4},
    {"Diamond", 4, 4},   {"Circle", 1, 1},   {"Link", 4, 1},
};

const ShapeKind* findKind(const char* type)
{
    for (const ShapeKind& kind : kShapeKinds) {
        if (std::strcmp(kind.type, type) == 0) {
            return &kind;
        }
    }
    return nullptr;
}

// Checks what the loader needs of a Shape element of a known kind before
// anything is created: the radius of a circle, and node entries that name
// existing nodes and edges with sane coordinates. Returns "" when the element
// is usable, else what is wrong with it.
std::string checkShapeElement(mxml_node_t* element, const ShapeKind& kind)
{
    if (std::strcmp(kind.type, "Circle") == 0) {
        const char* radius = attribute(element, "Radius");
        if (radius == nullptr) {
            return "circle without Radius";
        }
        if (!withinLimit(corekit::ToDouble(radius))) {
            return "radius out of range";
        }
    }
    for (mxml_node_t* node : nodeElements(childElement(element, "Nodes"))) {
        const char* id = attribute(node, "Id");
        const char* x = attribute(node, "X");
        const char* y = attribute(node, "Y");
        if (id == nullptr || x == nullptr || y == nullptr) {
            return "vertex node without Id, X or Y";
        }
        const long index = corekit::ToLong(id);
        if (index < 0 || static_cast<unsigned long>(index) >= kind.vertexNodes) {
            return "vertex node index " + std::string(id) + " out of range";
        }
        if (!withinLimit(corekit::ToDouble(x)) || !withinLimit(corekit::ToDouble(y))) {
            return "vertex node coordinates out of range";
        }
    }
    for (mxml_node_t* node : nodeElements(childElement(element, "ConnectionNodes"))) {
        const char* id = attribute(node, "Id");
        const char* edge = attribute(node, "Edge");
        const char* percent = attribute(node, "Percent");
        if (id == nullptr || edge == nullptr || percent == nullptr) {
            return "connection node without Id, Edge or Percent";
        }
        const long index = corekit::ToLong(id);
        if (index < 0 || static_cast<unsigned long>(index) >= kind.connectionNodes) {
            return "connection node index " + std::string(id) + " out of range";
        }
        const long edgeIndex = corekit::ToLong(edge);
        if (edgeIndex < 0 || static_cast<unsigned long>(edgeIndex) >= kind.vertexNodes) {
            return "connection node edge " + std::string(edge) + " out of range";
        }
    }
    return "";
}

// --- well-formedness ----------------------------------------------------------

// Messages of the parser's error callback during one parse on this thread.
thread_local std::string* tParseErrors = nullptr;

void parseErrorCallback(const char* message)
{
    if (tParseErrors == nullptr) {
        return;
    }
    if (!tParseErrors->empty()) {
        tParseErrors->append("; ");
    }
    tParseErrors->append(message != nullptr ? message : "?");
}

bool endsWith(const std::string& text, size_t end, const std::string& suffix)
{
    return end >= suffix.size() && text.compare(end - suffix.size(), suffix.size(), suffix) == 0;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The root element of a parsed document: the tree itself, or, when the
// document starts with the XML declaration (which Mini-XML makes the parent
// of everything that follows), its first child element that is neither a
// comment nor a processing instruction.
mxml_node_t* rootElement(mxml_node_t* tree)
{
    const char* name = mxmlGetElement(tree);
    if (name == nullptr) {
        return nullptr;
    }
    if (name[0] != '?' && name[0] != '!') {
        return tree;
    }
    for (mxml_node_t* child = mxmlGetFirstChild(tree); child != nullptr;
         child = mxmlGetNextSibling(child)) {
        if (mxmlGetType(child) != MXML_ELEMENT) {
            continue;
        }
        const char* childName = mxmlGetElement(child);
        if (childName != nullptr && childName[0] != '?' && childName[0] != '!') {
            return child;
        }
    }
    return nullptr;
}

// Mini-XML takes some broken documents without complaint: it drops invalid
// UTF-8 text and text after the root element, stops at a zero byte and
// accepts a root element that is never closed. These checks refuse such a
// document. Returns "" for a sound document, else the reason.
std::string checkDocument(const std::string& text, mxml_node_t* tree)
{
    if (text.find('\0') != std::string::npos) {
        return "zero byte in the file";
    }
    if (!utf8::is_valid(text.begin(), text.end())) {
        return "invalid UTF-8";
    }
    if (tree == nullptr) {
        return "no XML document";
    }
    mxml_node_t* root = rootElement(tree);
    if (root == nullptr) {
        return "no root element";
    }
    // After the XML declaration Mini-XML takes any number of elements as its
    // children; a document has exactly one root element.
    if (root != tree) {
        for (mxml_node_t* other = mxmlGetNextSibling(root); other != nullptr; other = mxmlGetNextSibling(other)) {
            const char* otherName = mxmlGetElement(other);
            if (mxmlGetType(other) == MXML_ELEMENT && otherName != nullptr && otherName[0] != '?' &&
                otherName[0] != '!') {
                return "a second root element <" + std::string(otherName) + ">";
            }
        }
    }

    // The document must end with the root element's end (trailing comments
    // and whitespace aside).
    size_t end = text.size();
    for (;;) {
        while (end > 0 && isBlank(text[end - 1])) {
            --end;
        }
        if (!endsWith(text, end, "-->")) {
            break;
        }
        const size_t open = text.rfind("<!--", end - 3);
        if (open == std::string::npos) {
            break;
        }
        end = open;
    }
    const std::string name = mxmlGetElement(root);
    if (mxmlGetFirstChild(root) == nullptr && endsWith(text, end, "/>")) {
        return "";
    }
    if (end == 0 || text[end - 1] != '>') {
        return "text after the root element or root element not closed";
    }
    size_t pos = end - 1;
    while (pos > 0 && isBlank(text[pos - 1])) {
        --pos;
    }
    if (!endsWith(text, pos, "</" + name)) {
        return "root element <" + name + "> not closed";
    }
    return "";
}

// Parses the document with Mini-XML through a stdio stream over the text, so
// that every refill of the stream's buffer can report the share parsed.
// `progress` returning false ends the input early (the caller then ignores
// the partial tree). Null when the stream cannot be made or nothing parsed.
mxml_node_t* parseWithProgress(const std::string& content, const std::function<bool(double)>& progress)
{
    struct Source {
        const std::string* text;
        size_t position;
        const std::function<bool(double)>* progress;
        bool stopped;
    };
    Source source{&content, 0, &progress, false};
    cookie_io_functions_t io{};
    io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        Source* src = static_cast<Source*>(cookie);
        if (src->stopped) {
            return -1;
        }
        if (*src->progress && !src->text->empty() &&
            !(*src->progress)(static_cast<double>(src->position) / static_cast<double>(src->text->size()))) {
            src->stopped = true;
            return -1;
        }
        const size_t n = std::min(size, src->text->size() - src->position);
        std::memcpy(buffer, src->text->data() + src->position, n);
        src->position += n;
        return static_cast<ssize_t>(n);
    };
    FILE* stream = fopencookie(&source, "r", io);
    if (stream == nullptr) {
        return mxmlLoadString(nullptr, content.c_str(), MXML_OPAQUE_CALLBACK);
    }
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    mxml_node_t* tree = mxmlLoadFile(nullptr, stream, MXML_OPAQUE_CALLBACK);
    std::fclose(stream);
    return tree;
}

// Owns a Mini-XML tree.
struct TreeHolder {
    mxml_node_t* tree;
    explicit TreeHolder(mxml_node_t* node) : tree(node) {}
    ~TreeHolder()
    {
        if (tree != nullptr) {
            mxmlDelete(tree);
        }
    }
    TreeHolder(const TreeHolder&) = delete;
    TreeHolder& operator=(const TreeHolder&) = delete;
};

}  // namespace

bool Map::loadMap(const char* filename)
{
    mLoadError.clear();
    try {
        return loadMapContent(filename);
    } catch (const std::bad_alloc&) {
        // A diagram too large for the memory is an ordinary load failure.
        mLoadError = std::strerror(ENOMEM);
        CK_ERROR("Not enough memory to load %s", filename);
        return false;
    }
}

bool Map::loadMapContent(const char* filename)
{
    changed();
    mFileError.clear();
    // Keeps the first problem of this load for the caller's message.
    auto note = [this](const std::string& problem) {
        if (mFileError.empty()) {
            mFileError = problem;
        }
    };

    if (filename == nullptr) {
        note("no file name");
        return false;
    }
    // Progress: reading the file is the first tenth, parsing it half, and
    // building the objects the rest.
    bool cancelled = false;
    auto report = [this, &cancelled](double share) {
        if (!cancelled && mLoadProgress && !mLoadProgress(share)) {
            cancelled = true;
        }
        return !cancelled;
    };

    std::string content;
    const corekit::FileResult read = corekit::ReadRegularFile(
        filename, corekit::kDiagramSizeLimit, content,
        [&report](std::uint64_t done, std::uint64_t total) {
            return report(total > 0 ? 0.1 * static_cast<double>(done) / static_cast<double>(total) : 0.1);
        });
    if (!read.ok()) {
        mLoadError = read.reason();
        CK_ERROR("Cannot read %s: %s", filename, mLoadError.c_str());
        note(mLoadError);
        return false;
    }
    return loadMapContent(std::move(content), filename);
}

bool Map::loadMapText(const std::string& text)
{
    changed();
    mFileError.clear();
    const bool ok = loadMapContent(text, "text");
    // Text has no file behind it.
    mFilename.clear();
    return ok;
}

bool Map::loadMapContent(std::string content, const char* filename)
{
    bool idProblem = false;
    // Progress: reading the file was the first tenth, parsing is half, and
    // building the objects the rest.
    bool cancelled = false;
    auto report = [this, &cancelled](double share) {
        if (!cancelled && mLoadProgress && !mLoadProgress(share)) {
            cancelled = true;
        }
        return !cancelled;
    };
    auto note = [this](const std::string& problem) {
        if (mFileError.empty()) {
            mFileError = problem;
        }
    };

    mIdMgr->reset();

    std::string parseErrors;
    tParseErrors = &parseErrors;
    mxmlSetErrorCallback(parseErrorCallback);
    TreeHolder holder(parseWithProgress(content, [&report](double share) { return report(0.1 + 0.5 * share); }));
    mxmlSetErrorCallback(nullptr);
    tParseErrors = nullptr;
    if (cancelled) {
        mLoadError = corekit::FileResult{corekit::FileStatus::Cancelled}.reason();
        CK_INFO("Loading %s was abandoned", filename);
        return false;
    }

    // Mini-XML reports a failed allocation as "Unable to allocate ...",
    // "Unable to expand ..." or "Unable to add ... node": the document may be
    // sound, the memory was not enough.
    if (parseErrors.find("Unable to ") != std::string::npos) {
        mLoadError = std::strerror(ENOMEM);
        CK_ERROR("Not enough memory to parse %s: %s", filename, parseErrors.c_str());
        return false;
    }
    std::string problem = parseErrors.empty() ? checkDocument(content, holder.tree) : parseErrors;
    if (!problem.empty()) {
        mLoadError = "kein wohlgeformtes XML";
        CK_ERROR("%s is not well-formed: %s", filename, problem.c_str());
        note("not well-formed: " + problem);
        std::printf("ERROR\n");
        std::fflush(stdout);
        return false;
    }
    // The text is no longer needed once the tree is built.
    content.clear();
    content.shrink_to_fit();

    mxml_node_t* mapElement = mxmlFindElement(holder.tree, holder.tree, "Map", nullptr, nullptr, MXML_DESCEND);
    if (mapElement != nullptr) {
        size_t elementCount = 0;
        for (mxml_node_t* child = mxmlGetFirstChild(mapElement); child != nullptr; child = mxmlGetNextSibling(child)) {
            ++elementCount;
        }
        size_t elementsDone = 0;
        auto building = [&]() {
            ++elementsDone;
            return elementsDone % 1024 != 0 ||
                   report(0.6 + 0.4 * static_cast<double>(elementsDone) / static_cast<double>(elementCount));
        };
        // Shapes, in file order: the first one is the topmost.
        for (mxml_node_t* element = childElement(mapElement, "Shape"); element != nullptr;
             element = nextElement(element, "Shape")) {
            if (!building()) {
                break;
            }
            const char* idText = attribute(element, "Id");
            if (idText == nullptr || corekit::ToLong(idText) <= 0) {
                std::printf("UNGÜLTIGE ID. ABBRUCH!\n");
                note("UNGÜLTIGE ID. ABBRUCH!");
                std::fflush(stdout);
                idProblem = true;
                continue;
            }
            const long id = corekit::ToLong(idText);
            if (mIdMgr->isExistingId(id)) {
                std::printf("ID EXISTIERT. ABBRUCH!\n");
                note("ID EXISTIERT. ABBRUCH!");
                std::fflush(stdout);
                idProblem = true;
                continue;
            }
            const char* type = attribute(element, "Type");
            if (type == nullptr) {
                CK_ERROR("Shape %ld has no Type and is left out", id);
                note("Shape " + std::to_string(id) + " has no Type and is left out");
                idProblem = true;
                continue;
            }
            const ShapeKind* kind = findKind(type);
            if (kind == nullptr) {
                std::printf("DEBUG: UNKNOWN CLASS !!!\n");
                std::fflush(stdout);
                continue;
            }
            const std::string fault = checkShapeElement(element, *kind);
            if (!fault.empty()) {
                CK_ERROR("Shape %ld is left out: %s", id, fault.c_str());
                note("Shape " + std::to_string(id) + " is left out: " + fault);
                idProblem = true;
                continue;
            }

            Shape* shape = nullptr;
            if (std::strcmp(type, "Rectangle") == 0) {
                ShapeRectangle* rectangle = addRectangle(40, 40, 120, 80);
                if (const char* curve = attribute(element, "Curve")) {
                    rectangle->setCurve(corekit::ToDouble(curve));
                }
                shape = rectangle;
            } else if (std::strcmp(type, "Triangle") == 0) {
                shape = addTriangle(40, 40, 120, 80, 80, 120);
            } else if (std::strcmp(type, "Polygon") == 0) {
                shape = addPolygon(40, 40, 120, 80);
            } else if (std::strcmp(type, "Diamond") == 0) {
                shape = addDiamond(40, 40, 120, 80);
            } else if (std::strcmp(type, "Circle") == 0) {
                ShapeCircle* circle = addCircle(40, 40, 10);
                circle->mRadius = corekit::ToDouble(attribute(element, "Radius"));
                shape = circle;
            } else if (std::strcmp(type, "Link") == 0) {
                shape = addConnectorLink(40, 40);
            } else {
                shape = addImage(40, 40, 120, 80);
            }

            setObjectId(shape, id);
            shape->setName(attribute(element, "Name"));

            std::string text;
            if (characterData(element, text)) {
                shape->setCaption(corekit::Trim(text, kTrimChars));
            }
            if (const char* tooltip = attribute(element, "Tooltip")) {
                shape->setTooltip(corekit::Trim(tooltip, kTrimChars).c_str());
            }
            if (const char* script = attribute(element, "ValidationScript")) {
                shape->setValidationScript(corekit::Trim(script, kTrimChars).c_str());
            }
            if (const char* show = attribute(element, "ShowPosition")) {
                shape->setShowPosition(corekit::ToLong(show) != 0);
            }
            readReal(element, "FlowValue", shape->mFlowValue);
            if (const char* flowType = attribute(element, "FlowType")) {
                shape->mFlowType = corekit::ToInt(flowType);
            }
            readReal(element, "FontRed", shape->mFontRed);
            readReal(element, "FontGreen", shape->mFontGreen);
            readReal(element, "FontBlue", shape->mFontBlue);
            readReal(element, "FillRed", shape->mFillRed);
            readReal(element, "FillGreen", shape->mFillGreen);
            readReal(element, "FillBlue", shape->mFillBlue);

            // The default geometry is replaced node by node; the indices were
            // checked against the kind above.
            for (mxml_node_t* node : nodeElements(childElement(element, "Nodes"))) {
                ShapeNode* vertex = shape->mShapeNodes.at(corekit::ToLong(attribute(node, "Id")));
                vertex->mX = corekit::ToDouble(attribute(node, "X"));
                vertex->mY = corekit::ToDouble(attribute(node, "Y"));
            }
            for (mxml_node_t* node : nodeElements(childElement(element, "ConnectionNodes"))) {
                ConnectionNode* point =
                    shape->mConnectionNodes.at(corekit::ToLong(attribute(node, "Id")));
                if (const char* name = attribute(node, "Name")) {
                    point->mName = name;
                }
                point->mEdge = static_cast<int>(corekit::ToLong(attribute(node, "Edge")));
                point->mPercent = corekit::ToDouble(attribute(node, "Percent"));
            }
            shape->recalcConnectionNodes();
        }

        // Connections refer to shapes by id and to their connection nodes by index.
        for (mxml_node_t* element = childElement(mapElement, "Connection"); element != nullptr && !cancelled;
             element = nextElement(element, "Connection")) {
            if (!building()) {
                break;
            }
            const char* idText = attribute(element, "Id");
            std::string caption;
            if (idText == nullptr || !characterData(element, caption)) {
                CK_ERROR("Connection %s without Id or character data is left out",
                         idText != nullptr ? idText : "?");
                note(std::string("Connection ") + (idText != nullptr ? idText : "?") +
                     " without Id or character data is left out");
                idProblem = true;
                continue;
            }
            const std::vector<mxml_node_t*> ends = nodeElements(childElement(element, "ConnectionNodes"));
            if (ends.size() < 2) {
                continue;
            }
            const char* startShapeId = attribute(ends[0], "ShapeId");
            const char* startIndexText = attribute(ends[0], "Id");
            const char* endShapeId = attribute(ends[1], "ShapeId");
            const char* endIndexText = attribute(ends[1], "Id");
            if (startShapeId == nullptr || startIndexText == nullptr || endShapeId == nullptr ||
                endIndexText == nullptr) {
                CK_ERROR("Connection %s has an end without ShapeId or Id and is left out", idText);
                note(std::string("Connection ") + idText + " has an end without ShapeId or Id and is left out");
                idProblem = true;
                continue;
            }
            Shape* start = getShapeById(corekit::ToLong(startShapeId));
            Shape* end = getShapeById(corekit::ToLong(endShapeId));
            if (start == nullptr || end == nullptr) {
                continue;
            }
            const long startIndex = corekit::ToLong(startIndexText);
            const long endIndex = corekit::ToLong(endIndexText);
            if (startIndex < 0 || static_cast<size_t>(startIndex) >= start->mConnectionNodes.size() ||
                endIndex < 0 || static_cast<size_t>(endIndex) >= end->mConnectionNodes.size()) {
                CK_ERROR("Connection %s names a connection node that does not exist and is left out",
                         idText);
                note(std::string("Connection ") + idText +
                     " names a connection node that does not exist and is left out");
                idProblem = true;
                continue;
            }

            Connection* connection =
                addConnection(start, static_cast<int>(startIndex), end, static_cast<int>(endIndex));
            if (connection == nullptr) {
                note(std::string("Connection ") + idText + " cannot be made");
                idProblem = true;
                continue;
            }
            connection->setCaption(corekit::Trim(caption, kTrimChars).c_str());
            // The file id is kept unless another object already has it; then
            // the connection keeps its fresh id, so that it stays in the index
            // and ids stay unique (nothing in the file refers to connection ids).
            const long id = corekit::ToLong(idText);
            Object* holderOfId = getObjectById(id);
            if (id > 0 && (holderOfId == nullptr || holderOfId == connection)) {
                setObjectId(connection, id);
            } else {
                CK_INFO("Connection id %s is taken or invalid; the connection gets id %ld", idText,
                        connection->getId());
            }
            connection->setName(attribute(element, "Name"));
            readReal(element, "BorderRed", connection->mBorderRed);
            readReal(element, "BorderGreen", connection->mBorderGreen);
            readReal(element, "BorderBlue", connection->mBorderBlue);
        }

        if (mxml_node_t* script = childElement(mapElement, "MapInitScript")) {
            CK_INFO("Found script!");
            std::string text;
            if (characterData(script, text)) {
                mMapInitScript = corekit::Trim(text, kTrimChars);
            } else {
                CK_ERROR("MapInitScript without character data is ignored");
                note("MapInitScript without character data is ignored");
                idProblem = true;
            }
        }
    }

    if (cancelled) {
        mLoadError = corekit::FileResult{corekit::FileStatus::Cancelled}.reason();
        CK_INFO("Loading %s was abandoned", filename);
        return false;
    }

    if (idProblem) {
        // Elements were left out: the map is no copy of the file, and saving
        // it under the file's name would lose them.
        mFilename.clear();
        mModified = true;
        return false;
    }
    mFilename = filename;
    mModified = false;
    return true;
}

bool Map::saveMap(const char* filename)
{
    if (!writeMapCopy(filename)) {
        return false;
    }
    mFilename = filename;
    mModified = false;
    return true;
}

bool Map::writeMapCopy(const char* filename)
{
    mFileError.clear();
    if (filename == nullptr || filename[0] == '\0') {
        mFileError = "no file name";
        return false;
    }
    std::string reason;
    if (!writeFileAtomically(filename, MapWriter::textOf(*this), newDiagramFileMode(), reason)) {
        CK_ERROR("Writing %s failed: %s", filename, reason.c_str());
        mFileError = reason.empty() ? "write error" : reason;
        return false;
    }
    return true;
}

std::string Map::textOf(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections) const
{
    return MapWriter::textOf(shapes, connections);
}
