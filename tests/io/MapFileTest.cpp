// The diagram file: round trips through real files, the failure table with
// fixture files, the exact text of a small diagram, and safe saving.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <typeinfo>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Connection.h"
#include "ConnectionNode.h"
#include "IdMgr.h"
#include "Map.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Folder of fixture files, passed in by the build as CONNECTION_TEST_DATA.
const std::string kData = CONNECTION_TEST_DATA;

void writeFile(const std::string& path, const std::string& content)
{
    // Binary mode writes the bytes exactly as given, with no newline translation.
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    // A last line without a newline is still returned; a trailing newline adds no empty line, so
    // "a\nb\n" gives two entries.
    while (std::getline(in, line)) {
        result.push_back(line);
    }
    return result;
}

size_t shapeCount(Map& map)
{
    size_t n = 0;
    // Counts across every layer, not only layer 0.
    for (MapLayer* layer : map.mMapLayer) n += layer->mShapes.size();
    return n;
}

size_t connectionCount(Map& map)
{
    size_t n = 0;
    for (MapLayer* layer : map.mMapLayer) n += layer->mConnections.size();
    return n;
}

// Every object of every layer is indexed under its id, and the ids are unique.
void expectIndexConsistent(Map& map)
{
    size_t objects = 0;
    for (MapLayer* layer : map.mMapLayer) {
        for (Shape* shape : layer->mShapes) {
            // Each object must be found under its own id and return the very same pointer.
            EXPECT_EQ(map.getObjectById(shape->getId()), shape) << "shape " << shape->getId();
            ++objects;
        }
        for (Connection* connection : layer->mConnections) {
            EXPECT_EQ(map.getObjectById(connection->getId()), connection)
                << "connection " << connection->getId();
            ++objects;
        }
    }
    // The size check catches index entries with no object in any layer, such as one left behind by
    // a skipped element: the index may hold exactly what the layers hold.
    EXPECT_EQ(map.mObjectsById.size(), objects);
}

// The loader's messages on standard output (the debug log writes there too,
// so only these exact lines are looked at).
const char* const kLoaderMessages[] = {"ERROR", "UNGÜLTIGE ID. ABBRUCH!", "ID EXISTIERT. ABBRUCH!",
                                       "DEBUG: UNKNOWN CLASS !!!"};

std::vector<std::string> loaderMessages(const std::string& out)
{
    std::vector<std::string> found;
    for (const std::string& line : lines(out)) {
        for (const char* message : kLoaderMessages) {
            // Only whole lines equal to a known message count; other output is ignored, and
            // repeated messages appear once per line in output order.
            if (line == message) found.push_back(line);
        }
    }
    return found;
}

class MapFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new map for each test; FailureTable also replaces it for each row.
        map = new Map();
    }
    void TearDown() override
    {
        delete map;
    }

    // Loads the file into a fresh map the way the editor does and returns
    // the loader's messages.
    bool load(const std::string& path, std::vector<std::string>* messages = nullptr)
    {
        // Standard output is captured because the loader prints its messages there and they are to
        // be checked, not shown.
        testing::internal::CaptureStdout();
        const bool result = map->loadMap(path.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        if (messages != nullptr) *messages = loaderMessages(out);
        // validate runs after every load, successful or not, so a broken map left by a failed load
        // is caught too.
        map->validate();
        return result;
    }

    Map* map = nullptr;
};

// --- failure table ------------------------------------------------------------

struct FailureRow {
    const char* file;
    // The value loadMap returns for the file.
    bool result;
    const char* message;  // loader line on standard output, or null for none
    // Counts over all layers after the load, with the connection count also fixing how many ends
    // the shapes must record.
    size_t shapes;
    size_t connections;
};

