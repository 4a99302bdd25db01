// The streamed diagram writer against the reference tree writer: every fixture
// is written both ways and the bytes must be equal (escaping, UTF-8, line
// breaks and tabs, start tags broken at column 72 at every possible column,
// number forms, empty elements, the 10,000-shape grid), for whole files as
// for clipboard text; and what saveMap puts on disk is that text.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapWriter.h"
#include "ReferenceTreeWriter.h"
#include "SixKindDiagram.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The first place where two texts differ, with a little context.
std::string firstDifference(const std::string& expected, const std::string& actual)
{
    // Counts the leading bytes both texts share. It stops at the end of the shorter text, so if
    // one text is a prefix of the other, i equals the shorter size.
    size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) {
        ++i;
    }
    // The excerpt starts up to 60 bytes before the difference, giving 60 bytes of shared context
    // and up to 60 bytes after it. For example, i = 200 gives from = 140 and shows bytes 140 to
    // 259. Because i never exceeds either size, substr never throws.
    const size_t from = i > 60 ? i - 60 : 0;
    return "at byte " + std::to_string(i) + " (sizes " + std::to_string(expected.size()) + " and " +
           std::to_string(actual.size()) + ")\nexpected: ..." + expected.substr(from, 120) + "\nactual:   ..." +
           actual.substr(from, 120);
}

void expectSameText(const std::string& expected, const std::string& actual)
{
    // Comparing with == inside EXPECT_TRUE means a failure prints only the excerpt, not both whole
    // texts, which for the 10,000-shape grid are very large.
    EXPECT_TRUE(expected == actual) << firstDifference(expected, actual);
}

// Every shape kind once, joined in a ring, with their default attributes.
void everyKind(Map& m)
{
    // Calls each of the seven add methods once, in a fixed order that fixes the shape ids and list
    // positions.
    std::vector<Shape*> shapes = {
        m.addRectangle(10, 10, 110, 60),    m.addTriangle(200, 10, 300, 10, 250, 90),
        m.addPolygon(400, 10, 480, 70),     m.addDiamond(600, 10, 700, 60),
        m.addCircle(800, 40, 25),           m.addImage(900, 10, 1000, 60),
        m.addConnectorLink(1100, 30),
    };
    // Joins node 0 of shape i to the last connection node of the next shape. The modulo wraps the
    // seventh shape back to the first, closing the ring with seven connections. Each kind needs at
    // least one connection node.
    for (size_t i = 0; i < shapes.size(); ++i) {
        Shape* to = shapes[(i + 1) % shapes.size()];
        m.addConnection(shapes[i], 0, to, static_cast<int>(to->mConnectionNodes.size() - 1));
    }
}

// Texts that need escaping, in every place text is written.
void specialCharacters(Map& m)
{
    // Every XML-reserved character, plus an entity and tags that are already escaped. These must
    // be escaped again, not passed through.
    const std::string tricky = "a & b < c > d \"e\" 'f' &amp; <b>fett</b>";
    ShapeRectangle* r = m.addRectangle(0, 0, 100, 50);
    r->mName = tricky;
    r->setCaption(tricky);
    r->mTooltip = tricky;
    r->mValidationScript = tricky;
    // Index 2 relies on a rectangle having at least three connection nodes.
    r->mConnectionNodes[2]->mName = tricky;
    ShapeCircle* c = m.addCircle(300, 30, 20);
    Connection* k = m.addConnection(r, 1, c, 0);
    k->setCaption(tricky.c_str());
    k->mName = "\"quoted\" & <angled>";
    m.mMapInitScript = "if (a < b && c > d) say(\"hi\");";
}

void utf8Texts(Map& m)
{
    ShapeDiamond* d = m.addDiamond(0, 0, 100, 100);
    // The hex escapes add multi-byte UTF-8 sequences next to accented text, so the writer must
    // pass multi-byte bytes through unchanged.
    d->setCaption("Grüße, Straße, Ärger \xC2\xA0(NBSP) \xE2\x82\xAC \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87");
    d->mName = "Größe";
    d->mTooltip = "\xC2\xA0\xC2\xA0 Überschrift mit Umlauten und mehr Umlauten: äöüÄÖÜß äöüÄÖÜß";
    d->mConnectionNodes[0]->mName = "Eingang für €";
    m.mMapInitScript = "// Ünïcödé \xF0\x9F\x98\x80";
}

