// Whole frames of the editor panel against reference pictures kept as test
// data (tests/reference): the demo diagram and a generated grid of every shape
// kind, arrow style and a few colours, at zoom 1 and 0.5, with selection marks.
// The references were recorded from the per-object drawing; frames at these
// zoom levels must stay identical to them. On a mismatch the frame and a
// difference picture are written to the build's test-output folder.
// VELMARIS_UPDATE_REFERENCE=1 records the references anew.
#include "PanelFixture.h"

#include <cairo.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "../render/RenderFixture.h"
#include "Connection.h"
#include "FarZoomDrawing.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapePolygon.h"
#include "ShapeTriangle.h"
#include "ShapeRectangle.h"

namespace {

// Where failing comparisons leave their pictures (outside the test's own
// temporary folder, which is removed at exit).
std::string failureDir()
{
    const std::filesystem::path dir = VELMARIS_TEST_OUTPUT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

// Shapes of every kind in rows, coloured by column, joined by connections of
// all four arrow styles and three colours; a few shapes and one connection
// selected.
void buildGrid(Map* map)
{
    const double fills[4][3] = {{1, 1, 1}, {0.9, 0.6, 0.2}, {0.3, 0.6, 0.9}, {0.5, 0.8, 0.4}};
    const double lines[3][3] = {{0, 0, 0}, {0.8, 0.1, 0.1}, {0.1, 0.3, 0.8}};
    std::vector<Shape*> shapes;
    for (int i = 0; i < 24; ++i) {
        const double x = (i % 6) * 130.0, y = (i / 6) * 110.0;
        Shape* s = nullptr;
        switch (i % 8) {
        case 0: s = map->addRectangle(x, y, x + 80, y + 50); break;
        case 1: s = map->addCircle(x, y, 30); break;
        case 2: s = map->addDiamond(x + 40, y, x + 80, y + 30); break;
        case 3: s = map->addTriangle(x + 40, y, x + 80, y + 60, x, y + 60); break;
        case 4: {
            ShapeRectangle* r = map->addRectangle(x, y, x + 90, y + 60);
            r->setCurve(4);
            s = r;
            break;
        }
        case 5: s = map->addPolygon(x, y, x + 70, y + 50); break;
        case 6: s = map->addConnectorLink(x + 20, y + 10); break;
        default: s = map->addRectangle(x, y, x + 60, y + 40); break;
        }
        const double* f = fills[(i / 2) % 4];
        s->mFillRed = f[0];
        s->mFillGreen = f[1];
        s->mFillBlue = f[2];
        if (i % 5 == 0) s->setCaption("Box <b>" + std::to_string(i) + "</b>");
        shapes.push_back(s);
    }
    for (size_t i = 0; i + 1 < shapes.size(); ++i) {
        Shape* a = shapes[i];
        Shape* b = shapes[i + 1];
        Connection* c = map->addConnection(a, 0, b, static_cast<int>(b->mConnectionNodes.size() - 1));
        if (!c) continue;
        c->mArrow1Style = static_cast<int>(i % 4);
        c->mArrow2Style = static_cast<int>((i + 2) % 4);
        const double* l = lines[i % 3];
        c->mBorderRed = l[0];
        c->mBorderGreen = l[1];
        c->mBorderBlue = l[2];
        if (i % 4 == 1) c->setCaption(("c" + std::to_string(i)).c_str());
        c->recalcPositions();
    }
    map->mSelectedShapes.push_back(shapes[0]);
    map->mSelectedShapes.push_back(shapes[9]);
    map->mSelectedConnections.push_back(map->mMapLayer[0]->mConnections[4]);
}

// Compares two ARGB32 surfaces of equal size; counts the differing pixels and
// the largest channel difference, and fills `diff` (red where they differ).
struct Comparison {
    long differing = 0;
    int maxDelta = 0;
};
Comparison compare(cairo_surface_t* actual, cairo_surface_t* expected, cairo_surface_t* diff)
{
    Comparison c;
    cairo_surface_flush(actual);
    cairo_surface_flush(expected);
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    const unsigned char* a = cairo_image_surface_get_data(actual);
    const unsigned char* e = cairo_image_surface_get_data(expected);
    unsigned char* d = cairo_image_surface_get_data(diff);
    const int sa = cairo_image_surface_get_stride(actual), se = cairo_image_surface_get_stride(expected),
              sd = cairo_image_surface_get_stride(diff);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t pa = *reinterpret_cast<const uint32_t*>(a + y * sa + x * 4);
            const uint32_t pe = *reinterpret_cast<const uint32_t*>(e + y * se + x * 4);
            int delta = 0;
            for (int shift = 0; shift < 32; shift += 8)
                delta = std::max(delta, std::abs(static_cast<int>((pa >> shift) & 0xff) -
                                                 static_cast<int>((pe >> shift) & 0xff)));
            *reinterpret_cast<uint32_t*>(d + y * sd + x * 4) = delta ? 0xffff0000u : (0xff000000u | (pe & 0x00ffffffu));
            if (delta) {
                ++c.differing;
                c.maxDelta = std::max(c.maxDelta, delta);
            }
        }
    cairo_surface_mark_dirty(diff);
    return c;
}

class PanelFrames : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        panel->resize(PanelEnvironment::renderer(), 800, 600);
    }

    // Draws a frame at the zoom, centred on the diagram, and checks it against
    // the reference picture `name`.
    void expectFrameMatches(const std::string& name, double scale)
    {
        global_scale_x = global_scale_y = scale;
        panel->centerOnShapes();
        panel->resetBoundingBox();
        panel->requestRedraw();
        panel->render();
        cairo_surface_t* frame = panel->mSurface;
        const std::string ref = std::string(VELMARIS_REFERENCE_DIR) + "/" + name + ".png";
        if (getenv("VELMARIS_UPDATE_REFERENCE")) {
            ASSERT_EQ(cairo_surface_write_to_png(frame, ref.c_str()), CAIRO_STATUS_SUCCESS) << ref;
            return;
        }
        cairo_surface_t* expected = cairo_image_surface_create_from_png(ref.c_str());
        ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "missing reference " << ref;
        ASSERT_EQ(cairo_image_surface_get_width(expected), cairo_image_surface_get_width(frame));
        ASSERT_EQ(cairo_image_surface_get_height(expected), cairo_image_surface_get_height(frame));
        cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(frame),
                                                           cairo_image_surface_get_height(frame));
        const Comparison c = compare(frame, expected, diff);
        // Identical pictures; a channel may be off by one where antialiasing
        // rounds differently.
        EXPECT_LE(c.maxDelta, 1) << name << ": " << c.differing << " pixels differ";
        if (c.maxDelta > 1) {
            const std::string out = failureDir() + "/" + name;
            cairo_surface_write_to_png(frame, (out + ".actual.png").c_str());
            cairo_surface_write_to_png(diff, (out + ".diff.png").c_str());
            ADD_FAILURE() << "frame and difference written to " << out << ".actual.png and .diff.png";
        }
        cairo_surface_destroy(diff);
        cairo_surface_destroy(expected);
    }
};

}  // namespace

