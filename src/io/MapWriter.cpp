// The streamed diagram writer and the atomic file replacement; see MapWriter.h.
#include "MapWriter.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Connection.h"
#include "ConnectionNode.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapeNode.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "SafeFile.h"
#include "corekit.h"

namespace {

// Start tags are broken between attributes once a line would pass this column.
const long kWrapColumn = 72;
// A tab moves the column to the next multiple of this width: from column 3 a tab lands on 8, from
// 8 on 16.
const long kTabWidth = 8;

// Whitespace around the elements: before the start tag, after it, before the
// end tag and after the end tag.
struct Spacing {
    // Views of string literals, so each Spacing points at constant text.
    std::string_view beforeOpen, afterOpen, beforeClose, afterClose;
};
// Each nesting level adds one tab before a tag, so a Node start tag begins at column 24.
const Spacing kMapSpace{"\n", "\n", "\n", "\n"};       // Map, MapInitScript
const Spacing kObjectSpace{"\t", "\n", "\n\t", "\n"};  // Shape, Connection
const Spacing kListSpace{"\t\t", "\n", "\n\t\t", "\n"};  // Nodes, ConnectionNodes
const Spacing kNodeSpace{"\t\t\t", "\n", "\n\t\t\t", "\n"};  // Node

// The file type name of a shape's class.
const char* typeName(const Shape& shape)
{
    // The first cast that matches wins, so a class that derives from several listed classes gets
    // the earliest name. Only an object whose dynamic type is exactly Shape gets "Shape"; any
    // other class gets "Unknown".
    if (dynamic_cast<const ShapeRectangle*>(&shape) != nullptr) return "Rectangle";
    if (dynamic_cast<const ShapeTriangle*>(&shape) != nullptr) return "Triangle";
    if (dynamic_cast<const ShapePolygon*>(&shape) != nullptr) return "Polygon";
    if (dynamic_cast<const ShapeImage*>(&shape) != nullptr) return "Image";
    if (dynamic_cast<const ShapeDiamond*>(&shape) != nullptr) return "Diamond";
    if (dynamic_cast<const ShapeCircle*>(&shape) != nullptr) return "Circle";
    if (dynamic_cast<const ShapeConnector*>(&shape) != nullptr) return "Link";
    if (typeid(shape) == typeid(Shape)) return "Shape";
    return "Unknown";
}

// The entity of a character that is escaped, or null.
inline const char* entityOf(char c)
{
    // Only these four characters are replaced. The apostrophe stays as it is, because every value
    // is written between double quotes.
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return nullptr;
    }
}

// --- safe saving --------------------------------------------------------------