const FailureRow kFailureRows[] = {
    {"good.vlm", true, nullptr, 2, 1},
    // Without the XML declaration the root element is the Map all the same.
    {"no_declaration.vlm", true, nullptr, 2, 1},
    // Not well-formed: nothing is loaded.
    {"mismatched_tag.vlm", false, "ERROR", 0, 0},
    {"root_not_closed.vlm", false, "ERROR", 0, 0},
    {"trailing_text.vlm", false, "ERROR", 0, 0},
    {"invalid_utf8.vlm", false, "ERROR", 0, 0},
    {"control_character.vlm", false, "ERROR", 0, 0},
    {"empty_file.vlm", false, "ERROR", 0, 0},
    {"truncated_first_tag.vlm", false, "ERROR", 0, 0},
    {"two_map_roots.vlm", false, "ERROR", 0, 0},
    // Id problems: the shape is skipped, the rest loads, the result is false.
    {"shape_without_id.vlm", false, "UNGÜLTIGE ID. ABBRUCH!", 1, 0},
    {"shape_id_zero.vlm", false, "UNGÜLTIGE ID. ABBRUCH!", 1, 0},
    {"duplicate_shape_id.vlm", false, "ID EXISTIERT. ABBRUCH!", 1, 0},
    // An unknown kind is skipped without failing the load.
    {"unknown_type.vlm", true, "DEBUG: UNKNOWN CLASS !!!", 1, 0},
    // Broken requirements: the element is skipped and the load fails.
    {"shape_without_type.vlm", false, nullptr, 1, 0},
    {"circle_without_radius.vlm", false, nullptr, 1, 0},
    {"vertex_index_out_of_range.vlm", false, nullptr, 1, 0},
    {"vertex_index_negative.vlm", false, nullptr, 1, 0},
    {"vertex_without_x.vlm", false, nullptr, 1, 0},
    {"vertex_coordinate_huge.vlm", false, nullptr, 1, 0},
    {"connection_node_index_out_of_range.vlm", false, nullptr, 1, 0},
    {"connection_node_edge_out_of_range.vlm", false, nullptr, 1, 0},
    {"connection_node_without_percent.vlm", false, nullptr, 1, 0},
    {"connection_bad_node_index.vlm", false, nullptr, 2, 0},
    {"connection_end_without_shapeid.vlm", false, nullptr, 2, 0},
    {"connection_without_id.vlm", false, nullptr, 2, 0},
    {"connection_without_character_data.vlm", false, nullptr, 2, 0},
    {"script_without_character_data.vlm", false, nullptr, 1, 0},
    // Connections to missing shapes or with one node are left out quietly.
    {"connection_unknown_shape.vlm", true, nullptr, 2, 0},
    {"connection_one_node.vlm", true, nullptr, 2, 0},
    // A taken connection id: the connection loads under a fresh id.
    {"connection_duplicate_id.vlm", true, nullptr, 2, 1},
    // No Map, or an empty one: nothing to load, and that is fine.
    {"empty_map.vlm", true, nullptr, 0, 0},
    {"no_map_element.vlm", true, nullptr, 0, 0},
};

