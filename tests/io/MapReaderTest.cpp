// The streaming diagram reader against the Mini-XML tree reader: every
// fixture, every file of the loader's test data and fuzz corpus, and text cut
// into pieces of every small size must give the same diagram, result and
// messages through both. Beside that: which forms the streaming reader takes
// itself, and that a hand-over, a cancel or a failed read leave the map as
// it was.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Connection.h"
#include "Map.h"
#include "MapReader.h"
#include "MapSnapshot.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "TestFiles.h"
#include "corekitc.h"

namespace fs = std::filesystem;

namespace {

// Folders whose every regular file the corpus test loads through both readers; kData is also used
// below as a path that names a directory rather than a file.
const std::string kData = CONNECTION_TEST_DATA;
const std::string kCorpus = FUZZ_CORPUS;

// Holds a uniquely named file in the system temp folder with the given bytes and removes it when
// the object goes out of scope, so each load reads from a real path.
class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        // mkstemp replaces the trailing XXXXXX in place, which is why the string's own writable
        // buffer is passed rather than a copy.
        std::string pattern = (fs::temp_directory_path() / "vlmreadXXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        // The descriptor is closed at once because the content is written by path. Binary mode
        // keeps bytes such as zero bytes and CR LF exactly as the fixtures give them. A string
        // holding a zero byte is written in full, since operator<< writes size() characters.
        close(fd);
        mPath = pattern;
        std::ofstream(mPath, std::ios::binary) << content;
    }
    // A failed removal is ignored, so the destructor never throws.
    ~TempFile() { std::remove(mPath.c_str()); }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// What a load left behind: the diagram, the result, the reasons and the
// loader's output (debug log lines without their time stamps; the note of a
// hand-over is the streaming reader's own and left out).
struct LoadResult {
    // What the read function returned; it is false for a failed or partial load.
    bool result = false;
    // Map::loadError() after the load; it stays empty when the map records no reason.
    std::string loadError;
    // The MapSnapshot text of the whole map. Equal snapshots mean equal diagrams for the
    // comparison.
    std::string snapshot;
    // Captured stdout after withoutTimes has filtered it.
    std::string output;
};

// Strips a leading stamp of the form four digits, two, two, then hours, minutes, seconds and
// milliseconds from each line, because the stamps differ between two runs. Lines without a stamp
// are kept unchanged. Every kept line gets a newline back, so the two readers' outputs are
// normalised the same way.
std::string withoutTimes(const std::string& out)
{
    // Static, so the pattern is compiled once for all loads. The ^ anchor only removes a stamp at
    // the start of a line.
    static const std::regex stamp(R"(^\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d\.\d{3} )");
    std::istringstream in(out);
    std::string line;
    std::string kept;
    while (std::getline(in, line)) {
        // The match is a substring anywhere in the line, so any line carrying that phrase is
        // dropped.
        if (line.find("through the XML tree") != std::string::npos) continue;
        kept += std::regex_replace(line, stamp, "") + "\n";
    }
    return kept;
}

// One load with the chosen reader: its result, what it printed (without the
// time stamps), its error and the map it left.
LoadResult load(Map::FileReader reader, const std::function<bool(Map&)>& read)
{
    // A fresh Map for each load, so the two readers never see each other's shapes or ids. The
    // reader choice is set before the read function calls loadMap or loadMapText.
    Map map;
    map.mFileReader = reader;
    // Capture starts before the read so every line the load prints is collected. GetCapturedStdout
    // ends the capture before the error and snapshot are taken.
    testing::internal::CaptureStdout();
    LoadResult r;
    r.result = read(map);
    r.output = withoutTimes(testing::internal::GetCapturedStdout());
    r.loadError = map.loadError();
    r.snapshot = MapSnapshot(map);
    return r;
}

// The lambda runs before load returns, so capturing path by reference is enough.
LoadResult loadFile(const std::string& path, Map::FileReader reader)
{
    return load(reader, [&](Map& map) { return map.loadMap(path.c_str()); });
}

// Same as loadFile but through loadMapText. The text never touches the disk.
LoadResult loadText(const std::string& text, Map::FileReader reader)
{
    return load(reader, [&](Map& map) { return map.loadMapText(text); });
}

// Each part is checked on its own so a failure names whether result, reason, diagram or messages
// differ. EXPECT rather than ASSERT lets the loop go on to the next fixture or file.
void expectSameLoad(const LoadResult& streaming, const LoadResult& tree)
{
    EXPECT_EQ(streaming.result, tree.result);
    EXPECT_EQ(streaming.loadError, tree.loadError);
    EXPECT_EQ(streaming.snapshot, tree.snapshot);
    EXPECT_EQ(streaming.output, tree.output);
}

// What the streaming reader alone does with the text (nothing else runs).
MapReader::Outcome streamOutcome(const std::string& text, std::string* reason = nullptr)
{
    // The reader works on a fresh map, and nothing calls loadMap. The captured output is discarded
    // only to keep the test log quiet. The reason is read after readText, when the reader has
    // decided.
    Map map;
    MapReader reader(map);
    testing::internal::CaptureStdout();
    const MapReader::Outcome outcome = reader.readText(text);
    testing::internal::GetCapturedStdout();
    if (reason != nullptr) *reason = reader.handOverReason();
    return outcome;
}

// Prefix used by map() and by fixtures that need the declaration but a different root.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// attributes is pasted right after Type="Rectangle", so it must begin with a blank or a newline.
// The second node's X is x with a 5 appended as text. For id 2, x is "400", so the nodes lie at X
// 400 and X 4005, Y 0 and 50. Connection node 1 sits on edge 1 at 25 percent.
std::string rectangle(int id, const std::string& attributes = "", const std::string& caption = "R")
{
    const std::string x = std::to_string(id * 200);
    return "<Shape Id=\"" + std::to_string(id) + "\" Name=\"S" + std::to_string(id) + "\" Type=\"Rectangle\"" +
           attributes + ">" + caption + "<Nodes><Node Id=\"0\" X=\"" + x + "\" Y=\"0\"/><Node Id=\"2\" X=\"" + x +
           "5\" Y=\"50\"/></Nodes><ConnectionNodes><Node Id=\"1\" Name=\"n\" Edge=\"1\" Percent=\"25\"/>"
           "</ConnectionNodes></Shape>\n";
}

// Links node 1 of shape from to node 3 of shape to. The default caption keeps blanks on both
// sides, so whitespace in character data is exercised too.
std::string connection(int id, int from, int to, const std::string& caption = " c ")
{
    return "<Connection Id=\"" + std::to_string(id) + "\" Name=\"C\">" + caption +
           "<ConnectionNodes><Node ShapeId=\"" + std::to_string(from) + "\" Id=\"1\"/><Node ShapeId=\"" +
           std::to_string(to) + "\" Id=\"3\"/></ConnectionNodes></Connection>\n";
}

// Declaration, a Map root around body, and a final newline, in the layout the program writes.
std::string map(const std::string& body)
{
    return std::string(kDeclaration) + "<Map>\n" + body + "</Map>\n";
}

// name labels failures through SCOPED_TRACE. streams is the expected answer to whether
// streamOutcome returns Loaded.
struct Fixture {
    const char* name;
    std::string text;
    bool streams;  // the streaming reader takes it without handing it over
};

std::vector<Fixture> fixtures()
{
    // Shapes with ids 1 and 2, the ends that connection(3, 1, 2) refers to.
    const std::string two = rectangle(1) + rectangle(2);
    // The streams flag, not the group a fixture sits in, sets the expectation. A few entries in
    // the first group expect a hand-over because of a small variation, such as a raw > inside a
    // single-quoted value or a comment after the root. Every fixture must still load alike through
    // both readers.
    return {
        // Forms the streaming reader reads itself.
        {"written by the program", map(two + connection(3, 1, 2) + "<MapInitScript>\nrun();\n</MapInitScript>\n"), true},
        {"no declaration", "<Map>" + two + "</Map>", true},
        {"empty root", "<Map/>", true},
        {"empty root with declaration", std::string(kDeclaration) + "<Map></Map>", true},
        {"root with attributes and blanks", std::string(kDeclaration) + "<Map Version=\"2\" >" + two + "</Map>", true},
        {"comments around and inside",
         std::string(kDeclaration) + "<!-- vorher -->\n<Map><!-- a -->" + rectangle(1) + "<!-- b -->" +
             "</Map>\n<!-- nachher -->\n",
         true},
        {"trailing blanks without declaration", "<Map>" + two + "</Map>\n\n", true},
        {"trailing comment without declaration", "<Map>" + two + "</Map><!-- x -->\n", false},
        {"references in texts and values",
         map(rectangle(1, " Tooltip=\"&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos; &#233;&#xE9;&#x1F600;\"",
                       "x &amp; y &lt;b&gt;fett&lt;/b&gt; &#246;")),
         true},
        {"single quotes", map(rectangle(1, " Tooltip='er sagte \"ja\"' ValidationScript='a > b'")), false},
        {"single quotes holding double ones", map(rectangle(1, " Tooltip='er sagte \"ja\"'")), true},
        {"attributes over several lines", map(rectangle(1, "\n\t\tTooltip=\"t\"\r\n FlowValue=\"2.5\"\t")), true},
        {"line breaks and tabs inside values", map(rectangle(1, " Tooltip=\"eins\nzwei\tdrei\"")), true},
        {"caption split by a comment", map(rectangle(1, "", "<!-- c -->Erst<!-- d -->Dann")), true},
        {"blank run before a comment", map(rectangle(1, "", "\n  <!-- c -->Text")), true},
        {"no caption at all", map(rectangle(1, "", "")), true},
        {"empty shape element", map("<Shape Id=\"4\" Type=\"Circle\" Radius=\"7\"/>"), true},
        {"connections before their shapes", map(connection(3, 1, 2) + two), true},
        {"connection to a missing shape", map(two + connection(3, 1, 9)), true},
        {"connection with one node",
         map(two + "<Connection Id=\"3\">x<ConnectionNodes><Node ShapeId=\"1\" Id=\"1\"/></ConnectionNodes></Connection>"),
         true},
        {"connection with three nodes",
         map(two + "<Connection Id=\"3\">x<ConnectionNodes><Node ShapeId=\"1\" Id=\"1\"/><Node ShapeId=\"2\" Id=\"0\"/>"
                   "<Node ShapeId=\"7\" Id=\"9\"/></ConnectionNodes></Connection>"),
         true},
        {"connection without character data",
         map(two + "<Connection Id=\"3\"><ConnectionNodes><Node ShapeId=\"1\" Id=\"1\"/><Node ShapeId=\"2\" Id=\"0\"/>"
                   "</ConnectionNodes></Connection>"),
         true},
        {"connection end without ShapeId",
         map(two + "<Connection Id=\"3\">x<ConnectionNodes><Node Id=\"1\"/><Node ShapeId=\"2\" Id=\"0\"/>"
                   "</ConnectionNodes></Connection>"),
         true},
        {"connection to a node that does not exist",
         map(two + "<Connection Id=\"3\">x<ConnectionNodes><Node ShapeId=\"1\" Id=\"1\"/><Node ShapeId=\"2\" Id=\"9\"/>"
                   "</ConnectionNodes></Connection>"),
         true},
        {"connection id taken", map(two + connection(2, 1, 2) + connection(2, 2, 1)), true},
        {"unknown elements everywhere",
         map("<Layer a=\"1\"><Shape Id=\"9\" Type=\"Rectangle\"/></Layer>" +
             rectangle(1).insert(rectangle(1).find("<Nodes>"), "<Extra><Node Id=\"0\" X=\"5\" Y=\"5\"/></Extra>") +
             "<Unknown/>"),
         true},
        {"second lists and scripts are ignored",
         map(rectangle(1).insert(rectangle(1).find("</Shape>"), "<Nodes><Node Id=\"0\" X=\"999\" Y=\"9\"/></Nodes>") +
             "<MapInitScript>eins</MapInitScript><MapInitScript>zwei</MapInitScript>"),
         true},
        {"script without character data", map(two + "<MapInitScript/>"), true},
        {"script split by a comment", map("<MapInitScript><!-- x --> a <!-- y --> b </MapInitScript>"), true},
        {"nested map elements are not shapes", map("<Map>" + rectangle(5) + "</Map>" + rectangle(1)), true},
        {"long caption", map(rectangle(1, "", std::string(300000, 'w') + " &amp; " + std::string(70000, 'v'))), true},
        {"nodes with children and unknown attributes",
         map("<Shape Id=\"1\" Type=\"Triangle\" Layer=\"0\" Extra=\"x\"><Nodes><Node Id=\"1\" X=\"3\" Y=\"4\" Name=\"v\">"
             "<Node Id=\"2\" X=\"99\" Y=\"99\"/></Node></Nodes></Shape>"),
         true},

        // Forms left to the tree reader: broken, unusual, or a shape that is
        // left out with a message.
        {"shape without id", map(rectangle(1) + "<Shape Type=\"Rectangle\"/>"), false},
        {"shape id taken", map(rectangle(1) + rectangle(1)), false},
        {"unknown kind", map(rectangle(1) + "<Shape Id=\"5\" Type=\"Hexagon\"/>"), false},
        {"vertex index out of range",
         map("<Shape Id=\"5\" Type=\"Circle\" Radius=\"3\"><Nodes><Node Id=\"1\" X=\"0\" Y=\"0\"/></Nodes></Shape>"), false},
        {"blank before the declaration", std::string(" ") + map(two), false},
        {"byte order mark", "\xEF\xBB\xBF" + map(two), false},
        {"comment before the root without declaration", "<!-- x --><Map>" + two + "</Map>", false},
        {"CDATA caption", map(rectangle(1, "", "<![CDATA[a < b]]>")), false},
        {"document type", std::string(kDeclaration) + "<!DOCTYPE Map>\n<Map>" + two + "</Map>", false},
        {"processing instruction inside", map(two + "<?php echo 1; ?>"), false},
        {"HTML entity", map(rectangle(1, "", "a&nbsp;b")), false},
        {"reference to a control character", map(rectangle(1, "", "a&#1;b")), false},
        {"reference with leading zero", map(rectangle(1, "", "a&#065;b")), false},
        {"ampersand alone", map(rectangle(1, "", "a & b")), false},
        {"raw greater-than in text", map(rectangle(1, "", "a > b")), false},
        {"attribute given twice", map(rectangle(1, " Name=\"zwei\"")), false},
        {"unknown attribute given twice", map(rectangle(1, " Layer=\"0\" Layer=\"1\"")), false},
        {"attribute without quotes", map("<Shape Id=1 Type=\"Rectangle\"/>"), false},
        {"attribute without blank before it", map("<Shape Id=\"1\"Type=\"Rectangle\"/>"), false},
        {"blanks around the equals sign", map("<Shape Id = \"1\" Type=\"Rectangle\"/>"), false},
        {"blank in an end tag", map(two + "<Extra></Extra >"), false},
        {"mismatched end tag", map(two + "<Extra></Other>"), false},
        {"root not closed", std::string(kDeclaration) + "<Map>" + two, false},
        {"text after the root", map(two) + "text", false},
        {"second root", map(two) + "<Map/>", false},
        {"root is not Map", std::string(kDeclaration) + "<Root>" + "<Map>" + two + "</Map></Root>", false},
        {"empty file", "", false},
        {"blanks only", " \n", false},
        {"zero byte", map(rectangle(1, "", std::string("a\0b", 3))), false},
        {"control byte", map(rectangle(1, "", "a\x01" "b")), false},
        {"invalid UTF-8", map(rectangle(1, "", "a\xC3(b")), false},
        {"overlong UTF-8", map(rectangle(1, "", "a\xC0\xAF" "b")), false},
        {"surrogate in UTF-8", map(rectangle(1, "", "a\xED\xA0\x80" "b")), false},
        {"UTF-8 cut at the end", map(two) + "\xE2\x82", false},
        {"ends inside a tag", std::string(kDeclaration) + "<Map><Shape Id=\"1\"", false},
        {"ends inside a comment", map(two) + "<!-- offen", false},
        {"comment with double hyphen", map(two + "<!-- a -- b -->"), false},
        {"element name with a colon", map(two + "<x:y/>"), false},
    };
}

// Two checks per fixture: the streaming reader's own decision, and equal results from file and
// from text through both readers.
TEST(MapReaderTest, FixturesLoadAlikeThroughBothReaders)
{
    // Fixes which message levels reach stdout, so both readers' messages are compared under the
    // same filter.
    ckSetDebugFilter(CK_DEBUG_ERROR | CK_DEBUG_WARN | CK_DEBUG_INFO);
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        std::string reason;
        const MapReader::Outcome outcome = streamOutcome(fixture.text, &reason);
        // On a mismatch the hand-over reason is printed, showing why the streaming reader
        // declined.
        EXPECT_EQ(outcome == MapReader::Outcome::Loaded, fixture.streams) << "hand-over: " << reason;

        // Loaded from disk as well as from memory, because loadMap and loadMapText take different
        // paths to the readers.
        TempFile file(fixture.text);
        expectSameLoad(loadFile(file.path(), Map::FileReader::Streaming), loadFile(file.path(), Map::FileReader::Tree));
        expectSameLoad(loadText(fixture.text, Map::FileReader::Streaming), loadText(fixture.text, Map::FileReader::Tree));
    }
}

