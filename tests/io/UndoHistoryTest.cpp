// The undo history: every kind of change applied, undone and redone against a
// structural picture of the whole map, the map's invariants after each step,
// the modified flag following the history to the saved state, the bounds of
// the history, and a seeded random sequence undone and redone as a whole.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "Connection.h"
#include "ConnectionNode.h"
#include "DiagramClipboard.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeNode.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "UndoHistory.h"

namespace {

// Every field of every object that a change or its undo may touch, in layer
// order; the selection is left out (undo selects what it changed).
std::string picture(Map& map)
{
    std::ostringstream out;
    // Seventeen significant digits print every double so that it reads back exactly, so any change
    // to a coordinate shows up in the string comparison.
    out.precision(17);
    for (MapLayer* layer : map.mMapLayer) {
        for (Shape* s : layer->mShapes) {
            // The typeid name tells the shape kinds apart. A null caption prints as empty, so the
            // stream is never given a null pointer.
            out << "S " << s->getId() << ' ' << typeid(*s).name() << " '" << s->getName() << "' '"
                << (s->getCaption() ? s->getCaption() : "") << "' ends " << s->mConnectionCount << " text "
                << s->mTextPositionX << ',' << s->mTextPositionY;
            for (ShapeNode* n : s->mShapeNodes)
                out << " v" << n->getId() << ':' << n->mX << ',' << n->mY;
            for (ShapeNode* n : s->mBorderNodes)
                out << " b" << n->mX << ',' << n->mY;
            for (ConnectionNode* n : s->mConnectionNodes)
                out << " c" << n->getId() << ':' << n->mEdge << '/' << n->mPercent << '@' << n->mX << ','
                    << n->mY;
            // Fields that only circles or rectangles have are added through dynamic_cast, so a
            // change to a radius or a curve also alters the picture.
            if (ShapeCircle* c = dynamic_cast<ShapeCircle*>(s))
                out << " r" << c->mRadius;
            if (ShapeRectangle* r = dynamic_cast<ShapeRectangle*>(s))
                out << " curve" << r->mCurve;
            out << '\n';
        }
        for (Connection* c : layer->mConnections) {
            out << "C " << c->getId() << " '" << c->getName() << "' '" << (c->getCaption() ? c->getCaption() : "")
                << "' valid " << c->isValid() << " styles " << c->mArrow1Style << ',' << c->mArrow2Style;
            for (ConnectionNode* n : c->mConnectionNodes)
                out << " end " << n->mParentShape->getId() << '.' << n->getId();
            // A tip that could not be computed keeps whatever it had before.
            out << " inv " << c->mInvalidArrow1 << c->mInvalidArrow2;
            // Each tip has three points, printed interleaved by index, a1 before a2.
            for (int i = 0; i < 3; ++i) {
                if (!c->mInvalidArrow1)
                    out << " a1 " << c->mArrow1X[i] << ',' << c->mArrow1Y[i];
                if (!c->mInvalidArrow2)
                    out << " a2 " << c->mArrow2X[i] << ',' << c->mArrow2Y[i];
            }
            out << '\n';
        }
    }
    // The index size catches an object that was taken off the layers but left in the id index.
    out << "index " << map.mObjectsById.size() << '\n';
    return out.str();
}

// The invariants: the id index holds exactly the objects of the layers under
// their ids, the connection counters count the connection ends, and the
// selection refers only to objects in the map.
void expectInvariants(Map& map)
{
    // present collects every shape and connection pointer found on the layers, and ends counts the
    // connection ends per shape.
    std::unordered_set<const void*> present;
    std::map<const Shape*, long> ends;
    size_t objects = 0;
    for (MapLayer* layer : map.mMapLayer) {
        for (Shape* s : layer->mShapes) {
            ASSERT_EQ(map.getObjectById(s->getId()), static_cast<Object*>(s)) << "shape " << s->getId();
            present.insert(s);
            // ends[s] adds a zero entry, so a shape without connections is still checked for a
            // mConnectionCount of 0.
            ends[s];
            ++objects;
        }
    }
    // Connections are checked in a second pass, after every shape of every layer is known, so an
    // end on a shape in a later layer is not reported as off the map.
    for (MapLayer* layer : map.mMapLayer) {
        for (Connection* c : layer->mConnections) {
            ASSERT_EQ(map.getObjectById(c->getId()), static_cast<Object*>(c)) << "connection " << c->getId();
            present.insert(c);
            ++objects;
            ASSERT_EQ(c->mConnectionNodes.size(), 2u);
            for (ConnectionNode* n : c->mConnectionNodes) {
                // ASSERT only returns from this function, so callers wrap it in
                // ASSERT_NO_FATAL_FAILURE to stop their own loops.
                ASSERT_TRUE(present.count(n->mParentShape)) << "connection " << c->getId() << " ends off the map";
                ++ends[n->mParentShape];
            }
        }
    }
    // Each object was found under its own id above, so equal sizes mean the index holds nothing
    // else.
    EXPECT_EQ(map.mObjectsById.size(), objects);
    for (const auto& [shape, count] : ends)
        EXPECT_EQ(shape->mConnectionCount, count) << "shape " << shape->getId();
    for (Shape* s : map.mSelectedShapes)
        EXPECT_TRUE(present.count(s));
    for (Connection* c : map.mSelectedConnections)
        EXPECT_TRUE(present.count(c));
    for (ShapeNode* n : map.mSelectedShapeNodes)
        EXPECT_TRUE(present.count(n->mParentShape));
    if (map.mSelectedConnectionNode) {
        EXPECT_TRUE(present.count(map.mSelectedConnectionNode->mParentShape));
    }
}

// A small diagram of every kind that connections can join:
// r1 -> r2 -> link -> circle, and a triangle on its own.
struct Diagram {
    Map map;
    ShapeRectangle* r1;
    ShapeRectangle* r2;
    ShapeConnector* link;
    ShapeCircle* circle;
    ShapeTriangle* triangle;
    Connection* r1r2;
    Connection* r2link;
    Connection* linkCircle;