TEST_F(MapFileTest, FailureTable)
{
    for (const FailureRow& row : kFailureRows) {
        SCOPED_TRACE(row.file);
        delete map;
        // A fresh map per row keeps shapes, ids and the file name of earlier rows from leaking
        // into the next.
        map = new Map();
        const std::string path = kData + "/" + row.file;

        std::vector<std::string> messages;
        EXPECT_EQ(load(path, &messages), row.result);
        if (row.message != nullptr) {
            // Exactly one loader line is expected, not merely one among others.
            EXPECT_EQ(messages, std::vector<std::string>{row.message});
        } else {
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
        EXPECT_EQ(shapeCount(*map), row.shapes);
        EXPECT_EQ(connectionCount(*map), row.connections);
        expectIndexConsistent(*map);
        // A load that left elements out is no copy of the file: modified and
        // without the file's name, so that saving cannot overwrite it. A
        // file that was not read at all leaves the fresh map alone.
        const bool partial = !row.result && !(row.message && std::string(row.message) == "ERROR");
        EXPECT_EQ(map->isModified(), partial);
        // Only a successful load adopts the path; every failed one leaves the fresh map's empty
        // name.
        EXPECT_EQ(map->mFilename, row.result ? path : "");

        // Connection counters match the connections that were loaded.
        long ends = 0;
        // Each loaded connection adds one to the count of each end shape, so good.vlm with one
        // connection must give 2; a skipped connection must not leave a count behind.
        for (Shape* shape : map->mMapLayer[0]->mShapes) ends += shape->mConnectionCount;
        EXPECT_EQ(ends, static_cast<long>(2 * row.connections));
    }
}

TEST_F(MapFileTest, DuplicateConnectionIdGetsAFreshIndexedId)
{
    ASSERT_TRUE(load(kData + "/connection_duplicate_id.vlm"));
    Connection* connection = map->mMapLayer[0]->mConnections.at(0);
    // In the fixture the connection's id is already held by shape 2, which keeps it; the
    // connection gets another id and is still found under it.
    EXPECT_NE(connection->getId(), 2);
    EXPECT_EQ(map->getConnectionById(connection->getId()), connection);
    EXPECT_NE(map->getShapeById(2), nullptr);
}

TEST_F(MapFileTest, GoodFileGivesIdsNamesCaptionsAndScript)
{
    ASSERT_TRUE(load(kData + "/good.vlm"));
    EXPECT_EQ(map->mFilename, kData + "/good.vlm");
    Shape* a = map->getShapeById(1);
    Shape* b = map->getShapeById(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Layer order follows file order, with the first shape at index 0.
    EXPECT_EQ(map->mMapLayer[0]->mShapes.at(0), a);  // first in the file is on top
    EXPECT_STREQ(a->getCaption(), "First");
    EXPECT_EQ(b->getName(), "B");
    EXPECT_DOUBLE_EQ(b->mShapeNodes[2]->mX, 300);
    Connection* c = map->getConnectionById(3);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->getCaption(), "");
    // The connection's ends are the shapes' own node objects, compared by pointer: node 1 of the
    // first shape and node 3 of the second.
    EXPECT_EQ(c->mConnectionNodes[0], a->mConnectionNodes[1]);
    EXPECT_EQ(c->mConnectionNodes[1], b->mConnectionNodes[3]);
    EXPECT_DOUBLE_EQ(c->mArrow1X[0], 100);
    EXPECT_DOUBLE_EQ(c->mArrow2X[0], 199);
    EXPECT_EQ(map->mMapInitScript, "script");
    // The id counter starts again from 1 and skips the loaded ids.
    EXPECT_EQ(map->mIdMgr->getFreeId(), 4);
}

TEST_F(MapFileTest, UnreadableFileLeavesTheMapAlone)
{
    // Adding a shape makes the map modified and advances its revision, the state a failed load
    // must not undo.
    ShapeRectangle* existing = map->addRectangle(0, 0, 10, 10);
    map->mFilename = "before.vlm";
    const uint64_t revision = map->revision();

    std::vector<std::string> messages;
    EXPECT_FALSE(load(kData + "/does_not_exist.vlm", &messages));
    EXPECT_TRUE(messages.empty());
    // A directory path fails without any loader line, like a missing file.
    EXPECT_FALSE(load(kData, &messages));  // a directory
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(shapeCount(*map), 1u);
    EXPECT_EQ(map->getShapeById(existing->getId()), existing);
    EXPECT_EQ(map->mFilename, "before.vlm");
    EXPECT_TRUE(map->isModified());
    // The revision still moves forward, so anything keyed on it sees that a load was tried.
    EXPECT_GT(map->revision(), revision);

    // A file that is not well-formed changes nothing either but the counter.
    EXPECT_FALSE(load(kData + "/trailing_text.vlm", &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"ERROR"});
    EXPECT_EQ(shapeCount(*map), 1u);
    EXPECT_EQ(map->mFilename, "before.vlm");
    EXPECT_EQ(map->mIdMgr->mIdCounter, 1);
}

// --- round trips --------------------------------------------------------------------

// A diagram with every kind and every stored attribute set to a value other
// than its default.
void buildFullDiagram(Map& m)
{
    ShapeRectangle* rect = m.addRectangle(10, 20, 130.5, 80.25);
    rect->setCurve(3.5);
    rect->setName("two words");
    // Leading spaces, markup characters, both quote kinds, a two-byte UTF-8 character, a newline
    // and a tab: the writer must escape them, and the loaded caption comes back with the outer
    // whitespace trimmed.
    rect->setCaption("  <b>Fett</b> & \"Zitat\" 'x' \xC3\xBC\n\t");
    rect->setTooltip("tip & <tap>");
    rect->setValidationScript("check(1);");
    rect->setShowPosition(true);
    rect->mFlowValue = 2.5;
    rect->mFlowType = 7;
    // One third has no short decimal form, so the colour is only equal after the round trip,
    // checked with exact EXPECT_EQ, if enough digits are written.
    rect->setFillColor(0.2, 0.4, 1.0 / 3.0, false);
    rect->setFontColor(0.1, 0.0, 0.9);
    rect->mConnectionNodes[1]->mName = "in put";
    rect->mConnectionNodes[2]->mPercent = 25;
    // Recalculating after changing a node's percent keeps the stored node coordinates in step with
    // it, so the compared X and Y are the recalculated ones.
    rect->recalcConnectionNodes();

    ShapeTriangle* triangle = m.addTriangle(300, 300, 400, 300, 350, 380);
    triangle->mConnectionNodes[0]->mEdge = 1;
    triangle->mConnectionNodes[0]->mPercent = 10;
    triangle->recalcConnectionNodes();

    ShapePolygon* polygon = m.addPolygon(500, 500, 600, 560);
    // A seven-digit and a negative fractional coordinate test number formatting at both ends.
    polygon->mShapeNodes[2]->mX = 1234567;
    polygon->mShapeNodes[2]->mY = 620.5;
    polygon->mShapeNodes[3]->mX = -0.125;
    polygon->recalcConnectionNodes();

    m.addDiamond(700, 100, 760, 140)->setCaption("Raute");
    ShapeCircle* circle = m.addCircle(900, 900, 33.25);
    circle->recalcConnectionNodes();
    ShapeConnector* link = m.addConnectorLink(200, 400);
    // An image of zero width and height still has to round-trip.
    m.addImage(1000, 0, 0, 0);

    // Joins node 1 of the rectangle to node 0 of the circle; the loader must rebuild this by shape
    // id and node id.
    Connection* c1 = m.addConnection(rect, 1, circle, 0);
    c1->setCaption("Ver<i>bindung</i> &amp;");
    c1->setName("first link");
    c1->mBorderRed = 0.75;
    c1->mBorderGreen = 0.125;
    c1->mBorderBlue = 1;
    // The padding spaces are trimmed on load, leaving "padded".
    m.addConnection(link, 0, triangle, 2)->setCaption("  padded  ");
    m.mMapInitScript = "  run(); \n";
}

TEST_F(MapFileTest, SaveAndLoadKeepEveryStoredAttribute)
{
    TempDir dir;
    const std::string path = dir.file("full.vlm");
    buildFullDiagram(*map);
    ASSERT_TRUE(map->saveMap(path.c_str()));
    EXPECT_EQ(map->mFilename, path);
    // A successful save adopts the path and clears the modified flag.
    EXPECT_FALSE(map->isModified());

    // The original moves into a unique_ptr so it is freed at the end, while `map` points at the
    // loaded diagram that TearDown deletes.
    std::unique_ptr<Map> original(map);
    map = new Map();
    std::vector<std::string> messages;
    const bool loaded = load(path, &messages);
    Map& o = *original;
    Map& l = *map;
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(messages.empty());
    expectIndexConsistent(l);

    ASSERT_EQ(shapeCount(l), shapeCount(o));
    ASSERT_EQ(connectionCount(l), connectionCount(o));
    // Shapes are paired by position in layer 0, so the load must keep the written order.
    for (size_t i = 0; i < o.mMapLayer[0]->mShapes.size(); ++i) {
        Shape* a = o.mMapLayer[0]->mShapes[i];
        Shape* b = l.mMapLayer[0]->mShapes[i];
        SCOPED_TRACE("shape " + std::to_string(a->getId()));
        // The loaded object must be of the same dynamic shape class, not only share an id.
        EXPECT_EQ(typeid(*a), typeid(*b));
        EXPECT_EQ(a->getId(), b->getId());
        EXPECT_EQ(a->getName(), b->getName());
        EXPECT_EQ(a->mTooltip, b->mTooltip);
        EXPECT_EQ(a->mValidationScript, b->mValidationScript);
        EXPECT_EQ(a->mEnabledValidationScript, b->mEnabledValidationScript);
        EXPECT_EQ(a->mShowPosition, b->mShowPosition);
        // Doubles are compared exactly: every stored number must read back to the identical value.
        EXPECT_EQ(a->mFlowValue, b->mFlowValue);
        EXPECT_EQ(a->mFlowType, b->mFlowType);
        EXPECT_EQ(a->mFillRed, b->mFillRed);
        EXPECT_EQ(a->mFillGreen, b->mFillGreen);
        EXPECT_EQ(a->mFillBlue, b->mFillBlue);
        EXPECT_EQ(a->mFontRed, b->mFontRed);
        EXPECT_EQ(a->mFontGreen, b->mFontGreen);
        EXPECT_EQ(a->mFontBlue, b->mFontBlue);
        ASSERT_EQ(a->mShapeNodes.size(), b->mShapeNodes.size());
        for (size_t n = 0; n < a->mShapeNodes.size(); ++n) {
            EXPECT_EQ(a->mShapeNodes[n]->mX, b->mShapeNodes[n]->mX) << "vertex " << n;
            EXPECT_EQ(a->mShapeNodes[n]->mY, b->mShapeNodes[n]->mY) << "vertex " << n;
        }
        ASSERT_EQ(a->mConnectionNodes.size(), b->mConnectionNodes.size());
        for (size_t n = 0; n < a->mConnectionNodes.size(); ++n) {
            EXPECT_EQ(a->mConnectionNodes[n]->mName, b->mConnectionNodes[n]->mName);
            EXPECT_EQ(a->mConnectionNodes[n]->mEdge, b->mConnectionNodes[n]->mEdge);
            EXPECT_EQ(a->mConnectionNodes[n]->mPercent, b->mConnectionNodes[n]->mPercent);
            EXPECT_EQ(a->mConnectionNodes[n]->mX, b->mConnectionNodes[n]->mX);
            EXPECT_EQ(a->mConnectionNodes[n]->mY, b->mConnectionNodes[n]->mY);
        }
        EXPECT_EQ(a->mConnectionCount, b->mConnectionCount);
    }

    Shape* rect = l.mMapLayer[0]->mShapes[0];
    // A space in a name comes back as an underscore, while the node name below keeps its space.
    EXPECT_EQ(rect->getName(), "two_words");
    EXPECT_STREQ(rect->getCaption(), "<b>Fett</b> & \"Zitat\" 'x' \xC3\xBC");
    EXPECT_EQ(rect->mConnectionNodes[1]->mName, "in put");
    EXPECT_EQ(static_cast<ShapeRectangle*>(rect)->mCurve, 3.5);
    EXPECT_EQ(static_cast<ShapeCircle*>(l.mMapLayer[0]->mShapes[4])->mRadius, 33.25);
    EXPECT_STREQ(l.mMapLayer[0]->mShapes[3]->getCaption(), "Raute");

    for (size_t i = 0; i < o.mMapLayer[0]->mConnections.size(); ++i) {
        Connection* a = o.mMapLayer[0]->mConnections[i];
        Connection* b = l.mMapLayer[0]->mConnections[i];
        EXPECT_EQ(a->getId(), b->getId());
        EXPECT_EQ(a->getName(), b->getName());
        EXPECT_EQ(a->mBorderRed, b->mBorderRed);
        EXPECT_EQ(a->mBorderGreen, b->mBorderGreen);
        EXPECT_EQ(a->mBorderBlue, b->mBorderBlue);
        // Ends are matched by parent shape id and node id, since the loaded objects are different
        // pointers.
        EXPECT_EQ(a->mConnectionNodes[0]->mParentShape->getId(), b->mConnectionNodes[0]->mParentShape->getId());
        EXPECT_EQ(a->mConnectionNodes[0]->getId(), b->mConnectionNodes[0]->getId());
        EXPECT_EQ(a->mConnectionNodes[1]->mParentShape->getId(), b->mConnectionNodes[1]->mParentShape->getId());
        EXPECT_EQ(a->mConnectionNodes[1]->getId(), b->mConnectionNodes[1]->getId());
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a->mArrow1X[k], b->mArrow1X[k]);
            EXPECT_EQ(a->mArrow2Y[k], b->mArrow2Y[k]);
        }
    }
    Connection* c1 = l.mMapLayer[0]->mConnections[0];
    EXPECT_STREQ(c1->getCaption(), "Ver<i>bindung</i> &amp;");
    EXPECT_EQ(c1->getName(), "first_link");
    // The builder never sets the arrow styles; they come back as 1 and 2.
    EXPECT_EQ(c1->mArrow1Style, 1);
    EXPECT_EQ(c1->mArrow2Style, 2);
    EXPECT_STREQ(l.mMapLayer[0]->mConnections[1]->getCaption(), "padded");
    // The init script is trimmed of surrounding whitespace, the newline included.
    EXPECT_EQ(l.mMapInitScript, "run();");

    // Saving the loaded diagram again gives the same file.
    const std::string again = dir.file("again.vlm");
    ASSERT_TRUE(l.saveMap(again.c_str()));
    // Differences are only the trimmed texts, which were already trimmed in
    // the second file: a third round must be identical to the second.
    Map third;
    // Keeps loader output out of the test log; the load result is asserted on its own.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(third.loadMap(again.c_str()));
    testing::internal::GetCapturedStdout();
    const std::string thirdPath = dir.file("third.vlm");
    ASSERT_TRUE(third.saveMap(thirdPath.c_str()));
    EXPECT_EQ(readFile(again), readFile(thirdPath));
}

