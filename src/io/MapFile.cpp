// The diagram file: Map::loadMap on Mini-XML, and Map::saveMap on the
// streamed writer of MapWriter.cpp.
//
// A file is one Map element holding the shapes (with their vertex and
// connection nodes), then the connections (by shape id and connection node
// index), then the map's script text. Numbers are text; reals are written in
// the short six-digit form whenever that form reads back to the same value.
#include "Map.h"
#include "MapBuilder.h"
#include "MapReader.h"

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

// The values of a Shape element for the builder. The texts stay the tree's,
// except the character data, which goes to `caption`.
void shapeEntryOf(mxml_node_t* element, ShapeEntry& entry, std::string& caption)
{
    for (int a = 0; a < kShapeAttributeCount; ++a) {
        entry.attributes[a] = attribute(element, kShapeAttributeNames[a]);
    }
    entry.caption = characterData(element, caption) ? caption.c_str() : nullptr;
    entry.vertices.clear();
    for (mxml_node_t* node : nodeElements(childElement(element, "Nodes"))) {
        entry.vertices.push_back({attribute(node, "Id"), attribute(node, "X"), attribute(node, "Y")});
    }
    entry.points.clear();
    for (mxml_node_t* node : nodeElements(childElement(element, "ConnectionNodes"))) {
        entry.points.push_back(
            {attribute(node, "Id"), attribute(node, "Name"), attribute(node, "Edge"), attribute(node, "Percent")});
    }
}

// The values of a Connection element for the builder, as shapeEntryOf.
void connectionEntryOf(mxml_node_t* element, ConnectionEntry& entry, std::string& caption)
{
    entry.id = attribute(element, "Id");
    entry.name = attribute(element, "Name");
    entry.borderRed = attribute(element, "BorderRed");
    entry.borderGreen = attribute(element, "BorderGreen");
    entry.borderBlue = attribute(element, "BorderBlue");
    entry.caption = characterData(element, caption) ? caption.c_str() : nullptr;
    const std::vector<mxml_node_t*> ends = nodeElements(childElement(element, "ConnectionNodes"));
    entry.endCount = ends.size();
    for (size_t i = 0; i < 2; ++i) {
        entry.ends[i] = i < ends.size() ? EndEntry{attribute(ends[i], "ShapeId"), attribute(ends[i], "Id")} : EndEntry{};
    }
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

// The end of a load that read the whole file: the map is the file's unless
// elements were left out.
bool finishLoad(Map& map, bool elementsLeftOut, const char* filename)
{
    if (elementsLeftOut) {
        // The map is no copy of the file, and saving it under the file's
        // name would lose them.
        map.mFilename.clear();
        map.mModified = true;
        return false;
    }
    map.mFilename = filename;
    map.mModified = false;
    return true;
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
    bool cancelled = false;
    // Shares of the tree reader after a hand-over continue from the share
    // already reported.
    double shareBase = 0.0;
    double lastShare = 0.0;
    auto report = [this, &cancelled, &shareBase, &lastShare](double share) {
        lastShare = shareBase + (1.0 - shareBase) * share;
        if (!cancelled && mLoadProgress && !mLoadProgress(lastShare)) {
            cancelled = true;
        }
        return !cancelled;
    };

    // The streaming reader takes sound files in one pass; a file it is not
    // sure about is read through the XML tree, which gives the messages.
    MapReader reader(*this);
    reader.progress = report;
    const MapReader::Outcome outcome =
        mFileReader == FileReader::Streaming ? reader.readFile(filename) : MapReader::Outcome::HandOver;
    switch (outcome) {
    case MapReader::Outcome::Loaded:
        return finishLoad(*this, reader.elementsLeftOut(), filename);
    case MapReader::Outcome::ReadFailed:
        mLoadError = reader.failureReason();
        CK_ERROR("Cannot read %s: %s", filename, mLoadError.c_str());
        note(mLoadError);
        return false;
    case MapReader::Outcome::Cancelled:
        mLoadError = corekit::FileResult{corekit::FileStatus::Cancelled}.reason();
        CK_INFO("Loading %s was abandoned", filename);
        return false;
    case MapReader::Outcome::HandOver:
        if (mFileReader == FileReader::Streaming) {
            CK_INFO("Reading %s through the XML tree: %s", filename, reader.handOverReason().c_str());
        }
        break;
    }
    shareBase = lastShare;

    // Progress: reading the file is the first tenth, parsing it half, and
    // building the objects the rest.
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
    bool ok = false;
    MapReader reader(*this);
    if (mFileReader == FileReader::Streaming && reader.readText(text) == MapReader::Outcome::Loaded) {
        ok = finishLoad(*this, reader.elementsLeftOut(), "text");
    } else if (mFileReader == FileReader::Tree) {
        ok = loadMapContent(text, "text");
    } else {
        CK_INFO("Reading the text through the XML tree: %s", reader.handOverReason().c_str());
        ok = loadMapContent(text, "text");
    }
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

    // The first Map element in document order. Without an XML declaration
    // the tree is the root element itself, which the search below would
    // pass over.
    mxml_node_t* mapElement = isElement(holder.tree, "Map")
                                  ? holder.tree
                                  : mxmlFindElement(holder.tree, holder.tree, "Map", nullptr, nullptr, MXML_DESCEND);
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
        MapBuilder builder(*this);
        // Shapes, in file order: the first one is the topmost.
        ShapeEntry shapeEntry;
        std::string caption;
        for (mxml_node_t* element = childElement(mapElement, "Shape"); element != nullptr;
             element = nextElement(element, "Shape")) {
            if (!building()) {
                break;
            }
            shapeEntryOf(element, shapeEntry, caption);
            if (!builder.addShape(shapeEntry)) {
                idProblem = true;
            }
        }

        // Connections refer to shapes by id and to their connection nodes by index.
        ConnectionEntry connectionEntry;
        for (mxml_node_t* element = childElement(mapElement, "Connection"); element != nullptr && !cancelled;
             element = nextElement(element, "Connection")) {
            if (!building()) {
                break;
            }
            connectionEntryOf(element, connectionEntry, caption);
            if (!builder.addConnection(connectionEntry)) {
                idProblem = true;
            }
        }

        if (mxml_node_t* script = childElement(mapElement, "MapInitScript")) {
            std::string text;
            if (!builder.setScript(characterData(script, text) ? text.c_str() : nullptr)) {
                idProblem = true;
            }
        }
    }

    if (cancelled) {
        mLoadError = corekit::FileResult{corekit::FileStatus::Cancelled}.reason();
        CK_INFO("Loading %s was abandoned", filename);
        return false;
    }

    return finishLoad(*this, idProblem, filename);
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
    std::string text;
    try {
        text = MapWriter::textOf(*this);
    } catch (const std::bad_alloc&) {
        // A diagram too large for the memory is an ordinary save failure.
        mFileError = std::strerror(ENOMEM);
        CK_ERROR("Not enough memory to write %s", filename);
        return false;
    }
    if (!writeFileAtomically(filename, text, corekit::NewFileMode(), reason)) {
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