    // The numbers in addConnection are connection node indices on each shape. The diagram ends
    // validated, with no selection and unmodified, so every test starts there. The history is
    // created after construction, so building the diagram is not a step.
    Diagram()
    {
        r1 = map.addRectangle(0, 0, 100, 50);
        r2 = map.addRectangle(200, 0, 300, 50);
        link = map.addConnectorLink(400, 100);
        circle = map.addCircle(500, 200, 30);
        triangle = map.addTriangle(0, 200, 80, 200, 40, 260);
        r1->setCaption("eins");
        r1r2 = map.addConnection(r1, 1, r2, 3);
        r2link = map.addConnection(r2, 2, link, 0);
        linkCircle = map.addConnection(link, 0, circle, 0);
        map.validate();
        map.clearAllSelections();
        map.setModified(false);
    }
};

void select(Map& map, std::vector<Shape*> shapes)
{
    map.clearAllSelections();
    for (Shape* s : shapes)
        map.addSelection(s);
}

void dragSelection(Map& map, UndoHistory& history, double fromX, double fromY, double toX, double toY)
{
    // The shapes are copied out first, and the first node's start is taken before dragging. The
    // recorded offset is then the distance that node actually moved, which snapping can make
    // differ from the pointer's offset. The selection must not be empty.
    std::vector<Shape*> moved = map.mSelectedShapes;
    const double x0 = moved[0]->mShapeNodes[0]->mX, y0 = moved[0]->mShapeNodes[0]->mY;
    map.setSelectedShapesDiffStartPosition(fromX, fromY);
    // Several motion events, one step.
    for (int i = 1; i <= 4; ++i)
        map.setSelectedShapesDiffPosition(fromX + (toX - fromX) * i / 4, fromY + (toY - fromY) * i / 4);
    history.recordMove(moved, moved[0]->mShapeNodes[0]->mX - x0, moved[0]->mShapeNodes[0]->mY - y0);
}

void resize(Map& map, UndoHistory& history, Shape* shape, int node, double x, double y)
{
    // The geometry is captured before the change. The node moves first, then the shape's
    // connection nodes are recalculated and then its connections, so the arrow tips are current
    // when the step is recorded.
    const ShapeGeometry before = ShapeGeometry::of(shape);
    shape->moveNode(shape->mShapeNodes[node], x, y);
    shape->recalcConnectionNodes();
    map.recalcConnectionsOfShape(shape);
    history.recordGeometry(shape, before);
}

void reattach(Map& map, UndoHistory& history, Connection* c, int end, ConnectionNode* target)
{
    ConnectionNode* before = c->mConnectionNodes[end];
    const int a1 = c->mArrow1Style, a2 = c->mArrow2Style;
    // The counters are moved by hand because the end is swapped directly in the vector. The arrow
    // styles are taken before recalcPositions, so the step can restore them if the new end changes
    // them.
    before->mParentShape->mConnectionCount--;
    target->mParentShape->mConnectionCount++;
    c->mConnectionNodes[end] = target;
    c->recalcPositions();
    // Editing the fields directly does not mark the map, so it is marked here, as an editor action
    // would.
    map.setModified(true);
    history.recordReattach(c, end, before, a1, a2);
}

void setCaption(UndoHistory& history, Object* object, const std::string& text)
{
    // The old text is read before the change. A shape's caption is set from a std::string, a
    // connection's from a C string. Any other object records an empty old text.
    std::string before;
    if (Shape* s = dynamic_cast<Shape*>(object)) {
        before = s->getCaption();
        s->setCaption(text);
    } else if (Connection* c = dynamic_cast<Connection*>(object)) {
        before = c->getCaption();
        c->setCaption(text.c_str());
    }
    history.recordText(object, UndoHistory::Text::Caption, before);
}

void rename(UndoHistory& history, Object* object, const std::string& name)
{
    const std::string before = object->getName();
    object->setName(name.c_str());
    history.recordText(object, UndoHistory::Text::Name, before);
}

struct Operation {
    const char* name;
    std::function<void(Diagram&, UndoHistory&)> apply;
};

const std::vector<Operation>& operations()
{
    // The table holds one change of each kind and is built once. Each lambda must leave exactly
    // one step and a changed picture, which the test below checks.
    static const std::vector<Operation> table = {
        {"new shape from a factory",
         [](Diagram& d, UndoHistory& h) { h.recordInserted({d.map.addRectangle(600, 0, 640, 40)}, {}); }},
        {"new shape on top",
         [](Diagram& d, UndoHistory& h) {
             Shape* s = new ShapeRectangle(50, 20, 90, 60, 0);
             // A shape made directly with new needs a free id from the map's id manager before it
             // is added.
             s->setId(d.map.mIdMgr->getFreeId());
             d.map.addShapeOnTop(s);
             h.recordInserted({s}, {});
         }},
        {"drag of two connected shapes",
         [](Diagram& d, UndoHistory& h) {
             select(d.map, {d.r2, d.r1});
             dragSelection(d.map, h, 210, 10, 263, 48);
         }},
        {"arrow key",
         [](Diagram& d, UndoHistory& h) {
             select(d.map, {d.link});
             // One grid step up is recorded as 0, -10 in coordinates, which matches only at the
             // default spacing of 10.
             d.map.moveSelectedShapesByStep(0, -1);
             h.recordMove({d.link}, 0, -10);
         }},
        {"resize of a connected rectangle", [](Diagram& d, UndoHistory& h) { resize(d.map, h, d.r2, 2, 360, 120); }},
        {"resize of a circle", [](Diagram& d, UndoHistory& h) { resize(d.map, h, d.circle, 0, 600, 300); }},
        {"new connection",
         [](Diagram& d, UndoHistory& h) { h.recordInserted({}, {d.map.addConnection(d.r1, 2, d.triangle, 0)}); }},
        {"re-attached end onto another shape",
         [](Diagram& d, UndoHistory& h) { reattach(d.map, h, d.r1r2, 1, d.triangle->mConnectionNodes[1]); }},
        {"re-attached end onto a connector (arrow style reset)",
         [](Diagram& d, UndoHistory& h) { reattach(d.map, h, d.r1r2, 0, d.link->mConnectionNodes[0]); }},
        {"caption of a shape", [](Diagram& d, UndoHistory& h) { setCaption(h, d.r1, "<b>zwei</b>\nZeilen"); }},
        {"caption of a connection", [](Diagram& d, UndoHistory& h) { setCaption(h, d.r2link, "weiter"); }},
        {"name of a shape", [](Diagram& d, UndoHistory& h) { rename(h, d.circle, "Kreis eins"); }},
        {"delete of a connected shape", [](Diagram& d, UndoHistory& h) { h.removeObjects({d.r2}, {}); }},
        {"delete of a connection", [](Diagram& d, UndoHistory& h) { h.removeObjects({}, {d.r2link}); }},
        {"delete of shapes and a connection between them",
         [](Diagram& d, UndoHistory& h) { h.removeObjects({d.link, d.r1}, {d.r1r2, d.linkCircle}); }},
        {"paste of two connected shapes",
         [](Diagram& d, UndoHistory& h) {
             select(d.map, {d.r1, d.r2});
             // Inside the lambda, ASSERT returns from the lambda only; the failure is still
             // reported under the trace of the operation's name.
             ASSERT_EQ(PasteDiagramText(d.map, &h, DiagramTextOfSelection(d.map), 10, 10), 2u);
         }},
    };
    return table;
}

TEST(UndoHistory, EveryChangeUndoesAndRedoesExactly)
{
    // Each operation gets a fresh diagram and history, and runs one cycle: apply, undo back to the
    // start, then redo. A second undo or redo must fail, since the history holds one step.
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        Diagram d;
        UndoHistory history(&d.map);
        const std::string before = picture(d.map);
        op.apply(d, history);
        const std::string after = picture(d.map);
        ASSERT_NE(before, after);
        ASSERT_EQ(history.position(), 1u);
        expectInvariants(d.map);
        EXPECT_TRUE(d.map.isModified());

        ASSERT_TRUE(history.undo());
        EXPECT_EQ(picture(d.map), before);
        expectInvariants(d.map);
        EXPECT_FALSE(d.map.isModified());
        EXPECT_FALSE(history.undo());

        ASSERT_TRUE(history.redo());
        EXPECT_EQ(picture(d.map), after);
        expectInvariants(d.map);
        EXPECT_TRUE(d.map.isModified());
        EXPECT_FALSE(history.redo());
    }
}