TEST(MapReaderTest, TestDataAndCorpusLoadAlikeThroughBothReaders)
{
    // Same message filter as the fixture test, so the printed output is comparable.
    ckSetDebugFilter(CK_DEBUG_ERROR | CK_DEBUG_WARN | CK_DEBUG_INFO);
    size_t files = 0;
    size_t streamed = 0;
    for (const std::string& folder : {kData, kCorpus}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Subfolders and other non-regular entries are skipped, so only files count towards
            // the totals.
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            ++files;
            // Counts how many files the streaming reader handles without handing them over. It
            // does not change what the comparison expects.
            if (streamOutcome(readFile(entry.path().string())) == MapReader::Outcome::Loaded) ++streamed;
            expectSameLoad(loadFile(entry.path().string(), Map::FileReader::Streaming),
                           loadFile(entry.path().string(), Map::FileReader::Tree));
        }
    }
    // Guards against an empty or wrong folder path, which would otherwise let the loop pass
    // without checking anything.
    EXPECT_GT(files, 30u);
    // The sound files of the test data are the streaming reader's own.
    EXPECT_GT(streamed, 10u);
}

// A diagram with every kind and every stored attribute, as the program writes it.
std::string writtenDiagram()
{
    // Built through the map's own add and set calls and then written by saveMap. The caption mixes
    // markup characters, both kinds of quotes and non-ASCII bytes, so escaping and multi-byte text
    // are covered.
    Map m;
    ShapeRectangle* rect = m.addRectangle(10, 20, 130.5, 80.25);
    rect->setCurve(3.5);
    rect->setName("zwei Worte");
    rect->setCaption("<b>Fett</b> & \"Zitat\" 'x' \xC3\xBC \xF0\x9F\x98\x80");
    rect->setTooltip("tip & <tap>\nzweite Zeile");
    rect->setValidationScript("check(1);");
    rect->setShowPosition(true);
    rect->mConnectionNodes[1]->mName = "in put";
    ShapeTriangle* triangle = m.addTriangle(300, 300, 400, 300, 350, 380);
    // A large coordinate on one polygon node, so number formatting survives the round trip.
    m.addPolygon(500, 500, 600, 560)->mShapeNodes[2]->mX = 1234567;
    m.addDiamond(700, 100, 760, 140)->setCaption("Raute");
    Shape* circle = m.addCircle(900, 900, 33.25);
    ShapeConnector* link = m.addConnectorLink(200, 400);
    m.addImage(1000, 0, 0, 0);
    m.addConnection(rect, 1, circle, 0)->setCaption("Ver<i>bindung</i>");
    m.addConnection(link, 0, triangle, 2);
    m.mMapInitScript = "run();";
    // The empty file only reserves a unique path; saveMap then writes to it.
    TempFile file("");
    // An empty result makes the first assertion of the piece test fail, because empty text is not
    // streamed.
    if (!m.saveMap(file.path().c_str())) return "";
    return readFile(file.path());
}