TEST_F(PanelFrames, DemoDiagramAtZoomOneAndHalfMatchesTheReferences)
{
    emptyMap();
    ASSERT_TRUE(panel->loadMapFile(VELMARIS_DEMO_DIAGRAM));
    expectFrameMatches("panel_demo_1", 1.0);
    expectFrameMatches("panel_demo_0.5", 0.5);
}

TEST_F(PanelFrames, GridOfAllKindsAtZoomOneAndHalfMatchesTheReferences)
{
    emptyMap();
    buildGrid(map);
    for (int mode : {VIEW_MODE_CONNECTION, VIEW_MODE_SHAPE}) {
        panel->mViewMode = mode;
        const std::string suffix = mode == VIEW_MODE_SHAPE ? "_shape" : "";
        expectFrameMatches("panel_grid_1" + suffix, 1.0);
        expectFrameMatches("panel_grid_0.5" + suffix, 0.5);
    }
}

// ---------------------------------------------------------------------------
// Far zoom

TEST(FarZoom, OnlyFramesBelowAQuarterAreDrawnFarZoomStyle)
{
    const struct {
        double scale;
        bool far;
    } cases[] = {{5.0, false}, {1.0, false}, {0.5, false}, {0.3, false}, {0.25, false},
                 {0.2499, true}, {0.2, true}, {0.1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(UseFarZoomDrawing(c.scale), c.far) << c.scale;
    global_draw_far_zoom = false;
    EXPECT_FALSE(UseFarZoomDrawing(0.1));
    global_draw_far_zoom = true;
}

namespace {

// A frame at the zoom, centred on the diagram, drawn far-zoom style or object
// by object; returned as a copy of the panel's surface.
cairo_surface_t* frameAt(VelmarisPanel* panel, double scale, bool farZoom)
{
    global_draw_far_zoom = farZoom;
    global_scale_x = global_scale_y = scale;
    panel->centerOnShapes();
    panel->resetBoundingBox();
    panel->requestRedraw();
    panel->render();
    global_draw_far_zoom = true;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, panel->mWidth, panel->mHeight);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, panel->mSurface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return copy;
}

Rgb surfacePixel(cairo_surface_t* s, int x, int y)
{
    const unsigned char* data = cairo_image_surface_get_data(s);
    const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s) + x * 4);
    return Rgb{static_cast<int>((px >> 16) & 0xff), static_cast<int>((px >> 8) & 0xff), static_cast<int>(px & 0xff)};
}

}  // namespace