TEST(UndoHistory, UndoSelectsWhatChanged)
{
    Diagram d;
    UndoHistory history(&d.map);
    // Removal leaves nothing selected. Its undo selects the restored shape, and a caption undo
    // selects the connection even after the selection was cleared.
    history.removeObjects({d.r2}, {});
    EXPECT_TRUE(d.map.mSelectedShapes.empty());
    history.undo();
    ASSERT_EQ(d.map.mSelectedShapes.size(), 1u);
    EXPECT_EQ(d.map.mSelectedShapes[0], d.r2);

    setCaption(history, d.r2link, "x");
    d.map.clearAllSelections();
    history.undo();
    ASSERT_EQ(d.map.mSelectedConnections.size(), 1u);
    EXPECT_EQ(d.map.mSelectedConnections[0], d.r2link);
}

TEST(UndoHistory, DeletedShapeComesBackWithItsConnectionsAndArrowTips)
{
    Diagram d;
    UndoHistory history(&d.map);
    const long id = d.r2->getId();
    const double tipX = d.r1r2->mArrow2X[0], tipY = d.r1r2->mArrow2Y[0];
    // Removing r2 also takes off both of its connections, which leaves r1 with no ends. Undo
    // brings back the same objects, with their old tips, rather than copies.
    history.removeObjects({d.r2}, {});
    EXPECT_EQ(d.map.getObjectById(id), nullptr);
    EXPECT_FALSE(d.map.isAvailable(d.r1r2));
    EXPECT_EQ(d.r1->mConnectionCount, 0);
    history.undo();
    EXPECT_EQ(d.map.getShapeById(id), d.r2);
    EXPECT_TRUE(d.map.isAvailable(d.r1r2));
    EXPECT_EQ(d.r1r2->mArrow2X[0], tipX);
    EXPECT_EQ(d.r1r2->mArrow2Y[0], tipY);
    EXPECT_EQ(d.r2->mConnectionCount, 2);
    // Stacking position: r2 was second from the top.
    EXPECT_EQ(d.map.mMapLayer[0]->mShapes[1], d.r2);
}