std::string baseNameOf(const std::string& path)
{
    // A path without a slash is its own base name; a path that ends in a slash gives an empty
    // name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbolic link is saved through: the file it names is replaced, the link stays.
std::string resolveTarget(const std::string& filename)
{
    struct stat linkInfo;
    // lstat looks at the link itself rather than the file it names. If realpath fails, for example
    // on a dangling link, the name is returned unchanged, and the rename later replaces the link
    // itself.
    if (lstat(filename.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (char* resolved = realpath(filename.c_str(), nullptr)) {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return filename;
}

}  // namespace

// --- the writer ---------------------------------------------------------------

MapWriter::MapWriter(std::string& out) : mOut(out) {}

// Keeps mColumn in step with the text: a line break resets it to 0, a tab rounds it up, and any
// other byte counts one. "\n\t\t" leaves column 16.
void MapWriter::space(std::string_view text)
{
    mOut.append(text);
    for (char c : text) {
        if (c == '\n') {
            mColumn = 0;
        } else if (c == '\t') {
            mColumn += kTabWidth;
            mColumn -= mColumn % kTabWidth;
        } else {
            ++mColumn;
        }
    }
}

// Leaves the tag open for attributes; the column counts the '<' plus the name.
void MapWriter::openTag(std::string_view name)
{
    mOut += '<';
    mOut.append(name);
    mColumn += static_cast<long>(name.size()) + 1;
}

// Copies each run between escaped characters in one append. It does not move mColumn; callers add
// the width they want counted.
void MapWriter::escaped(std::string_view text)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (const char* entity = entityOf(text[i])) {
            mOut.append(text.data() + start, i - start);
            mOut.append(entity);
            start = i + 1;
        }
    }
    mOut.append(text.data() + start, text.size() - start);
}

// The 3 covers '=' and the two quotes; the separator is counted apart. At column 68, Id="12" has
// width 7, and 68+7 exceeds 72, so it goes on a new line with no indent and leaves the column at
// 7.
void MapWriter::attribute(std::string_view name, std::string_view value)
{
    // The width counts the value as it is, not as escaped.
    const long width = static_cast<long>(name.size() + value.size()) + 3;
    if (mColumn + width > kWrapColumn) {
        mOut += '\n';
        mColumn = 0;
    } else {
        mOut += ' ';
        ++mColumn;
    }
    mOut.append(name);
    mOut += "=\"";
    escaped(value);
    mOut += '"';
    mColumn += width;
}

void MapWriter::attribute(std::string_view name, long value)
{
    // 24 bytes hold any long in decimal, sign included, so to_chars cannot run out of room here.
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    attribute(name, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void MapWriter::realAttribute(std::string_view name, double value)
{
    // Whole numbers of up to six digits are what the six-digit form writes
    // as plain digits; they make up most of a diagram's numbers.
    if (value > -1.0e6 && value < 1.0e6 && std::trunc(value) == value && !(value == 0 && std::signbit(value))) {
        attribute(name, static_cast<long>(value));
        return;
    }
    attribute(name, realText(value));
}

// An element without content closes itself as " />", so it needs no closeTag.
void MapWriter::endOpenTag(bool hasContent, std::string_view after)
{
    if (hasContent) {
        mOut += '>';
        mColumn += 1;
    } else {
        mOut += " />";
        mColumn += 3;
    }
    space(after);
}

void MapWriter::closeTag(std::string_view name, std::string_view before, std::string_view after)
{
    space(before);
    mOut += "</";
    escaped(name);
    mOut += '>';
    mColumn += static_cast<long>(name.size()) + 3;
    space(after);
}

void MapWriter::text(std::string_view text)
{
    escaped(text);
    mColumn += static_cast<long>(text.size());
}

// The declaration text goes through openTag so its width is counted; the closing '>' is added just
// below.
void MapWriter::beginMap()
{
    static const std::string_view declaration = "?xml version=\"1.0\" encoding=\"utf-8\"?";
    openTag(declaration);
    // The declaration holds the Map element; it has no end tag.
    mOut += '>';
    mColumn += 1;
    space(kMapSpace.beforeOpen);
    openTag("Map");
    endOpenTag(true, kMapSpace.afterOpen);
}

void MapWriter::shape(const Shape& shape)
{
    space(kObjectSpace.beforeOpen);
    openTag("Shape");
    attribute("Id", shape.getId());
    attribute("Name", shape.mName);
    attribute("Type", typeName(shape));
    // Curve is written only for rectangles and Radius only for circles. Every other attribute, and
    // the order of all of them, is the same for each shape.
    if (const ShapeRectangle* rectangle = dynamic_cast<const ShapeRectangle*>(&shape)) {
        realAttribute("Curve", rectangle->mCurve);
    }
    if (const ShapeCircle* circle = dynamic_cast<const ShapeCircle*>(&shape)) {
        realAttribute("Radius", circle->mRadius);
    }
    realAttribute("FillRed", shape.mFillRed);
    realAttribute("FillGreen", shape.mFillGreen);
    realAttribute("FillBlue", shape.mFillBlue);
    realAttribute("FontRed", shape.mFontRed);
    realAttribute("FontGreen", shape.mFontGreen);
    realAttribute("FontBlue", shape.mFontBlue);
    attribute("Layer", "0");
    attribute("Tooltip", shape.mTooltip);
    attribute("ValidationScript", shape.mValidationScript);
    attribute("ShowPosition", static_cast<long>(shape.mShowPosition));
    realAttribute("FlowValue", shape.mFlowValue);
    attribute("FlowType", static_cast<long>(shape.mFlowType));
    // The caption and the two node lists follow: the element always has content.
    endOpenTag(true, kObjectSpace.afterOpen);
    // A null caption is written as empty text, so the element still has content.
    text(shape.mCaption != nullptr ? shape.mCaption : "");

    space(kListSpace.beforeOpen);
    openTag("Nodes");
    // The same emptiness test picks "<Nodes />" here and skips closeTag below, so the list is
    // closed exactly once.
    endOpenTag(!shape.mShapeNodes.empty(), kListSpace.afterOpen);
    for (const ShapeNode* vertex : shape.mShapeNodes) {
        space(kNodeSpace.beforeOpen);
        openTag("Node");
        attribute("Id", vertex->getId());
        realAttribute("X", vertex->mX);
        realAttribute("Y", vertex->mY);
        endOpenTag(false, kNodeSpace.afterOpen);
    }
    if (!shape.mShapeNodes.empty()) {
        closeTag("Nodes", kListSpace.beforeClose, kListSpace.afterClose);
    }

    space(kListSpace.beforeOpen);
    openTag("ConnectionNodes");
    endOpenTag(!shape.mConnectionNodes.empty(), kListSpace.afterOpen);
    for (const ConnectionNode* point : shape.mConnectionNodes) {
        space(kNodeSpace.beforeOpen);
        openTag("Node");
        attribute("Id", point->getId());
        attribute("Name", point->mName);
        attribute("Edge", static_cast<long>(point->mEdge));
        realAttribute("Percent", point->mPercent);
        endOpenTag(false, kNodeSpace.afterOpen);
    }
    if (!shape.mConnectionNodes.empty()) {
        closeTag("ConnectionNodes", kListSpace.beforeClose, kListSpace.afterClose);
    }
    closeTag("Shape", kObjectSpace.beforeClose, kObjectSpace.afterClose);
}

void MapWriter::connection(const Connection& connection)
{
    space(kObjectSpace.beforeOpen);
    openTag("Connection");
    attribute("Id", connection.getId());
    attribute("Name", connection.mName);
    realAttribute("BorderRed", connection.mBorderRed);
    realAttribute("BorderGreen", connection.mBorderGreen);
    realAttribute("BorderBlue", connection.mBorderBlue);
    attribute("Layer", "0");
    endOpenTag(true, kObjectSpace.afterOpen);
    const char* caption = connection.getCaption();
    text(caption != nullptr ? caption : "");

    space(kListSpace.beforeOpen);
    openTag("ConnectionNodes");
    endOpenTag(!connection.mConnectionNodes.empty(), kListSpace.afterOpen);
    for (const ConnectionNode* point : connection.mConnectionNodes) {
        space(kNodeSpace.beforeOpen);
        openTag("Node");
        // A node without a parent shape is written with ShapeId -1.
        attribute("ShapeId", point->mParentShape != nullptr ? point->mParentShape->getId() : -1L);
        attribute("Id", point->getId());
        endOpenTag(false, kNodeSpace.afterOpen);
    }
    if (!connection.mConnectionNodes.empty()) {
        closeTag("ConnectionNodes", kListSpace.beforeClose, kListSpace.afterClose);
    }
    closeTag("Connection", kObjectSpace.beforeClose, kObjectSpace.afterClose);
}

void MapWriter::endMap(std::string_view script)
{
    space(kMapSpace.beforeOpen);
    openTag("MapInitScript");
    endOpenTag(true, kMapSpace.afterOpen);
    text(script);
    closeTag("MapInitScript", kMapSpace.beforeClose, kMapSpace.afterClose);
    closeTag("Map", kMapSpace.beforeClose, kMapSpace.afterClose);
    // A document ends with a line break.
    if (mColumn > 0) {
        mOut += '\n';
        mColumn = 0;
    }
}

std::string MapWriter::textOf(const Map& map)
{
    // About 1.3 KB per shape with its connection; one reservation saves the
    // copies of growing the buffer step by step.
    size_t objects = 0;
    for (const MapLayer* layer : map.mMapLayer) {
        objects += layer->mShapes.size() + layer->mConnections.size();
    }
    std::string out;
    // 100 shapes and 100 connections reserve 256 + 200 × 800 = 160,256 bytes plus the script size.
    out.reserve(256 + objects * 800 + map.mMapInitScript.size());
    MapWriter writer(out);
    writer.beginMap();
    // The shapes of every layer come first, layer by layer, and only then the connections, so
    // every shape a connection refers to is already in the text before it.
    for (const MapLayer* layer : map.mMapLayer) {
        for (const Shape* shape : layer->mShapes) {
            writer.shape(*shape);
        }
    }
    for (const MapLayer* layer : map.mMapLayer) {
        for (const Connection* connection : layer->mConnections) {
            writer.connection(*connection);
        }
    }
    writer.endMap(map.mMapInitScript);
    return out;
}

std::string MapWriter::textOf(const std::vector<Shape*>& shapes, const std::vector<Connection*>& connections)
{
    // No reservation and an empty init script; otherwise the same layout as a whole map.
    std::string out;
    MapWriter writer(out);
    writer.beginMap();
    for (const Shape* shape : shapes) {
        writer.shape(*shape);
    }
    for (const Connection* connection : connections) {
        writer.connection(*connection);
    }
    writer.endMap("");
    return out;
}

std::string MapWriter::realText(double value)
{
    // The value is tried in four forms in turn: the short form without an exponent if it reads
    // back to the same value; plain integer digits for whole values under 1e15; the short form
    // with its exponent if that reads back exactly; and finally the shortest text that
    // std::to_chars gives back exactly.
    const std::string shortForm = corekit::ToString(value, 0);
    const bool exact = corekit::ToDouble(shortForm) == value;
    if (exact && shortForm.find('e') == std::string::npos) {
        return shortForm;
    }
    // The isfinite check and the 1e15 bound keep the cast to long in range. A whole value whose
    // short form carries an exponent is written as plain digits here.
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 1.0e15) {
        return corekit::ToString(static_cast<long>(value));
    }
    if (exact) {
        return shortForm;
    }
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // If to_chars fails, the inexact short form is returned instead.
    if (result.ec != std::errc()) {
        return shortForm;
    }
    return std::string(buffer, result.ptr);
}

// --- safe saving ----------------------------------------------------------------

bool writeFileAtomically(const std::string& filename, const std::string& data, mode_t createMode,
                         std::string& reason)
{
    // An empty name is refused before any file is made.
    if (filename.empty()) {
        reason = "no file name";
        return false;
    }
    const std::string target = resolveTarget(filename);
    const std::string directory = corekit::DirectoryOf(target);
    // The temporary file sits in the target's own folder, so the rename stays on one file system
    // and replaces the target in one step.
    std::string temporary = directory + "/." + baseNameOf(target) + ".XXXXXX";

    struct stat info;
    // An existing file's permission bits, special bits included, are kept; a new file gets
    // createMode.
    const mode_t mode = stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : createMode;

    // mkostemp replaces the XXXXXX in place inside temporary, so the later rename and unlink use
    // the real name.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // A failure here leaves the temporary file's own permissions (0600): the
    // content is still saved.
    (void)fchmod(fd, mode);

    // The data must reach the disk before the rename, or a crash could leave the target name on a
    // file that is incomplete.
    bool ok = corekit::WriteAll(fd, data) && fsync(fd) == 0;
    // errno is saved right away, because the close and unlink calls after it may change it.
    int error = ok ? 0 : errno;
    // A close failure counts only if nothing failed before it, so the first error is the one
    // reported.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        // EIO stands in when no errno was recorded. The target is left untouched, and the
        // temporary file is removed.
        reason = std::strerror(error != 0 ? error : EIO);
        unlink(temporary.c_str());
        return false;
    }
    // The folder is synced so the new name itself survives a crash; a folder that cannot be opened
    // is skipped.
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The file itself is safe; a folder that cannot be synced only
        // delays when the new name is durable.
        (void)fsync(dir);
        close(dir);
    }
    return true;
}
