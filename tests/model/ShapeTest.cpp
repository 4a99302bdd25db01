// The shape base: border outline, snapped dragging, hit tests, near-position
// searches, style setters, and the geometry helpers of the shape module.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <utility>
#include <vector>

#include "Connection.h"
#include "Map.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

// Same helper as in the kinds test, but typed for a list of shape nodes.
Points positions(const NodeList<ShapeNode>& nodes)
{
    Points out;
    for (const Node* node : nodes)
        out.emplace_back(node->mX, node->mY);
    return out;
}

}  // namespace

// The border of a 100 x 50 rectangle is each corner pushed 10 outwards, and border nodes keep id
// -1.
TEST(ShapeBorder, RectangleIsGrownByTenOnEverySide)
{
    ShapeRectangle rect(0, 0, 100, 50, 0);
    EXPECT_EQ(positions(rect.mBorderNodes), (Points{{-10, -10}, {110, -10}, {110, 60}, {-10, 60}}));
    for (const ShapeNode* node : rect.mBorderNodes)
        EXPECT_EQ(node->getId(), -1);
}

TEST(ShapeBorder, EachVertexIsPushedAwayFromNodeZeroPerAxis)
{
    // Offsets from node 0 grow by 20 away from zero; a zero offset stays.
    ShapeTriangle triangle(0, 0, 100, 0, 50, -80);
    EXPECT_EQ(positions(triangle.mBorderNodes), (Points{{-10, -10}, {110, -10}, {60, -110}}));
}

// With no settings the grid is 10, so move(1, 2) shifts by (10, 20); the border and the connection
// nodes move too (connection node 0 goes from (50, 1) to (60, 21)).
TEST(ShapeBorder, MoveCarriesBorderAlongButStepPositionDoesNot)
{
    ShapeRectangle rect(0, 0, 100, 50, 0);
    rect.move(1, 2);  // grid 10 without settings
    EXPECT_EQ(rect.mShapeNodes[0]->mX, 10);
    EXPECT_EQ(rect.mShapeNodes[0]->mY, 20);
    EXPECT_EQ(rect.mBorderNodes[0]->mX, 0);
    EXPECT_EQ(rect.mBorderNodes[0]->mY, 10);
    EXPECT_EQ(rect.mConnectionNodes[0]->mX, 60);

    // setStepPosition shifts by raw units without the grid factor (x 10 -> 15), and it leaves the
    // border where it was.
    rect.setStepPosition(5, 0);
    EXPECT_EQ(rect.mShapeNodes[0]->mX, 15);
    EXPECT_EQ(rect.mBorderNodes[0]->mX, 0);  // until recalculated
    // The text position follows node 0, now at (15, 20), to (15, 30).
    EXPECT_EQ(rect.mTextPositionX, 15);
    EXPECT_EQ(rect.mTextPositionY, 30);
}

// mTmpXDiff is the grab offset plus 10 minus the integer remainder of the truncated offset by 10:
// 13.5 + 10 - 3 = 20.5, and -13 + 10 - (-3) = 0.
TEST(ShapeDrag, GrabOffsetIsPushedToNextGridLine)
{
    struct Case {
        double grabX, grabY;      // offset of the grab point from node 0
        double diffX, diffY;      // resulting mTmpXDiff, mTmpYDiff
    } cases[] = {
        {13.5, 4, 20.5, 10},
        {10, 10, 20, 20},
        {0, 0, 10, 10},
        {-3, -13, 10, 0},  // negative offsets: remainder with the dividend's sign
    };
    for (const Case& c : cases) {
        ShapeRectangle rect(100, 100, 150, 150, 0);
        rect.setDiffStartPosition(100 + c.grabX, 100 + c.grabY);
        EXPECT_DOUBLE_EQ(rect.mTmpXDiff, c.diffX) << c.grabX;
        EXPECT_DOUBLE_EQ(rect.mTmpYDiff, c.diffY) << c.grabY;
    }
}