TEST(UndoHistory, IdsOfTakenOutObjectsAreNotGivenAgain)
{
    Map map;
    UndoHistory history(&map);
    Shape* first = map.addRectangle(0, 0, 10, 10);
    Shape* last = map.addRectangle(20, 0, 30, 10);
    history.recordInserted({first}, {});
    history.recordInserted({last}, {});
    const long lastId = last->getId();
    // last holds the highest id so far. Because the history still holds last, fresh must get a
    // different id; otherwise the two undos (the insertion of fresh, then the removal) would put
    // two objects under one id.
    history.removeObjects({last}, {});
    Shape* fresh = map.addRectangle(40, 0, 50, 10);
    history.recordInserted({fresh}, {});
    EXPECT_NE(fresh->getId(), lastId);
    history.undo();
    history.undo();
    EXPECT_EQ(map.getShapeById(lastId), last);
    expectInvariants(map);
}

TEST(UndoHistory, ModifiedFollowsTheHistoryToTheSavedState)
{
    Diagram d;
    UndoHistory history(&d.map);
    select(d.map, {d.r1});
    d.map.moveSelectedShapesByStep(1, 0);
    history.recordMove({d.r1}, 10, 0);
    // Saved after the first change.
    d.map.setModified(false);
    // The saved mark sits after the move, at position 1, so only position 1 reads as unmodified,
    // reached from above by undo and from below by redo.
    history.markSaved();
    setCaption(history, d.r1, "neu");
    EXPECT_TRUE(d.map.isModified());
    history.undo();
    EXPECT_FALSE(d.map.isModified());
    history.undo();
    EXPECT_TRUE(d.map.isModified());
    history.redo();
    EXPECT_FALSE(d.map.isModified());

    // A new change after an undo drops the redo branch, and with it a saved
    // state that lay in it: no undo reaches an unmodified diagram then.
    history.undo();
    rename(history, d.r2, "anders");
    EXPECT_FALSE(history.canRedo());
    history.undo();
    EXPECT_TRUE(d.map.isModified());
}

