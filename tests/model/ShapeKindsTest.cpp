// The seven shape kinds: default geometry, connection node placement, resize
// handles and their limits, and the kind-specific overrides.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "res.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

// Collects each node's (mX, mY) in list order, so one comparison checks both the coordinates and
// the order of the nodes; any list that can be iterated as Node pointers works.
template <class List> Points positions(const List& nodes)
{
    Points out;
    for (const Node* node : nodes)
        out.emplace_back(node->mX, node->mY);
    return out;
}

}  // namespace

// One table row per shape kind; each row builds a fresh shape and checks its vertex list, its
// connection node list, the per-list node ids and the unassigned shape id.
TEST(ShapeKinds, VerticesAndConnectionNodesOfEveryKind)
{
    struct Case {
        const char* kind;
        // Returns a raw pointer; the loop hands it straight to a unique_ptr, which deletes it at
        // the end of each pass.
        std::function<Shape*()> make;
        // Expected mShapeNodes positions in list order; for the diamond built from (100, 0, 150,
        // 40) the left vertex mirrors the right one about x 100 (giving 50) and the bottom mirrors
        // the top about y 40 (giving 80).
        Points vertices;
        // Expected mConnectionNodes positions: triangle and polygon use exact edge midpoints,
        // rectangle and diamond move them one unit towards the middle, and circle and connector
        // have a single node at the centre (radius 30 gives (30, 30)).
        Points connectionNodes;
    } cases[] = {
        {"rectangle", [] { return new ShapeRectangle(0, 0, 100, 50, 0); },
         {{0, 0}, {100, 0}, {100, 50}, {0, 50}},
         {{50, 1}, {99, 25}, {50, 49}, {1, 25}}},  // one unit inside
        {"triangle", [] { return new ShapeTriangle(0, 0, 100, 0, 50, 80); },
         {{0, 0}, {100, 0}, {50, 80}},
         {{50, 0}, {75, 40}, {25, 40}}},
        {"polygon", [] { return new ShapePolygon(0, 0, 100, 50); },
         {{0, 0}, {100, 0}, {100, 50}, {0, 50}},
         {{50, 0}, {100, 25}, {50, 50}, {0, 25}}},
        {"diamond", [] { return new ShapeDiamond(100, 0, 150, 40); },
         {{100, 0}, {150, 40}, {100, 80}, {50, 40}},
         {{100, 1}, {149, 40}, {100, 79}, {51, 40}}},
        {"circle", [] { return new ShapeCircle(0, 0, 30); }, {{0, 0}}, {{30, 30}}},
        {"connector", [] { return new ShapeConnector(50, 50); },
         {{30, 30}, {70, 30}, {70, 70}, {30, 70}},
         {{50, 50}}},
        // The picture is 150 x 145; the middle of the left edge is rounded
        // from 92.4995 (the point search overshoots by half a thousandth).
        {"image", [] { return new ShapeImage(10, 20, 0, 0); },
         {{10, 20}, {160, 20}, {160, 165}, {10, 165}},
         {{85, 20}, {160, 93}, {85, 165}, {10, 92}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Shape> shape(c.make());
        EXPECT_EQ(positions(shape->mShapeNodes), c.vertices) << c.kind;
        EXPECT_EQ(positions(shape->mConnectionNodes), c.connectionNodes) << c.kind;
        // Vertex ids run 0, 1, 2… in list order, and connection node ids are numbered again from 0
        // in their own list.
        for (size_t i = 0; i < shape->mShapeNodes.size(); ++i)
            EXPECT_EQ(shape->mShapeNodes[i]->getId(), static_cast<long>(i)) << c.kind;
        for (size_t i = 0; i < shape->mConnectionNodes.size(); ++i)
            EXPECT_EQ(shape->mConnectionNodes[i]->getId(), static_cast<long>(i)) << c.kind;
        // A freshly built shape has id -1 until setId is called.
        EXPECT_EQ(shape->getId(), -1) << c.kind;
    }
}

// Compares each kind's resize handle list with its vertex list to show which vertices can be
// dragged.
TEST(ShapeKinds, ResizeHandlesPerKind)
{
    ShapeRectangle rect(0, 0, 100, 50, 0);
    ShapeDiamond diamond(100, 0, 150, 40);
    ShapeImage image(0, 0, 0, 0);
    ShapeTriangle triangle(0, 0, 10, 0, 0, 10);
    ShapeConnector link(0, 0);
    // A rectangle offers only its bottom-right corner, vertex 2.
    EXPECT_EQ(rect.getResizeNodes(), std::vector<ShapeNode*>{rect.mShapeNodes[2]});
    // A diamond offers its right and bottom vertices (1 and 2); the other two follow by mirroring.
    EXPECT_EQ(diamond.getResizeNodes(), (std::vector<ShapeNode*>{diamond.mShapeNodes[1], diamond.mShapeNodes[2]}));
    EXPECT_TRUE(image.getResizeNodes().empty());
    // toVector turns the node list into a std::vector so it can be compared with the handle list;
    // triangles and connectors offer every vertex.
    EXPECT_EQ(triangle.getResizeNodes(), triangle.mShapeNodes.toVector());
    EXPECT_EQ(link.getResizeNodes(), link.mShapeNodes.toVector());
}

// Drags the bottom-right handle of a 100 x 50 rectangle; a move is refused if either side would
// become narrower than 20 units.
TEST(ShapeRectangle, HandleRefusesBelowTwentyUnits)
{
    struct Case {
        double x, y;
        bool accepted;
    } cases[] = {
        {15, 40, false}, {40, 19.9, false}, {20, 20, true}, {150, 90, true},
    };
    // 15 wide and 19.9 high are each refused, 20 x 20 is accepted exactly at the limit, and 150 x
    // 90 shows that growing is allowed.
    for (const Case& c : cases) {
        ShapeRectangle rect(0, 0, 100, 50, 0);
        rect.moveNode(rect.mShapeNodes[2], c.x, c.y);
        // When accepted, vertices 1 and 3 follow the handle on one axis each while vertex 0 stays
        // at (0, 0); when refused, all four corners keep their starting positions.
        const Points expected = c.accepted ? Points{{0, 0}, {c.x, 0}, {c.x, c.y}, {0, c.y}}
                                           : Points{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
        EXPECT_EQ(positions(rect.mShapeNodes), expected) << c.x << "," << c.y;
    }

    // Only the bottom-right corner is a handle.
    ShapeRectangle rect(0, 0, 100, 50, 0);
    // Vertex 1 is not a handle, so a move aimed at it does nothing.
    rect.moveNode(rect.mShapeNodes[1], 200, 200);
    EXPECT_EQ(rect.mShapeNodes[1]->mX, 100);
    // The cursor is 4 off the handle at (100, 50) on both axes and finds it.
    EXPECT_EQ(rect.getShapeNodeNearPosition(104, 54), rect.mShapeNodes[2]);
    // An x offset of 5 already misses the rectangle's handle, and vertex 0 is never returned
    // because it is not a handle.
    EXPECT_EQ(rect.getShapeNodeNearPosition(105, 50), nullptr);
    EXPECT_EQ(rect.getShapeNodeNearPosition(0, 0), nullptr);
}

// The curve passed to the constructor picks the member-function pointer realDraw.
TEST(ShapeRectangle, CurveSelectsDrawingRoutine)
{
    struct Case {
        double curve;
        double stored;
        bool rounded;
    } cases[] = {
        {1, 2, true}, {0.5, 2, true}, {5, 5, true}, {0, 0, false}, {-3, -3, false},
    };
    // A positive curve below 2 is stored as 2 (1 and 0.5 both become 2), while 5 is kept as it is;
    // zero and negative values are stored unchanged and select the plain rectangle routine.
    for (const Case& c : cases) {
        ShapeRectangle rect(0, 0, 100, 50, c.curve);
        EXPECT_EQ(rect.mCurve, c.stored) << c.curve;
        EXPECT_EQ(rect.realDraw == &ShapeRectangle::drawRounded, c.rounded) << c.curve;
        // setCurve(0) switches realDraw back to drawRectangle, whatever the curve was at
        // construction.
        rect.setCurve(0);
        EXPECT_TRUE(rect.realDraw == &ShapeRectangle::drawRectangle);
    }
}

TEST(ShapeDiamond, SizeAndSymmetricHandles)
{
    ShapeDiamond diamond(100, 0, 150, 40);
    // Width is right minus left vertex (150 - 50 = 100); height is bottom minus top (80 - 0).
    EXPECT_EQ(diamond.getWidth(), 100);
    EXPECT_EQ(diamond.getHeight(), 80);
    // Border nodes are the bounding box (50, 0)-(150, 80) grown by 10 on every side.
    EXPECT_EQ(positions(diamond.mBorderNodes), (Points{{40, -10}, {160, -10}, {160, 90}, {40, 90}}));

    // Bottom handle 10 down: the top vertex goes 10 up.
    diamond.moveNode(diamond.mShapeNodes[2], 100, 90);
    EXPECT_EQ(diamond.mShapeNodes[0]->mY, -10);
    EXPECT_EQ(diamond.mShapeNodes[2]->mY, 90);
    // 90 - (-10) = 100: the diamond grows by twice the handle's drag.
    EXPECT_EQ(diamond.getHeight(), 100);

    // Right handle 10 right: the left vertex goes 10 left.
    diamond.moveNode(diamond.mShapeNodes[1], 160, 40);
    // Right vertex 150 -> 160 mirrors the left vertex 50 -> 40, so the width becomes 160 - 40 =
    // 120.
    EXPECT_EQ(diamond.mShapeNodes[3]->mX, 40);
    EXPECT_EQ(diamond.getWidth(), 120);

    // The top and left vertices are no handles.
    diamond.moveNode(diamond.mShapeNodes[0], 0, 0);
    EXPECT_EQ(positions(diamond.mShapeNodes), (Points{{100, -10}, {160, 40}, {100, 90}, {40, 40}}));

    // The border is recalculated explicitly before it is checked: the new box (40, -10)-(160, 90)
    // grown by 10 gives (30, -20)-(170, 100).
    diamond.recalcBorderNodes();
    EXPECT_EQ(positions(diamond.mBorderNodes), (Points{{30, -20}, {170, -20}, {170, 100}, {30, 100}}));
}

TEST(ShapeDiamond, WidthAndHeightSetters)
{
    ShapeDiamond diamond(100, 0, 150, 40);
    // The top vertex stays at (100, 0); a width of 60 puts the side vertices 30 either side of x
    // 100, and a height of 30 puts the bottom at y 30 and the side vertices at half of it, y 15.
    diamond.setWidth(60);
    diamond.setHeight(30);
    EXPECT_EQ(positions(diamond.mShapeNodes), (Points{{100, 0}, {130, 15}, {100, 30}, {70, 15}}));
}

// The circle's centre is (30, 30) with radius 30; the offset from the centre is truncated to whole
// units before the squared distance is compared with 900.
TEST(ShapeCircle, HitTestInWholeUnits)
{
    ShapeCircle circle(0, 0, 30);
    struct Case {
        double x, y;
        int hit;
    } cases[] = {
        {30, 30, 1}, {55, 30, 1}, {60, 30, 1}, {61, 30, 0}, {60.9, 30, 1},
        {-0.9, 30, 1},  // -30.9 truncates to -30
        {51, 51, 1},    // 21^2 + 21^2 = 882 <= 900
        {52, 52, 0},    // 22^2 + 22^2 = 968
    };
    // (61, 30) gives an offset of 31 and 961 > 900, so it misses; (60.9, 30) truncates to 30 and
    // 900 <= 900, so it hits.
    for (const Case& c : cases)
        EXPECT_EQ(circle.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// Each drag event changes the radius by 5 per axis, minus for left or up and plus for right or
// down, and the radius never drops below 10.
TEST(ShapeCircle, RadiusFollowsDragDirectionInStepsOfFive)
{
    ShapeCircle circle(0, 0, 30);
    ShapeNode* handle = circle.mShapeNodes[0];
    ASSERT_EQ(circle.getResizeNodes(), std::vector<ShapeNode*>{handle});

    // Towards the upper left: -10 per event until the minimum of 10.
    const double expected[] = {20, 10, 10};
    // p falls by 1 per event, so each event lies to the upper left of the one before: 30 -> 20 ->
    // 10, and the third event is held at the minimum of 10.
    double p = 0;
    for (double r : expected) {
        p -= 1;
        circle.moveNode(handle, p, p);
        EXPECT_EQ(circle.mRadius, r);
    }
    EXPECT_EQ(handle->mX, 0);  // the handle itself stays

    // Right and up in one event: +5 - 5.
    circle.moveNode(handle, p + 1, p - 1);
    EXPECT_EQ(circle.mRadius, 10);
    // Down only: +5.
    circle.moveNode(handle, p + 1, p + 5);
    EXPECT_EQ(circle.mRadius, 15);

    circle.recalcConnectionNodes();
    // With radius 15 and vertex 0 at (0, 0), the single connection node is the centre (15, 15).
    EXPECT_EQ(positions(circle.mConnectionNodes), (Points{{15, 15}}));
    // The border is the bounding square 0..30 grown by 10 on every side.
    EXPECT_EQ(positions(circle.mBorderNodes), (Points{{-10, -10}, {40, -10}, {40, 40}, {-10, 40}}));
}

// A circle ignores the width and height setters, reports 0 for both and keeps its only vertex
// where it was.
TEST(ShapeCircle, HasNoWidthOrHeight)
{
    ShapeCircle circle(5, 5, 30);
    circle.setWidth(100);
    circle.setHeight(100);
    EXPECT_EQ(circle.getWidth(), 0);
    EXPECT_EQ(circle.getHeight(), 0);
    EXPECT_EQ(positions(circle.mShapeNodes), (Points{{5, 5}}));
}

TEST(ShapeTriangle, ScaleKeepsFirstVertex)
{
    // Scaling by 2 doubles each vertex's offset from vertex 0: (20, 0) becomes (40, 0) and (0, 30)
    // becomes (0, 60).
    ShapeTriangle triangle(10, 10, 30, 10, 10, 40);
    triangle.scale(2, 2);
    EXPECT_EQ(positions(triangle.mShapeNodes), (Points{{10, 10}, {50, 10}, {10, 70}}));
    // Connection nodes and border outline follow the scaled triangle.
    EXPECT_EQ(positions(triangle.mConnectionNodes), (Points{{30, 10}, {30, 40}, {10, 40}}));
    // The border rule measured from border node 0 at (0, 0): offset (40, 0) becomes (60, 0), and
    // (0, 60) becomes (0, 80).
    EXPECT_EQ(positions(triangle.mBorderNodes), (Points{{0, 0}, {60, 0}, {0, 80}}));
}

TEST(ShapeTriangle, VerticesMoveWithoutLimits)
{
    ShapeTriangle triangle(0, 0, 100, 0, 50, 80);
    // Triangle vertices have no minimum size, so a height of 1 is accepted.
    triangle.moveNode(triangle.mShapeNodes[2], 50, 1);
    EXPECT_EQ(triangle.mShapeNodes[2]->mY, 1);

    // A node of another shape is left alone.
    ShapeTriangle other(0, 0, 100, 0, 50, 80);
    // moveNode acts only on nodes in the shape's own list; a node that belongs to another shape
    // keeps its position.
    triangle.moveNode(other.mShapeNodes[0], 500, 500);
    EXPECT_EQ(other.mShapeNodes[0]->mX, 0);
}

TEST(ShapeConnector, ConnectionNodeStaysAtCentreWhenMoved)
{
    ShapeConnector link(50, 50);
    // The connector's square is 40 wide (30..70 around a centre of 50), so placing vertex 0 at
    // (100, 200) puts the centre at (120, 220).
    link.setPosition(100, 200);
    link.recalcConnectionNodes();
    EXPECT_EQ(positions(link.mConnectionNodes), (Points{{120, 220}}));
    link.moveNode(link.mShapeNodes[2], 500, 500);  // connectors ignore handles
    // Vertex 2 stays at 100 + 40 = 140.
    EXPECT_EQ(link.mShapeNodes[2]->mX, 140);
}

TEST(ShapeImage, PictureIsDecodedFromEmbeddedPng)
{
    // The image ignores the last two constructor arguments; its size comes from the decoded
    // picture.
    ShapeImage image(0, 0, 500, 500);
    ASSERT_NE(image.mImage, nullptr);
    EXPECT_EQ(image.mWidth, 150);
    EXPECT_EQ(image.mHeight, 145);
    EXPECT_EQ(cairo_image_surface_get_format(image.mImage), CAIRO_FORMAT_ARGB32);

    // The stride is in bytes, so dividing by 4 gives 32-bit pixels per row; it can be larger than
    // mWidth because of row padding.
    const int stride = cairo_image_surface_get_stride(image.mImage) / 4;
    auto pixel = [&](int x, int y) { return image.mPixelBuf[y * stride + x]; };
    // A transparent corner and an opaque, yellow middle.
    EXPECT_EQ(pixel(0, 0) >> 24, 0u);
    const uint32_t middle = pixel(75, 76);
    EXPECT_EQ(middle >> 24, 255u);
    EXPECT_GT((middle >> 16) & 0xff, 200u);  // red
    EXPECT_GT((middle >> 8) & 0xff, 180u);   // green
    EXPECT_LT(middle & 0xff, 150u);          // little blue

    // clear() must zero every pixel inside mWidth x mHeight.
    image.clear();
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x)
            ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
}

TEST(ShapeImage, ReadFunctionStopsAtTheEndOfTheData)
{
    unsigned char buffer[64];
    std::memset(buffer, 0xaa, sizeof buffer);

    // res_png_read reads from the embedded data at the global res_png_read_offset and advances it,
    // so the offset is reset before each scenario.
    res_png_read_offset = 0;
    ASSERT_EQ(res_png_read(nullptr, buffer, 8), CAIRO_STATUS_SUCCESS);
    // buffer[1] is the second byte of the PNG signature.
    EXPECT_EQ(buffer[1], 'P');
    EXPECT_EQ(res_png_read_offset, 8u);

    // A request running past the end copies nothing.
    res_png_read_offset = res_star_png_size - 4;
    std::memset(buffer, 0xaa, sizeof buffer);
    EXPECT_EQ(res_png_read(nullptr, buffer, 8), CAIRO_STATUS_READ_ERROR);
    EXPECT_EQ(buffer[0], 0xaa);
    EXPECT_EQ(res_png_read(nullptr, buffer, 4), CAIRO_STATUS_SUCCESS);

    // Past the last byte: file-not-found.
    testing::internal::CaptureStdout();
    // At the exact end, even a 1-byte request returns CAIRO_STATUS_FILE_NOT_FOUND and prints the
    // message to stdout.
    EXPECT_EQ(res_png_read(nullptr, buffer, 1), CAIRO_STATUS_FILE_NOT_FOUND);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Buffer limit reached\n");
    // The offset is shared global state, so it is put back to 0 for any image decoded later.
    res_png_read_offset = 0;
}