TEST_F(MapFileTest, CoordinatesReadBackExactlyAndKeepTheShortForm)
{
    struct Case {
        double value;
        // With null only the exact read-back is checked, not the text.
        const char* text;  // expected attribute text, or null when any exact form will do
    } cases[] = {
        {40, "40"},           {0.5, "0.5"},           {120.5, "120.5"},
        {-17.25, "-17.25"},   {1234567, "1234567"},   {1e-05, "1e-05"},
        {1.0 / 3.0, nullptr}, {99999.99, nullptr},    {-2500000.5, nullptr},
    };
    TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        Map original;
        ShapePolygon* polygon = original.addPolygon(0, 0, 100, 100);
        polygon->mShapeNodes[1]->mX = k.value;
        polygon->mShapeNodes[1]->mY = k.value;
        const std::string path = dir.file("coordinates.vlm");
        ASSERT_TRUE(original.saveMap(path.c_str()));
        const std::string text = readFile(path);
        if (k.text != nullptr) {
            // Searches the whole file for the attribute with quotes around it, so "40" cannot
            // match as part of "400".
            EXPECT_NE(text.find("X=\"" + std::string(k.text) + "\""), std::string::npos) << text;
        }

        Map loaded;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(loaded.loadMap(path.c_str()));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(shapeCount(loaded), 1u);
        Shape* shape = loaded.mMapLayer[0]->mShapes[0];
        // Exact equality: even the values with no fixed text must come back bit for bit.
        EXPECT_EQ(shape->mShapeNodes[1]->mX, k.value);
        EXPECT_EQ(shape->mShapeNodes[1]->mY, k.value);
    }
}