TEST(UndoHistory, OldestStepsGoBeyondTheBound)
{
    Diagram d;
    UndoHistory history(&d.map);
    // With a bound of 3 steps, the five caption changes keep only the last three. Step i turns
    // "Text i-1" into "Text i", so undoing steps 2 to 4 leaves "Text 1".
    history.setLimits(3, UndoHistory::kDefaultMaxBytes);
    for (int i = 0; i < 5; ++i)
        setCaption(history, d.r1, "Text " + std::to_string(i));
    EXPECT_EQ(history.size(), 3u);
    while (history.undo()) {
    }
    EXPECT_STREQ(d.r1->getCaption(), "Text 1");
    // The unmodified start is gone with the dropped steps.
    EXPECT_TRUE(d.map.isModified());

    // A byte budget drops old steps too, but keeps the newest.
    history.setLimits(1000, 1);
    EXPECT_EQ(history.size(), 1u);
}

TEST(UndoHistory, DroppedStepsFreeTheObjectsTheyHold)
{
    // Run under the sanitizer build: a leak or a double delete fails there.
    Diagram d;
    {
        UndoHistory history(&d.map);
        // The history takes ownership of whatever leaves the map: the removed objects, and the
        // undone insertion's shape. The redo branch holding s is dropped when the new caption is
        // recorded, leaving the removal and the caption.
        history.removeObjects({d.r2}, {});         // owns r2 and two connections
        Shape* s = d.map.addRectangle(700, 0, 720, 20);
        history.recordInserted({s}, {});
        history.undo();                            // owns s
        setCaption(history, d.r1, "neu");          // drops the step holding s
        EXPECT_EQ(history.size(), 2u);
    }
    expectInvariants(d.map);
    // Two rectangles, the link, the circle, the triangle and one connection.
    EXPECT_EQ(d.map.mObjectsById.size(), 5u);
}

TEST(UndoHistory, MovingAThousandShapesStoresOnlyWhatMoved)
{
    Map map;
    UndoHistory history(&map);
    // There are 10000 rectangles on a 100 by 100 grid, and the first 1000 in layer order move 100
    // times. The bound of 1200 KiB over 100000 moved shapes allows about 12 bytes per shape per
    // step.
    for (int i = 0; i < 10000; ++i)
        map.addRectangle((i % 100) * 50, (i / 100) * 50, (i % 100) * 50 + 30, (i / 100) * 50 + 30);
    std::vector<Shape*> moved(map.mMapLayer[0]->mShapes.begin(), map.mMapLayer[0]->mShapes.begin() + 1000);
    for (int i = 0; i < 100; ++i) {
        for (Shape* s : moved)
            s->setStepPosition(10, 0);
        history.recordMove(moved, 10, 0);
    }
    // A copy of the diagram per step would be hundreds of megabytes.
    EXPECT_LT(history.bytes(), 1200u * 1024u);
    EXPECT_EQ(history.size(), 100u);
}