void lineBreaksAndTabs(Map& m)
{
    ShapePolygon* p = m.addPolygon(0, 0, 100, 100);
    // Line feeds, tabs, a carriage-return pair and trailing blank lines inside caption text, where
    // whitespace is content and must come out as written.
    p->setCaption("erste Zeile\nzweite\tZeile\r\ndritte\n\n");
    p->mTooltip = "Tab\there\nand a line break";
    p->mValidationScript = "\tindented();\n\treturn 1;\r\n";
    p->mName = "tab\tname";
    // A line break inside an attribute value rather than inside element text.
    p->mConnectionNodes[1]->mName = "two\nlines";
    ShapeTriangle* t = m.addTriangle(200, 0, 300, 0, 250, 80);
    t->setCaption("\t\t");
    m.addConnection(p, 0, t, 1)->setCaption("caption with\ttab");
    m.mMapInitScript = "\n\n  line one\n\tline two\n";
}

// Names from 0 to 120 characters: the start tag breaks at every column once.
void wrapAtEveryColumn(Map& m)
{
    // Builds 121 rectangles whose names run from 0 to 120 characters. Each extra character moves
    // the rest of the start tag one column, so the 72-column margin falls at every offset in turn.
    for (size_t n = 0; n <= 120; ++n) {
        ShapeRectangle* r = m.addRectangle(static_cast<double>(n) * 10, 0, static_cast<double>(n) * 10 + 5, 5);
        r->mName = std::string(n, 'n');
        // n % 7 gives 0 to 6 ampersands, each written as a five-character entity, so the written
        // width differs from the string length.
        r->mTooltip = std::string(n % 7, '&');  // escaped text is wider than it counts
        // n % 4 uses connection nodes 0 to 3, so each rectangle must have at least four.
        r->mConnectionNodes[n % 4]->mName = std::string(n, 'c');
    }
    Shape* a = m.mMapLayer[0]->mShapes.front();
    Shape* b = m.mMapLayer[0]->mShapes.back();
    // Adds 81 connections between the first and last rectangle, named with 0 to 80 characters, so
    // Connection start tags also wrap at many columns.
    for (size_t n = 0; n <= 80; ++n) {
        Connection* c = m.addConnection(a, 0, b, 2);
        c->mName = std::string(n, 'k');
    }
}

void veryLongTexts(Map& m)
{
    std::string caption;
    // Builds 2,000 words. Every 17th word (i = 0, 17, 34, …) is followed by markup that needs
    // escaping, so the caption starts "Wort0 <b>&</b> Wort1 ".
    for (int i = 0; i < 2000; ++i) {
        caption += "Wort" + std::to_string(i) + (i % 17 == 0 ? " <b>&</b> " : " ");
    }
    ShapeImage* img = m.addImage(0, 0, 100, 100);
    img->setCaption(caption);
    // Five thousand plain characters, one quote, then 300 '<' characters, each of which grows when
    // escaped.
    img->mTooltip = std::string(5000, 'x') + "\"" + std::string(300, '<');
    img->mValidationScript = caption;
    img->mName = std::string(500, 'N');
    Connection* c = m.addConnection(img, 0, m.addConnectorLink(500, 500), 0);
    c->setCaption(caption.c_str());
    c->mName = std::string(300, 'C');
    // The long caption twice, joined by a line break.
    m.mMapInitScript = caption + "\n" + caption;
}

// A shape with many connection nodes and a connection with more than two ends.
void manyConnectionNodes(Map& m)
{
    ShapePolygon* p = m.addPolygon(0, 0, 1000, 1000);
    for (int i = 0; i < 200; ++i) {
        // Adds 200 connection nodes by hand, passing i % 4, the current list size and i * 0.5. The
        // percents therefore run 0, 0.5, … 99.5.
        ConnectionNode* node = new ConnectionNode(p, i % 4, static_cast<int>(p->mConnectionNodes.size()), i * 0.5);
        node->mName = "n" + std::to_string(i);
        p->mConnectionNodes.push_back(node);
    }
    ShapeCircle* c = m.addCircle(2000, 500, 40);
    for (int i = 0; i < 50; ++i) {
        // Fifty connections from polygon nodes 0 to 49 to circle node 0, captioned c0 to c49.
        m.addConnection(p, i, c, 0)->setCaption(("c" + std::to_string(i)).c_str());
    }
}