TEST_F(MapFileTest, WrittenFileMatchesTheReferenceText)
{
    ShapeRectangle* rect = map->addRectangle(10, 10, 110, 60);
    rect->setName("Start");
    rect->setCaption("<b>Hallo</b> & Welt");
    ShapeConnector* link = map->addConnectorLink(200, 35);
    Connection* c = map->addConnection(rect, 1, link, 0);
    c->setCaption("weiter");
    link->mConnectionNodes[0]->mName = "Mitte links";
    map->mMapInitScript = "init";

    TempDir dir;
    const std::string path = dir.file("small.vlm");
    ASSERT_TRUE(map->saveMap(path.c_str()));
    const std::string written = readFile(path);
    const std::string reference = readFile(kData + "/reference_small.vlm");
    // Any change in the writer's output, down to whitespace or attribute order, fails this
    // comparison.
    EXPECT_EQ(written, reference);
    if (written != reference) {
        // On a mismatch the actual text goes to the temporary folder so it can be diffed against
        // the reference; the test still fails above.
        writeFile(fs::temp_directory_path() / "reference_small.actual.vlm", written);
    }
}

// --- safe saving ----------------------------------------------------------------

TEST_F(MapFileTest, FailedSaveKeepsTheOldFileAndTheMapState)
{
    TempDir dir;
    const std::string path = dir.file("diagram.vlm");
    const std::string oldContent = "old content that must survive\n";
    writeFile(path, oldContent);

    for (int i = 0; i < 200; ++i) {
        // Two hundred captioned rectangles make the output far larger than the 4096-byte limit set
        // below.
        map->addRectangle(i * 10, 0, i * 10 + 100, 50)->setCaption("a caption long enough to fill the file");
    }
    map->mFilename = "earlier.vlm";
    ASSERT_TRUE(map->isModified());

    // The file system refuses to let any file grow beyond 4 KiB: the write
    // fails part-way through.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it
    // makes the write fail with an error instead.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process can raise it back to the saved value
    // afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = map->saveMap(path.c_str());
    // Limit and signal handler are restored straight after the save, before any check can stop the
    // test, so later tests run unlimited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved_ok);
    // The earlier file survives the failed write byte for byte.
    EXPECT_EQ(readFile(path), oldContent);
    EXPECT_EQ(map->mFilename, "earlier.vlm");
    EXPECT_TRUE(map->isModified());
    // No temporary file is left behind.
    size_t entries = 0;
    // Counts every entry in the folder: only the original file may be there.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);

    // Without the limit the same save succeeds and replaces the file.
    ASSERT_TRUE(map->saveMap(path.c_str()));
    EXPECT_NE(readFile(path), oldContent);
    EXPECT_EQ(map->mFilename, path);
    EXPECT_FALSE(map->isModified());
}