TEST(UndoHistory, PasteOfTextThatIsNoDiagramChangesNothing)
{
    const std::vector<std::string> texts = {"", "Hallo Welt", "<Map>", "<?xml version=\"1.0\"?><Map></Map>",
                                            "<html><body>Map</body></html>"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Diagram d;
        UndoHistory history(&d.map);
        const std::string before = picture(d.map);
        // Whatever the paste prints is captured and thrown away. Zero pasted shapes must also mean
        // that no step was recorded.
        testing::internal::CaptureStdout();
        EXPECT_EQ(PasteDiagramText(d.map, &history, text, 10, 10), 0u);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(picture(d.map), before);
        EXPECT_EQ(history.size(), 0u);
    }
}

TEST(UndoHistory, PasteGivesFreshIdsKeepsConnectionsAndOffsets)
{
    Diagram d;
    UndoHistory history(&d.map);
    select(d.map, {d.r1, d.r2, d.triangle});
    const std::string text = DiagramTextOfSelection(d.map);
    // Only the connection between two copied shapes goes along.
    EXPECT_NE(text.find("<Connection "), std::string::npos);
    EXPECT_EQ(text.find("<Connection ", text.find("<Connection ") + 1), std::string::npos);
    // Each paste adds three shapes and one connection, so the three original connections become 5,
    // and each paste is one step.
    ASSERT_EQ(PasteDiagramText(d.map, &history, text, 10, 10), 3u);
    ASSERT_EQ(PasteDiagramText(d.map, &history, text, 20, 20), 3u);
    expectInvariants(d.map);
    // The second paste is on top and selected, one grid step further.
    ASSERT_EQ(d.map.mSelectedShapes.size(), 3u);
    Shape* copy = d.map.mMapLayer[0]->mShapes[0];
    EXPECT_EQ(d.map.mSelectedShapes[0], copy);
    // The top copy is r1's copy from the second paste, offset 20. It has one end, from its copied
    // r1r2.
    EXPECT_EQ(copy->mShapeNodes[0]->mX, d.r1->mShapeNodes[0]->mX + 20);
    EXPECT_EQ(copy->mShapeNodes[0]->mY, d.r1->mShapeNodes[0]->mY + 20);
    EXPECT_STREQ(copy->getCaption(), "eins");
    EXPECT_EQ(d.map.mMapLayer[0]->mConnections.size(), 5u);
    EXPECT_EQ(copy->mConnectionCount, 1);
    EXPECT_EQ(history.size(), 2u);
}