void numbers(Map& m)
{
    // The values cover: signed zero; fractions with no short decimal form; integers near 1e6 and
    // 1e15, where an exponent form may begin; the subnormal 5e-324; the largest double; both
    // infinities; and NaN.
    const double values[] = {
        0, -0.0, 1, -1, 40, 0.5, -0.5, 1.0 / 3.0, -2.0 / 3.0, 120.5, -17.25, 999999, -999999, 1000000, -1000000,
        1234567, -1234567, 99999.99, 123456.5, 1e15, 1e15 + 2, -1e15, 1e16, 1e300, -1e300, 1e-5, 1e-300, 5e-324,
        0.1, 0.2, 0.30000000000000004, 2.5e-7, 65536, 4294967296.0, 9.87654321e10,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
    };
    // The values are set after the connection is routed: nothing routes again.
    for (double v : values) {
        // Each value gets a fresh rectangle, circle and connection, so the map holds one trio per
        // array entry.
        ShapeRectangle* r = m.addRectangle(0, 0, 10, 10);
        ShapeCircle* c = m.addCircle(0, 0, 1);
        Connection* k = m.addConnection(r, 0, c, 0);
        k->mBorderGreen = v;
        r->mShapeNodes[1]->mX = v;
        r->mShapeNodes[2]->mY = -v;
        r->mCurve = v;
        r->mFillRed = v;
        r->mFlowValue = v;
        // Only finite values below 2e9 in magnitude are cast to int; the rest use -7, because
        // converting infinity, NaN or an out-of-range double to int is undefined. For example,
        // -17.25 gives -17 and 1e15 gives -7.
        r->mFlowType = static_cast<int>(std::isfinite(v) && std::abs(v) < 2e9 ? v : -7);
        // Negative integers in ShowPosition and Edge check how negative int attributes are
        // written.
        r->mShowPosition = -3;
        r->mConnectionNodes[0]->mPercent = v;
        r->mConnectionNodes[1]->mEdge = -1;
        c->mRadius = v;
    }
}

void scriptOnly(Map& m)
{
    m.mMapInitScript = "init(); // the only content";
}

// A shape of no kind: no nodes at all, so its lists are empty elements.
void bareShape(Map& m)
{
    // A plain Shape has no vertices or connection nodes. It takes an id from the map's id manager
    // before it is placed on top of the layer.
    Shape* shape = new Shape();
    m.setObjectId(shape, m.mIdMgr->getFreeId());
    m.addShapeOnTop(shape);
    shape->setCaption("ohne Knoten");
    // A rectangle added after it, so the bare shape is not the last Shape element.
    m.addRectangle(0, 0, 10, 10);
}

// The benchmarks' diagram: 10,000 shapes of six kinds, each joined to its neighbour.
void grid10k(Map& m)
{
    AddSixKindDiagram(m, 10000);
}