TEST_F(MapFileTest, SaveIntoAMissingDirectoryFails)
{
    map->addRectangle(0, 0, 100, 50);
    TempDir dir;
    const std::string path = dir.file("no/such/dir/diagram.vlm");
    EXPECT_FALSE(map->saveMap(path.c_str()));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(map->mFilename, "");
    EXPECT_TRUE(map->isModified());
    // An empty path and a null pointer both fail instead of writing anywhere.
    EXPECT_FALSE(map->saveMap(""));
    EXPECT_FALSE(map->saveMap(nullptr));
}

TEST_F(MapFileTest, SaveKeepsPermissionsAndSymbolicLinks)
{
    map->addRectangle(0, 0, 100, 50);
    TempDir dir;
    const std::string real = dir.file("real.vlm");
    const std::string link = dir.file("link.vlm");
    writeFile(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // link.vlm points at real.vlm, which has mode 0640.
    fs::create_symlink(real, link);

    ASSERT_TRUE(map->saveMap(link.c_str()));
    // The link is still a link after the save, so the new content went to its target.
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat info;
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    // The 07777 mask keeps permission plus setuid, setgid and sticky bits; the target must keep
    // exactly 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_NE(readFile(real).find("<Map>"), std::string::npos);
    // The map keeps the path it was saved under, the link, not the resolved target.
    EXPECT_EQ(map->mFilename, link);
}

}  // namespace