TEST(MapReaderTest, TextCutIntoPiecesOfAnySizeReadsTheSame)
{
    const std::string text = writtenDiagram();
    ASSERT_EQ(streamOutcome(text), MapReader::Outcome::Loaded);
    // The tree reader's snapshot of the same text is the reference every piece size must match.
    const std::string reference = loadText(text, Map::FileReader::Tree).snapshot;
    // With a 16-byte buffer, piece sizes 1 to 17 fall below, on and one past the buffer size. This
    // exercises tokens split at every position.
    for (size_t piece = 1; piece <= 17; ++piece) {
        SCOPED_TRACE(piece);
        Map map;
        MapReader reader(map);
        reader.bufferSize = 16;
        reader.pieceSize = piece;
        ASSERT_EQ(reader.readText(text), MapReader::Outcome::Loaded) << reader.handOverReason();
        // Nothing in the saved diagram may be skipped, because it uses only forms the program
        // writes.
        EXPECT_FALSE(reader.elementsLeftOut());
        // The tree reader of loadMapText leaves these as the reader's caller sets them.
        map.mModified = false;
        EXPECT_EQ(MapSnapshot(map), reference);
    }
}

TEST(MapReaderTest, HandOverLeavesTheMapAsItWas)
{
    // The fault comes after shapes were built: a second root element.
    const std::string text = map(rectangle(1) + rectangle(2) + connection(3, 1, 2)) + "<Map/>";
    // The map is filled before reading: a shape with id 77, a script, a cleared modified flag and
    // an id counter of 5. A partial load would alter at least one of these in the snapshot.
    Map map;
    ShapeRectangle* existing = map.addRectangle(0, 0, 10, 10);
    map.setObjectId(existing, 77);
    map.mMapInitScript = "alt";
    map.setModified(false);
    map.mIdMgr->mIdCounter = 5;
    const std::string before = MapSnapshot(map);

    MapReader reader(map);
    // The second root comes after both shapes and the connection were read, so the reader must
    // undo work already done.
    EXPECT_EQ(reader.readText(text), MapReader::Outcome::HandOver);
    EXPECT_EQ(reader.handOverReason(), "a second root element");
    EXPECT_EQ(MapSnapshot(map), before);

    // Through loadMap the tree reader then refuses the file: nothing changes.
    TempFile file(text);
    // The tree reader refuses the text on its own and prints an error line, which the check below
    // finds.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(map.loadMap(file.path().c_str()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR\n"), std::string::npos);
    EXPECT_EQ(map.loadError(), "kein wohlgeformtes XML");
    // Layer 0 still holds only the shape added before the load.
    EXPECT_EQ(map.mMapLayer[0]->mShapes.size(), 1u);
    // The id lookup still yields the same object, not a copy or a replacement.
    EXPECT_EQ(map.getShapeById(77), existing);
}