TEST_F(PanelFrames, FarZoomFrameShowsWhatTheObjectByObjectFrameShows)
{
    emptyMap();
    buildGrid(map);
    for (double scale : {0.2, 0.1}) {
        SCOPED_TRACE(scale);
        cairo_surface_t* far = frameAt(panel, scale, true);
        cairo_surface_t* full = frameAt(panel, scale, false);
        // The same picture to the eye: compared in blocks of 4 x 4 pixels (what
        // is a pixel or two large, like arrow heads, shadows and antialiased
        // edges, averages out), most blocks that show something agree.
        long inked = 0, strongly = 0;
        for (int by = 0; by < 600; by += 4)
            for (int bx = 0; bx < 800; bx += 4) {
                int sumA[3] = {0, 0, 0}, sumB[3] = {0, 0, 0};
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const Rgb a = surfacePixel(far, x, y), b = surfacePixel(full, x, y);
                        sumA[0] += a.r, sumA[1] += a.g, sumA[2] += a.b;
                        sumB[0] += b.r, sumB[1] += b.g, sumB[2] += b.b;
                    }
                const Rgb a{sumA[0] / 16, sumA[1] / 16, sumA[2] / 16}, b{sumB[0] / 16, sumB[1] / 16, sumB[2] / 16};
                if (!b.isWhite(8)) ++inked;
                if (!a.near(b, 48)) ++strongly;
            }
        EXPECT_GT(inked, 100) << "the object-by-object frame shows the diagram";
        EXPECT_LT(strongly * 10, inked) << strongly << " of " << inked << " inked blocks differ strongly";
        if (strongly * 10 >= inked) {
            const std::string out = failureDir() + "/far_zoom_" + std::to_string(scale);
            cairo_surface_write_to_png(far, (out + ".far.png").c_str());
            cairo_surface_write_to_png(full, (out + ".objects.png").c_str());
            ADD_FAILURE() << "frames written to " << out << ".far.png and .objects.png";
        }
        // The bodies keep their colours: the centre of the first rectangle
        // (80 x 50 units, top left at the diagram's top left corner).
        SDL_Point c = pixelOf(40, 25);
        EXPECT_TRUE(surfacePixel(far, c.x, c.y).near(surfacePixel(full, c.x, c.y), 8))
            << surfacePixel(far, c.x, c.y) << " vs " << surfacePixel(full, c.x, c.y);
        cairo_surface_destroy(far);
        cairo_surface_destroy(full);
    }
}

TEST_F(PanelFrames, FarZoomFillsEveryKindWithItsColourAndKeepsSelectionMarks)
{
    emptyMap();
    struct Kind {
        const char* name;
        Shape* shape;
        double cx, cy;  // a point well inside the body
    };
    ShapeRectangle* rounded = map->addRectangle(1200, 0, 1600, 300);
    rounded->setCurve(4);
    std::vector<Kind> kinds = {
        {"rectangle", map->addRectangle(0, 0, 400, 300), 200, 150},
        {"circle", map->addCircle(600, 0, 150), 750, 150},
        {"rounded rectangle", rounded, 1400, 150},
        {"diamond", map->addDiamond(1900, 0, 2100, 150), 1900, 150},
        {"triangle", map->addTriangle(2500, 0, 2700, 300, 2300, 300), 2500, 220},
        {"polygon", map->addPolygon(2900, 0, 3300, 300), 3100, 150},
    };
    for (size_t i = 0; i < kinds.size(); ++i) {
        kinds[i].shape->mFillRed = 0.1 * static_cast<double>(i);
        kinds[i].shape->mFillGreen = 0.8;
        kinds[i].shape->mFillBlue = 0.3;
    }
    map->mSelectedShapes.push_back(kinds[0].shape);
    cairo_surface_t* far = frameAt(panel, 0.2, true);
    for (size_t i = 0; i < kinds.size(); ++i) {
        SDL_Point p = pixelOf(kinds[i].cx, kinds[i].cy);
        EXPECT_TRUE(surfacePixel(far, p.x, p.y).near(rgb8(0.1 * static_cast<double>(i), 0.8, 0.3), 2))
            << kinds[i].name << ": " << surfacePixel(far, p.x, p.y);
    }
    // The selection mark (yellow square on the lower right border corner).
    const ShapeNode* corner = kinds[0].shape->mBorderNodes[2];
    SDL_Point m = pixelOf(corner->mX, corner->mY);
    EXPECT_TRUE(surfacePixel(far, m.x, m.y).near(Rgb{255, 255, 0}, 40)) << surfacePixel(far, m.x, m.y);
    cairo_surface_destroy(far);
}