// --- hostile files ----------------------------------------------------------------

TEST_F(MapFileTest, RefusedFilesNameTheirReason)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe.vlm");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string loop = dir.file("loop.vlm");
    // The link points at itself, so opening it fails with ELOOP.
    fs::create_symlink("loop.vlm", loop);
    const std::string large = dir.file("large.vlm");
    {
        // The braces close the stream before the size is changed.
        std::ofstream(large) << "<Map/>";
    }
    // Sparse: no disk space, but larger than any diagram may be.
    fs::resize_file(large, (1024ull << 20) + 1);

    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir.file("missing.vlm"), std::strerror(ENOENT)},
        {kData, std::strerror(EISDIR)},
        {loop, std::strerror(ELOOP)},
        // Neither blocks nor reads without end.
        {fifo, "keine reguläre Datei"},
        {"/dev/zero", "keine reguläre Datei"},
        {large, "größer als 1024 MiB"},
        {kData + "/two_map_roots.vlm", "kein wohlgeformtes XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(load(c.path));
        EXPECT_EQ(map->loadError(), c.reason);
        // Each refused file leaves the map without shapes.
        EXPECT_EQ(shapeCount(*map), 0u);
    }
    // A good load clears the reason; an id problem has none to give.
    EXPECT_TRUE(load(kData + "/good.vlm"));
    EXPECT_EQ(map->loadError(), "");
}