// A seeded random sequence of every kind of change, undone to the start and
// redone to the end.
TEST(UndoHistory, RandomSequenceUndoesToTheStartAndRedoesToTheEnd)
{
    // mt19937 gives the same sequence on every platform, so each seed replays the same 300 steps.
    // pick maps a draw to 0 to n-1 by modulo.
    for (unsigned seed : {1u, 17u, 2026u}) {
        SCOPED_TRACE(seed);
        Diagram d;
        Map& map = d.map;
        UndoHistory history(&map);
        std::mt19937 random(seed);
        auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
        // These lambdas return copies of the layer vectors, so a change made during a step cannot
        // invalidate a vector still in use.
        auto shapes = [&map]() { return map.mMapLayer[0]->mShapes; };
        auto connections = [&map]() { return map.mMapLayer[0]->mConnections; };
        const std::string start = picture(map);

        // Each step draws one of nine kinds. A kind that cannot apply breaks without recording, so
        // the invariants are checked only when the position moved.
        for (int step = 0; step < 300; ++step) {
            const size_t before = history.position();
            std::vector<Shape*> all = shapes();
            switch (pick(9)) {
            case 0: {
                // New shapes land on multiples of 10, from 0 to 590.
                const double x = pick(60) * 10.0, y = pick(60) * 10.0;
                Shape* s = pick(2) ? static_cast<Shape*>(map.addRectangle(x, y, x + 40, y + 30))
                                   : static_cast<Shape*>(map.addConnectorLink(x, y));
                history.recordInserted({s}, {});
                break;
            }
            case 1:
                if (all.empty())
                    break;
                {
                    Shape* a = all[pick(all.size())];
                    Shape* b = all[pick(all.size())];
                    // When both draws hit one shape, it is selected once.
                    select(map, a == b ? std::vector<Shape*>{a} : std::vector<Shape*>{a, b});
                }
                dragSelection(map, history, map.mSelectedShapes[0]->mShapeNodes[0]->mX + 5,
                              map.mSelectedShapes[0]->mShapeNodes[0]->mY + 5, pick(600) * 1.0, pick(600) * 1.0);
                break;
            case 2:
                if (all.empty())
                    break;
                select(map, {all[pick(all.size())]});
                map.moveSelectedShapesByStep(1, 1);
                history.recordMove(map.mSelectedShapes, 10, 10);
                break;
            case 3: {
                if (all.empty())
                    break;
                Shape* s = all[pick(all.size())];
                // Only rectangles are resized. The far corner moves 20 to 110 past node 0, so the
                // rectangle keeps a positive size.
                if (dynamic_cast<ShapeRectangle*>(s))
                    resize(map, history, s, 2, s->mShapeNodes[0]->mX + 10 * (2 + pick(10)),
                           s->mShapeNodes[0]->mY + 10 * (2 + pick(10)));
                break;
            }
            case 4: {
                if (all.size() < 2)
                    break;
                Shape* a = all[pick(all.size())];
                Shape* b = all[pick(all.size())];
                // Connections from a shape to itself are skipped.
                if (a == b)
                    break;
                history.recordInserted({}, {map.addConnection(a, static_cast<int>(pick(a->mConnectionNodes.size())), b,
                                                              static_cast<int>(pick(b->mConnectionNodes.size())))});
                break;
            }
            case 5: {
                std::vector<Connection*> cs = connections();
                if (cs.empty() || all.empty())
                    break;
                Connection* c = cs[pick(cs.size())];
                Shape* target = all[pick(all.size())];
                const int end = static_cast<int>(pick(2));
                ConnectionNode* node = target->mConnectionNodes[pick(target->mConnectionNodes.size())];
                // The step is skipped when the target node is already an end of this connection.
                if (node != c->mConnectionNodes[0] && node != c->mConnectionNodes[1])
                    reattach(map, history, c, end, node);
                break;
            }
            case 6: {
                if (all.empty())
                    break;
                Shape* s = all[pick(all.size())];
                if (pick(2))
                    setCaption(history, s, "Text " + std::to_string(step));
                else
                    rename(history, s, "Name " + std::to_string(step));
                break;
            }
            case 7: {
                std::vector<Connection*> cs = connections();
                // About half the time a shape is removed with its connections; otherwise a single
                // connection is removed, when one exists.
                if (pick(2) && !all.empty())
                    history.removeObjects({all[pick(all.size())]}, {});
                else if (!cs.empty())
                    history.removeObjects({}, {cs[pick(cs.size())]});
                break;
            }
            case 8:
                if (all.empty())
                    break;
                // Both draws may hit the same shape.
                select(map, {all[pick(all.size())], all[pick(all.size())]});
                PasteDiagramText(map, &history, DiagramTextOfSelection(map), 10, 10);
                break;
            }
            if (history.position() != before) {
                ASSERT_NO_FATAL_FAILURE(expectInvariants(map)) << "after step " << step;
            }
        }
        // This requires more than half of the 300 draws to record a step, so the sequence is not
        // mostly no-ops, and the default limits must keep them all.
        ASSERT_GT(history.size(), 150u);
        const std::string end = picture(map);

        // Undoing every step must give back the starting picture, unmodified, because the history
        // began at the diagram's unmodified state.
        while (history.undo())
            ASSERT_NO_FATAL_FAILURE(expectInvariants(map));
        EXPECT_EQ(picture(map), start);
        EXPECT_FALSE(map.isModified());
        while (history.redo())
            ASSERT_NO_FATAL_FAILURE(expectInvariants(map));
        EXPECT_EQ(picture(map), end);
    }
}

} // namespace