TEST(ShapeDrag, StepsSnapToTheGrid)
{
    struct Case {
        double nodeX, nodeY, startX, startY, x, y;
        double stepX, stepY;
        bool moves;
    } cases[] = {
        {100, 100, 113, 104, 113, 104, 0, 0, false},
        {100, 100, 113, 104, 119, 104, 0, 0, false},
        {100, 100, 113, 104, 120, 104, 10, 0, true},
        {100, 100, 113, 104, 120, 115, 10, 10, true},
        {100, 100, 113, 104, 109, 104, -10, 0, true},
        {100, 100, 113, 104, 99, 104, -20, 0, true},  // snapping rounds up
        // Negative intermediate: grab offset 20, cursor 13: nx = -7 + 10 + 7.
        {0, 0, 10, 10, 13, 10, 10, 0, true},
    };
    for (const Case& c : cases) {
        ShapeRectangle rect(c.nodeX, c.nodeY, c.nodeX + 50, c.nodeY + 50, 0);
        rect.setDiffStartPosition(c.startX, c.startY);
        // The steps start at 99 so the cases that expect 0 show that the steps are written even
        // when nothing moves.
        double stepX = 99, stepY = 99;
        // Cursor 99: 79 is pushed to 80, a step of -20; cursor 119: 99 is pushed to 100, no step.
        EXPECT_EQ(rect.testDiffPosition(c.x, c.y, stepX, stepY), c.moves) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(stepX, c.stepX) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(stepY, c.stepY) << c.x << "," << c.y;
    }
}