TEST_F(MapFileTest, ProgressIsReportedAndCanAbandonTheLoad)
{
    TempDir dir;
    const std::string path = dir.file("many.vlm");
    {
        Map big;
        // Three thousand rectangles make the file large enough for several progress reports.
        for (int i = 0; i < 3000; ++i) big.addRectangle(i * 10, 0, i * 10 + 100, 50);
        ASSERT_TRUE(big.saveMap(path.c_str()));
    }

    std::vector<double> shares;
    map->mLoadProgress = [&shares](double share) {
        shares.push_back(share);
        // Returning true lets the load go on.
        return true;
    };
    ASSERT_TRUE(load(path));
    EXPECT_EQ(shapeCount(*map), 3000u);
    ASSERT_GT(shares.size(), 3u);
    // Shares may repeat but never go back.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GE(shares.front(), 0.0);
    EXPECT_LE(shares.back(), 1.0);
    EXPECT_GT(shares.back(), 0.6) << "building the objects reports too";

    // Each phase can stop the load: reading, parsing, building.
    for (const double stopAt : {0.05, 0.3, 0.7}) {
        SCOPED_TRACE(stopAt);
        delete map;
        map = new Map();
        map->mFilename = "before.vlm";
        // The load stops at the first report of stopAt or more; with 0.3, for example, reports of
        // 0.1 and 0.25 pass and 0.3 ends it.
        map->mLoadProgress = [stopAt](double share) { return share < stopAt; };
        EXPECT_FALSE(load(path));
        EXPECT_EQ(map->loadError(), "abgebrochen");
        // An abandoned load keeps the earlier file name.
        EXPECT_EQ(map->mFilename, "before.vlm");
    }
}

TEST_F(MapFileTest, OutOfMemoryWhileLoadingIsALoadFailure)
{
#if defined(__SANITIZE_ADDRESS__)
    // With AddressSanitizer the address-space limit would stop the child before the load runs.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    TempDir dir;
    const std::string path = dir.file("big.vlm");
    {
        // About 30 MB of links: their objects (about 100 MB) need far more than
        // the child may add, even with the heap the earlier tests left free.
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n";
        for (int i = 1; i <= 60000; ++i) {
            const std::string x = std::to_string(i * 10);
            // Shapes are numbered 1 to 60000, each with text content, four vertices at x = i*10
            // and one connection node.
            text += "<Shape Id=\"" + std::to_string(i) + "\" Name=\"L\" Type=\"Link\">words<Nodes>";
            for (int n = 0; n < 4; ++n)
                text += "<Node Id=\"" + std::to_string(n) + "\" X=\"" + x + "\" Y=\"0\"/>";
            text += "</Nodes><ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/></ConnectionNodes></Shape>\n";
        }
        writeFile(path, text + "</Map>\n");
    }
    // In a child whose address space ends a little above what it uses now, the
    // load runs out of memory part-way and must fail like any other load,
    // leaving the map as it was.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::ifstream status("/proc/self/status");
        std::string line;
        unsigned long long vmKb = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0) vmKb = std::strtoull(line.c_str() + 7, nullptr, 10);
        struct rlimit limit;
        // The limit is the current size in bytes plus 16 MiB: with VmSize 200000 kB that is
        // 204800000 + 16777216 = 221577216 bytes.
        limit.rlim_cur = limit.rlim_max = (vmKb << 10) + (16ull << 20);
        // Exit 3 when the size could not be read or the limit not set; any nonzero exit fails the
        // check in the parent.
        if (vmKb == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        // The child works on its own copy of the map made by fork.
        const bool loaded = map->loadMap(path.c_str());
        if (loaded || map->loadError() != std::strerror(ENOMEM)) _exit(1);
        // _exit ends the child without running destructors or gtest's teardown, leaving the parent
        // to report.
        _exit(map->mMapLayer[0]->mShapes.empty() && map->mObjectsById.empty() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal, such as an abort on a failed allocation, has no exit status, so
    // it is reported separately.
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the load did not fail with the memory reason; 2: objects were left";
#endif
}