// Random texts of escaped, multi-byte, blank and plain characters, and
// random numbers of every magnitude, from a fixed seed.
void randomDiagram(Map& m)
{
    // A fixed seed makes every run build the same diagram, so a failure can be reproduced.
    std::mt19937_64 random(20261213);
    const std::vector<std::string> pieces = {"a", "Z", "0", " ", "\t", "\n", "&", "<", ">", "\"", "'", "ä",
                                             "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "&amp;", "word", "="};
    // Joins between 0 and maxPieces random pieces. For example, text(30) gives 0 to 30 pieces.
    auto text = [&](size_t maxPieces) {
        std::string s;
        const size_t n = random() % (maxPieces + 1);
        for (size_t i = 0; i < n; ++i) {
            s += pieces[random() % pieces.size()];
        }
        return s;
    };
    // Draws from five number families: integers within ±2,000,000; eighths from -125 to 124.875;
    // integers below 1e6 scaled by 2 to the power -60 to 59; negated integers below 1000 scaled by
    // up to 2 to the 59; and uniform reals within ±1e7.
    auto number = [&]() {
        switch (random() % 5) {
        case 0: return static_cast<double>(static_cast<long>(random() % 4000000) - 2000000);
        case 1: return static_cast<double>(static_cast<long>(random() % 2000) - 1000) / 8.0;
        case 2: return std::ldexp(static_cast<double>(random() % 1000000), static_cast<int>(random() % 120) - 60);
        case 3: return -std::ldexp(static_cast<double>(random() % 1000), static_cast<int>(random() % 60));
        default: return std::uniform_real_distribution<double>(-1e7, 1e7)(random);
        }
    };
    // Geometry stays within the routing's limits; the other numbers are set
    // once every connection is routed.
    auto coordinate = [&]() { return static_cast<double>(static_cast<long>(random() % 200000) - 100000) / 4.0; };
    std::vector<Shape*> shapes;
    for (int i = 0; i < 300; ++i) {
        // Coordinates are quarters between -25000 and 24999.75.
        const double x = coordinate(), y = coordinate();
        Shape* s = nullptr;
        switch (random() % 7) {
        case 0: s = m.addRectangle(x, y, coordinate(), coordinate()); break;
        case 1: s = m.addTriangle(x, y, coordinate(), coordinate(), coordinate(), coordinate()); break;
        case 2: s = m.addPolygon(x, y, coordinate(), coordinate()); break;
        case 3: s = m.addDiamond(x, y, coordinate(), coordinate()); break;
        // The radius is |coordinate| / 100, so it lies between 0 and 250 and can be zero.
        case 4: s = m.addCircle(x, y, std::abs(coordinate()) / 100); break;
        case 5: s = m.addImage(x, y, coordinate(), coordinate()); break;
        default: s = m.addConnectorLink(x, y); break;
        }
        s->setCaption(text(30));
        s->mName = text(12);
        s->mTooltip = text(20);
        s->mValidationScript = text(8);
        shapes.push_back(s);
    }
    for (int i = 0; i < 300; ++i) {
        // from and to may be the same shape. The node indices are drawn within each shape's own
        // connection node list.
        Shape* from = shapes[random() % shapes.size()];
        Shape* to = shapes[random() % shapes.size()];
        Connection* c = m.addConnection(from, static_cast<int>(random() % from->mConnectionNodes.size()), to,
                                        static_cast<int>(random() % to->mConnectionNodes.size()));
        // Texts and the border colour are set only when a connection came back non-null.
        if (c != nullptr) {
            c->setCaption(text(15).c_str());
            c->mName = text(15);
            c->mBorderRed = number();
        }
    }
    for (Shape* s : shapes) {
        s->mFillRed = number();
        s->mFontBlue = number();
        s->mFlowValue = number();
        for (ConnectionNode* node : s->mConnectionNodes) {
            node->mName = text(10);
            node->mPercent = number();
        }
        if (ShapeRectangle* r = dynamic_cast<ShapeRectangle*>(s)) {
            r->mCurve = number();
        }
        for (ShapeNode* vertex : s->mShapeNodes) {
            // Shifts each vertex x by at most about ±1e4 for the ordinary families, while the
            // ldexp family reaches much further.
            vertex->mX += number() / 1e3;
        }
    }
    // A script of up to 100 pieces.
    m.mMapInitScript = text(100);
}

// A named diagram builder; the name labels the parameterized tests.
struct Fixture {
    const char* name;
    std::function<void(Map&)> build;
};

// Each fixture runs through both parameterized tests, and this list fixes the order of
// instantiation.
const Fixture kFixtures[] = {
    {"empty map", [](Map&) {}},
    {"every shape kind", everyKind},
    {"special characters", specialCharacters},
    {"UTF-8", utf8Texts},
    {"line breaks and tabs", lineBreaksAndTabs},
    {"wrap at every column", wrapAtEveryColumn},
    {"very long texts", veryLongTexts},
    {"many connection nodes", manyConnectionNodes},
    {"numbers", numbers},
    {"script only", scriptOnly},
    {"shape without nodes", bareShape},
    {"random diagram", randomDiagram},
    {"10,000-shape grid", grid10k},
};

// gtest calls PrintTo to show a parameter in failure messages; without it, the Fixture would be
// printed as raw bytes.
void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.name;
}

class MapWriterTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(MapWriterTest, WholeDiagramEqualsTheTreeWriterByteForByte)
{
    Map map;
    GetParam().build(map);
    expectSameText(reference::mapText(map), MapWriter::textOf(map));
}

TEST_P(MapWriterTest, ClipboardTextEqualsTheTreeWriterByteForByte)
{
    Map map;
    GetParam().build(map);
    // Every other shape and connection, in reverse order, as a selection
    // may list them.
    std::vector<Shape*> shapes;
    std::vector<Connection*> connections;
    const std::vector<Shape*>& allShapes = map.mMapLayer[0]->mShapes;
    const std::vector<Connection*>& allConnections = map.mMapLayer[0]->mConnections;
    // Counting down with i-- > 0 visits size-1 down to 0 without unsigned wraparound, and keeps
    // the shapes with even indexes.
    for (size_t i = allShapes.size(); i-- > 0;) {
        if (i % 2 == 0) shapes.push_back(allShapes[i]);
    }
    // Keeps the connections with odd indexes, so a selected connection may have ends on shapes
    // that are not selected.
    for (size_t i = allConnections.size(); i-- > 0;) {
        if (i % 2 == 1) connections.push_back(allConnections[i]);
    }
    // For the empty map both sides get empty lists and must still write the Map element with an
    // empty script.
    expectSameText(reference::objectsText(shapes, connections), map.textOf(shapes, connections));
}

// gtest test names allow only letters, digits and underscores, so only alphanumerics of the
// fixture name are kept. For example, "10,000-shape grid" becomes 10000shapegrid.
INSTANTIATE_TEST_SUITE_P(Fixtures, MapWriterTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

// --- saving through the streamed writer ------------------------------------------

TEST(MapWriterFileTest, SavedFileIsTheStreamedTextAndReadsBack)
{
    TempDir folder;
    Map map;
    // Shapes 0 and 1 come from specialCharacters and shape 2 is the diamond from utf8Texts, which
    // is the one checked at the end.
    specialCharacters(map);
    utf8Texts(map);
    lineBreaksAndTabs(map);
    const std::string path = folder.file("saved.vlm");
    ASSERT_TRUE(map.saveMap(path.c_str()));
    const std::string onDisk = readFile(path);
    EXPECT_EQ(onDisk, reference::mapText(map));

    Map loaded;
    // Stdout is captured while loading so reader output stays out of the test log; the captured
    // text is dropped.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(loaded.loadMap(path.c_str()));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(loaded.mMapLayer[0]->mShapes.size(), map.mMapLayer[0]->mShapes.size());
    EXPECT_STREQ(loaded.mMapLayer[0]->mShapes[0]->getCaption(), map.mMapLayer[0]->mShapes[0]->getCaption());
    EXPECT_EQ(loaded.mMapLayer[0]->mShapes[2]->mConnectionNodes[0]->mName, "Eingang für €");
}

TEST(MapWriterFileTest, AtomicWriteReplacesOnlyWhenEverythingWorked)
{
    TempDir folder;
    const std::string path = folder.file("target.vlm");
    // Writes old content with mode 0604, so the replace below can show that a replaced file keeps
    // its own mode rather than the 0600 it is given.
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    std::string reason;

    // A new file gets the mode it is given; a replaced one keeps its own.
    ASSERT_TRUE(writeFileAtomically(folder.file("new.vlm"), "fresh", 0640, reason)) << reason;
    ASSERT_TRUE(writeFileAtomically(path, "new content", 0600, reason)) << reason;
    EXPECT_EQ(readFile(path), "new content");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Masks the mode to its permission and special bits.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    ASSERT_EQ(stat(folder.file("new.vlm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(folder.file("new.vlm")), "fresh");

    // A folder that does not exist: nothing is written and the reason is the system's.
    EXPECT_FALSE(writeFileAtomically(folder.file("missing/x.vlm"), "data", 0644, reason));
    EXPECT_EQ(reason, "No such file or directory");
    // An empty path must fail too.
    EXPECT_FALSE(writeFileAtomically("", "data", 0644, reason));

    // Only the two files are there: no temporary file was left behind.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        (void)entry;
        ++entries;
    }
    // Only target.vlm and new.vlm are counted; any temporary file left over would raise the count.
    EXPECT_EQ(entries, 2u);
}

}  // namespace