TEST(MapReaderTest, CancelAndReadFailuresLeaveTheMapAsItWas)
{
    std::string body;
    // 400 rectangles and 3000 connections with ids from 1000 upwards, clear of the shape ids.
    // Connection i links shapes i % 399 + 1 and i % 399 + 2, so both ends always lie between 1 and
    // 400. For i = 399 this gives shapes 1 and 2 again.
    for (int i = 1; i <= 400; ++i) body += rectangle(i);
    // Enough connections for the reports while they are built.
    for (int i = 0; i < 3000; ++i) body += connection(1000 + i, i % 399 + 1, i % 399 + 2);
    const std::string text = map(body);

    // Cancelled while reading, while building shapes, while building connections.
    for (const double stopAt : {0.0, 0.5, 0.95}) {
        SCOPED_TRACE(stopAt);
        Map map;
        // Id 5000 lies outside every id in the text, so the pre-existing shape cannot be confused
        // with a loaded one.
        map.setObjectId(map.addRectangle(0, 0, 10, 10), 5000);
        map.setModified(false);
        const std::string before = MapSnapshot(map);
        MapReader reader(map);
        // Small sizes against roughly half a megabyte of text, so progress is reported many times
        // before the end.
        reader.bufferSize = reader.pieceSize = 4096;
        double last = -1;
        // The callback continues while the share is at most stopAt. With 0.0, the first report
        // above zero cancels.
        reader.progress = [&](double share) {
            // Reported shares must never go down.
            EXPECT_GE(share, last);
            last = share;
            return share <= stopAt;
        };
        // The hand-over reason is printed only to explain an unexpected outcome.
        EXPECT_EQ(reader.readText(text), MapReader::Outcome::Cancelled) << reader.handOverReason();
        EXPECT_EQ(MapSnapshot(map), before);
    }

    // A file that grows beyond the limit while it is read, a directory.
    Map map;
    const std::string before = MapSnapshot(map);
    // One reader is used for both failing reads, so failureReason must reflect the latest read.
    MapReader reader(map);
    // Opening a directory must fail with the system's text for EISDIR, not parse anything.
    EXPECT_EQ(reader.readFile(kData.c_str()), MapReader::Outcome::ReadFailed);
    EXPECT_EQ(reader.failureReason(), std::strerror(EISDIR));
    // A missing file fails with the text for ENOENT.
    EXPECT_EQ(reader.readFile((kData + "/missing.vlm").c_str()), MapReader::Outcome::ReadFailed);
    EXPECT_EQ(reader.failureReason(), std::strerror(ENOENT));
    EXPECT_EQ(MapSnapshot(map), before);
}

TEST(MapReaderTest, ReadsSoundFilesItselfAndKeepsMessagesOfConnectionProblems)
{
    // A connection problem is found after the whole file was read: the
    // streaming reader reports it itself, as the tree reader does.
    const std::string text =
        map(rectangle(1) + rectangle(2) +
            "<Connection Id=\"3\"><ConnectionNodes><Node ShapeId=\"1\" Id=\"1\"/><Node ShapeId=\"2\" Id=\"0\"/>"
            "</ConnectionNodes></Connection>");
    // The connection has no character data. The streaming reader still keeps the whole file itself
    // rather than handing it over.
    ASSERT_EQ(streamOutcome(text), MapReader::Outcome::Loaded);
    TempFile file(text);
    const LoadResult streaming = loadFile(file.path(), Map::FileReader::Streaming);
    // The load reports false even though the reader accepted the text, because the connection was
    // left out.
    EXPECT_FALSE(streaming.result);
    // The message appears both as a problem recorded in the map and as printed output.
    EXPECT_NE(streaming.snapshot.find("problem \"Connection 3 without Id or character data is left out\""),
              std::string::npos);
    EXPECT_NE(streaming.output.find("Connection 3 without Id or character data is left out"), std::string::npos);
}

}  // namespace