// Under the crossing rule the left and top edges count as inside and the right and bottom edges as
// outside, so (0, 25) hits and (100, 25) does not.
TEST(ShapeHitTest, CrossingRuleCountsLeftAndTopEdgesInside)
{
    ShapeRectangle rect(0, 0, 100, 50, 0);
    struct Case {
        double x, y;
        int hit;
    } cases[] = {
        {50, 25, 1}, {0, 25, 1}, {100, 25, 0}, {50, 0, 1}, {50, 50, 0},
        {-0.5, 25, 0}, {99.5, 49.5, 1}, {150, 25, 0}, {50, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rect.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// hitBorderTest uses the outline grown by 10, x -10..110 and y -10..60; with the same rule, (109,
// 59) is inside it and -11 is outside.
TEST(ShapeHitTest, BorderTestUsesTheEnlargedOutline)
{
    ShapeRectangle rect(0, 0, 100, 50, 0);
    EXPECT_EQ(rect.hitTest(-5, 25), 0);
    EXPECT_EQ(rect.hitBorderTest(-5, 25), 1);
    EXPECT_EQ(rect.hitBorderTest(-11, 25), 0);
    EXPECT_EQ(rect.hitBorderTest(109, 59), 1);
}

TEST(ShapeHitTest, ConcaveOutlineFollowsEvenOddRule)
{
    ShapePolygon poly(0, 0, 100, 100);
    // Pull the bottom-right corner deep inside: a notch opens on the right.
    poly.moveNode(poly.mShapeNodes[2], 20, 20);
    EXPECT_EQ(poly.hitTest(10, 50), 1);
    EXPECT_EQ(poly.hitTest(80, 60), 0);
}

// isInside requires every vertex to lie in the closed rectangle, edges included; a box starting at
// 11 leaves vertex 0 at x 10 outside.
TEST(ShapeInside, AllVerticesInClosedRectangle)
{
    ShapeRectangle rect(10, 10, 50, 30, 0);
    EXPECT_TRUE(rect.isInside(10, 10, 50, 30));
    EXPECT_TRUE(rect.isInside(0, 0, 100, 100));
    EXPECT_FALSE(rect.isInside(11, 10, 50, 30));
    EXPECT_FALSE(rect.isInside(10, 10, 49.9, 30));
}

TEST(ShapeInside, CircleOnlyWithItsWholeBoundingSquare)
{
    ShapeCircle circle(100, 100, 20);  // bounding square 100..140 on both axes
    struct Band {
        double x1, y1, x2, y2;
        bool inside;
    };
    const Band bands[] = {
        {90, 90, 110, 110, false},    // only the top-left corner (the vertex node)
        {90, 90, 139, 150, false},    // right edge outside
        {90, 90, 150, 139.9, false},  // bottom edge outside
        {101, 90, 150, 150, false},   // left edge outside
        {100, 100, 140, 140, true},   // exactly the square
        {0, 0, 500, 500, true},
    };
    for (const Band& b : bands)
        EXPECT_EQ(circle.isInside(b.x1, b.y1, b.x2, b.y2), b.inside) << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2;
}

// Each search returns the first node in list order whose offset is below the tolerance on both
// axes, a square zone rather than a circle.
TEST(ShapeNear, SquareTolerancesFirstMatchWins)
{
    ShapePolygon poly(0, 0, 100, 50);
    // Resize handles: within 7 on both axes (a square, not a circle).
    EXPECT_EQ(poly.getShapeNodeNearPosition(106.9, 56.9), poly.mShapeNodes[2]);
    EXPECT_EQ(poly.getShapeNodeNearPosition(107, 50), nullptr);
    EXPECT_EQ(poly.getShapeNodeNearPosition(3, 3), poly.mShapeNodes[0]);
    // Border nodes within 7.
    EXPECT_EQ(poly.getBorderNodeNearPosition(-4, -4), poly.mBorderNodes[0]);
    EXPECT_EQ(poly.getBorderNodeNearPosition(-3, -3), nullptr);
    // Connection nodes within 6: node 1 sits at (100, 25).
    EXPECT_EQ(poly.getConnectionNodeNearPosition(105.9, 30.9), poly.mConnectionNodes[1]);
    EXPECT_EQ(poly.getConnectionNodeNearPosition(106, 25), nullptr);

    // Two nodes in reach: the first in list order.
    ShapePolygon tiny(0, 0, 4, 4);
    // At (2, 2) all four corners of the 4 x 4 polygon are within reach, and node 0 comes first.
    EXPECT_EQ(tiny.getShapeNodeNearPosition(2, 2), tiny.mShapeNodes[0]);
}

TEST(ShapeStyle, FillColorDarkensOutlineUnclamped)
{
    ShapeRectangle rect(0, 0, 40, 40, 0);
    // With the flag set, the outline is the fill minus 0.3 per channel without clamping, so 0.2
    // gives -0.1.
    rect.setFillColor(0.2, 0.5, 1.0, true);
    EXPECT_DOUBLE_EQ(rect.mBorderRed, -0.1);
    EXPECT_DOUBLE_EQ(rect.mBorderGreen, 0.2);
    EXPECT_DOUBLE_EQ(rect.mBorderBlue, 0.7);

    // With the flag clear, only the fill changes and the outline keeps its earlier values.
    rect.setFillColor(0.9, 0.9, 0.9, false);
    EXPECT_DOUBLE_EQ(rect.mFillRed, 0.9);
    EXPECT_DOUBLE_EQ(rect.mBorderRed, -0.1);
}

TEST(ShapeStyle, TextsAreCopiedAndTrimmed)
{
    ShapeRectangle rect(0, 0, 40, 40, 0);
    EXPECT_STREQ(rect.getCaption(), "");
    EXPECT_FALSE(rect.mEnabledValidationScript);

    std::string caption = "<b>Lager</b>";
    rect.setCaption(caption);
    // Changing the source string afterwards does not affect the stored caption, which shows the
    // caption holds its own copy.
    caption[1] = 'i';
    EXPECT_STREQ(rect.getCaption(), "<b>Lager</b>");
    // A null caption is stored as the empty string.
    rect.setCaption(static_cast<const char*>(nullptr));
    EXPECT_STREQ(rect.getCaption(), "");

    // Leading and trailing spaces, tabs, CR and LF are trimmed, and mEnabledValidationScript is
    // set only when something remains.
    rect.setValidationScript(" \t\r\nprüfe x\n ");
    EXPECT_EQ(rect.getValidationScript(), "prüfe x");
    EXPECT_TRUE(rect.mEnabledValidationScript);
    rect.setValidationScript(" \r\n\t ");
    EXPECT_EQ(rect.getValidationScript(), "");
    EXPECT_FALSE(rect.mEnabledValidationScript);

    rect.setShowPosition(true);
    EXPECT_EQ(rect.mShowPosition, 1);
    rect.setBorderLineWidth(3);
    EXPECT_EQ(rect.mBorderWidth, 3);
    EXPECT_EQ(rect.mHalfBorderWidth, 0.5);
}

TEST(ShapeGeometry, WidthAndHeightOfFourCornerShapes)
{
    ShapeRectangle rect(10, 20, 110, 70, 0);
    EXPECT_EQ(rect.getWidth(), 100);
    EXPECT_EQ(rect.getHeight(), 50);
    // setWidth moves vertices 1 and 2 to x 10 + 30; setHeight moves vertices 2 and 3 to y 20 + 40;
    // vertex 0 stays.
    rect.setWidth(30);
    rect.setHeight(40);
    EXPECT_EQ(positions(rect.mShapeNodes), (Points{{10, 20}, {40, 20}, {40, 60}, {10, 60}}));

    // A triangle has no fourth corner: the height setter must not write past
    // its three vertices.
    ShapeTriangle triangle(0, 0, 10, 0, 0, 10);
    triangle.setHeight(50);
    EXPECT_EQ(positions(triangle.mShapeNodes), (Points{{0, 0}, {10, 0}, {0, 50}}));
}

TEST(ShapeGeometry, ConnectionNodeIndexOutsideListThrows)
{
    ShapeRectangle rect(0, 0, 40, 40, 0);
    // A rectangle has four connection nodes, so 3 is the last valid index.
    EXPECT_EQ(rect.getConnectionNode(3), rect.mConnectionNodes[3]);
    // getConnectionNode checks bounds and throws std::out_of_range on both sides.
    EXPECT_THROW(rect.getConnectionNode(4), std::out_of_range);
    EXPECT_THROW(rect.getConnectionNode(-1), std::out_of_range);
}

TEST(ShapeDump, SerializeListsFactsAndNodes)
{
    ShapeRectangle rect(0, 0, 100, 50, 0);
    rect.setId(7);
    rect.setCaption("Kiste");
    const std::string text = rect.serialize();
    // rfind(..., 0) == 0 checks that the text starts with these lines: id, type name, border width
    // and the default white fill.
    EXPECT_EQ(text.rfind("Id: 7\nType: Rectangle\nBorderWidth: 1\nFillColor: 1 1 1\n", 0), 0u) << text;
    // The caption text follows its own "Caption:" line and ends with a "- -- " line.
    EXPECT_NE(text.find("Caption:\nKiste\n- -- \n"), std::string::npos);
    // A connection node line carries -1, the node's id 1 and its position (99, 25); a border node
    // line has -1 in both id fields.
    EXPECT_NE(text.find("Node: -1 1 99 25\n"), std::string::npos);    // connection node 1
    EXPECT_NE(text.find("Node: -1 -1 110 60\n"), std::string::npos);  // a border node

    ShapeCircle circle(0, 0, 12.5);
    const std::string circleText = circle.serialize();
    // The circle's text ends with its radius line; 13 is the length of "Radius: 12.5\n".
    EXPECT_EQ(circleText.substr(circleText.size() - 13), "Radius: 12.5\n");
}

// --- geometry helpers ---

TEST(GeometryHelpers, IntegerDistanceIsTruncated)
{
    // myDistance truncates the Euclidean distance: sqrt 2 gives 1, and 10 * sqrt 2 (about 14.14)
    // gives 14.
    EXPECT_EQ(myDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(myDistance(0, 0, 1, 1), 1);
    EXPECT_EQ(myDistance(10, 10, 0, 0), 14);
    EXPECT_DOUBLE_EQ(myDoubleDistance(0, 0, 1, 1), std::sqrt(2.0));
    EXPECT_TRUE(double_equals(1.0, 1.0004, 0.001));
    EXPECT_FALSE(double_equals(1.0, 1.002, 0.001));
    double a = 1, b = 2;
    MYXCHG(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(GeometryHelpers, PointAtLength)
{
    double hx = -1, hy = -1;
    // A length of 0 returns false but still writes the start point.
    EXPECT_FALSE(myDoublePointAtLength(5, 5, 50, 5, 0, hx, hy));
    EXPECT_EQ(hx, 5);
    EXPECT_EQ(hy, 5);

    hx = hy = -1;
    // This segment is only about 1.03 long, shorter than the length of 3, so the call returns
    // false and leaves the outputs as they were.
    EXPECT_FALSE(myDoublePointAtLength(5, 5, 5.5, 5.9, 3, hx, hy));
    EXPECT_EQ(hx, -1);  // untouched
    EXPECT_EQ(hy, -1);

    EXPECT_TRUE(myDoublePointAtLength(0, 0, 100, 0, 25, hx, hy));
    EXPECT_NEAR(hx, 25.0005, 1e-9);
    EXPECT_EQ(hy, 0);

    EXPECT_TRUE(myDoublePointAtLength(0, 0, 100, 0, 100, hx, hy));
    // Once the fraction reaches 1, the end point is returned exactly.
    EXPECT_EQ(hx, 100);  // t >= 1 gives the end point exactly
}

// The walk returns the first point whose truncated distance from the start exceeds len: for (200,
// 100) leftwards, x 187 lies 13 away.
TEST(GeometryHelpers, LineLengthWalkStopsPastTheLength)
{
    struct Case {
        double x1, y1, x2, y2;
        int len;
        bool result;
        double hx, hy;
    } cases[] = {
        {200, 100, 100, 100, 12, true, 187, 100},  // the arrow-head case
        {0, 0, 100, 100, 12, true, 10, 10},        // diagonal: trunc(10 * sqrt 2) = 14 > 12
        {0, 0, 5, 0, 12, true, 5, 0},              // shorter than len: the end point
        {3, 4, 50, 60, 0, false, 3, 4},            // len 0: the start
        {0, 0, 100, 30, 12, true, 13, 4},          // shallow line: minor steps
    };
    // On the diagonal, (9, 9) is about 12.7 away, which truncates to 12, so (10, 10) at 14 is the
    // first point past 12; on the shallow line, (12, 4) truncates to 12 and (13, 4) to 13.
    for (const Case& c : cases) {
        double hx = -1, hy = -1;
        EXPECT_EQ(myBresenhamLineLength(c.x1, c.y1, c.x2, c.y2, c.len, hx, hy), c.result);
        EXPECT_EQ(hx, c.hx) << c.x2 << "," << c.y2;
        EXPECT_EQ(hy, c.hy) << c.x2 << "," << c.y2;
    }
    double hx = -1, hy = -1;
    // A line shorter than half a unit returns false and leaves the outputs untouched.
    EXPECT_FALSE(myBresenhamLineLength(0, 0, 0.5, 0.5, 12, hx, hy));
    EXPECT_EQ(hx, -1);
}

TEST(GeometryHelpers, LineWalkFindsWhereTheLineLeavesTheShape)
{
    ShapeRectangle left(0, 0, 100, 50, 0);
    ShapeRectangle right(200, 0, 300, 50, 0);
    double hx = 0, hy = 0;
    // The right side counts as outside, the left side as inside.
    EXPECT_TRUE(myBresenhamLine(99, 25, 201, 25, &left, hx, hy));
    EXPECT_EQ(hx, 100);
    EXPECT_EQ(hy, 25);
    // Walking left out of the right rectangle, x 200 (its left edge) still counts as inside, so
    // the first outside point is 199.
    EXPECT_TRUE(myBresenhamLine(201, 25, 99, 25, &right, hx, hy));
    EXPECT_EQ(hx, 199);
    EXPECT_EQ(hy, 25);

    // Pointer form, steep line.
    double px = 0, py = 0;
    // Walking down from inside, the bottom edge at y 50 is the first point outside.
    EXPECT_TRUE(myBresenhamLine(50, 25, 60, 125, &left, &px, &py));
    EXPECT_EQ(py, 50);

    // Both ends inside: the walk never leaves.
    hx = hy = -7;
    EXPECT_FALSE(myBresenhamLine(10, 10, 90, 40, &left, hx, hy));
    EXPECT_EQ(hx, -7);

    // Walk ends inside but the end point is outside: the end point.
    EXPECT_TRUE(myBresenhamLine(50, 25, 100, 25, &left, hx, hy));
    EXPECT_EQ(hx, 100);
}

TEST(GeometryHelpers, VeryShortLineWalkTerminates)
{
    // A line shorter than half a unit once made the error term stand still.
    ShapeRectangle rect(0, 0, 100, 50, 0);
    // The walk runs on its own thread so that wait_for can report a walk that does not finish
    // within 5 seconds.
    auto walk = std::async(std::launch::async, [&rect] {
        double hx = 0, hy = 0;
        return myBresenhamLine(10, 10, 10.3, 10.2, &rect, hx, hy);
    });
    ASSERT_EQ(walk.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Both ends lie inside the rectangle, so the walk never leaves it and returns false.
    EXPECT_FALSE(walk.get());
}

TEST(GeometryHelpers, PerpendicularFoot)
{
    // The foot of the perpendicular from (5, 7) onto the x-axis is (5, 0); from (10, 0) onto the
    // diagonal it is (5, 5).
    auto foot = perpendicularPoint(0, 0, 10, 0, 5, 7);
    EXPECT_DOUBLE_EQ(foot.first, 5);
    EXPECT_DOUBLE_EQ(foot.second, 0);
    foot = perpendicularPoint(0, 0, 10, 10, 10, 0);
    EXPECT_DOUBLE_EQ(foot.first, 5);
    EXPECT_DOUBLE_EQ(foot.second, 5);
    // Two equal points: the foot is that point, not NaN.
    foot = perpendicularPoint(3, 4, 3, 4, 10, 10);
    EXPECT_EQ(foot, std::make_pair(3.0, 4.0));
}

// GetObjectTypeName maps the exact class to a name: a connector reports "Link", a triangle falls
// through to "Unknown", and a null pointer gives "NULL".
TEST(GeometryHelpers, TypeNameByExactClass)
{
    ShapeRectangle rect(0, 0, 40, 40, 0);
    ShapePolygon poly(0, 0, 40, 40);
    ShapeCircle circle(0, 0, 10);
    ShapeDiamond diamond(20, 0, 40, 20);
    ShapeConnector link(20, 20);
    ShapeImage image(0, 0, 0, 0);
    ShapeTriangle triangle(0, 0, 40, 0, 20, 30);
    // The connection joins rectangle connection node 1 to polygon connection node 3.
    Connection connection(&rect, 1, &poly, 3);
    EXPECT_EQ(GetObjectTypeName(&rect), "Rectangle");
    EXPECT_EQ(GetObjectTypeName(&poly), "Polygon");
    EXPECT_EQ(GetObjectTypeName(&circle), "Circle");
    EXPECT_EQ(GetObjectTypeName(&diamond), "Diamond");
    EXPECT_EQ(GetObjectTypeName(&link), "Link");
    EXPECT_EQ(GetObjectTypeName(&image), "Image");
    EXPECT_EQ(GetObjectTypeName(&connection), "Connection");
    EXPECT_EQ(GetObjectTypeName(&triangle), "Unknown");
    EXPECT_EQ(GetObjectTypeName(nullptr), "NULL");
}
