// The headless diagram renderer: the demo diagram against a reference picture
// (with a small tolerance; on failure the picture and a difference image are
// written for a person to look at), drawing that leaves the model alone, and
// vector surfaces. This program links no SDL and no toolkit.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "Connection.h"
#include "DiagramRenderer.h"
#include "FarZoomDrawing.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "ShapeNode.h"
#include "ShapeRectangle.h"

namespace {

const std::string kDemo = std::string(VELMARIS_SOURCE_DIR) + "/demo/rundgang.vlm";
const std::string kReference = std::string(VELMARIS_SOURCE_DIR) + "/tests/reference/demo_diagram.png";
const std::string kOutputDir = VELMARIS_TEST_OUTPUT_DIR;

constexpr int kWidth = 800;
constexpr int kHeight = 520;
// Largest difference of one colour channel that still counts as equal, and
// the share of pixels allowed beyond it (font hinting on another machine).
constexpr int kChannelTolerance = 16;
constexpr double kOutlierShare = 0.002;

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using ContextPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// The demo diagram, loaded without warnings.
class DemoDiagram : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        const bool ok = map.loadMap(kDemo.c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << kDemo;
        map.validate();
    }

    // Scale 1, the diagram's top left corner 20 pixels from the picture's.
    DiagramTransform fitTransform() const
    {
        double minX = 1e9, minY = 1e9;
        for (MapLayer* layer : map.mMapLayer)
            for (Shape* shape : layer->mShapes)
                for (ShapeNode* node : shape->mShapeNodes) {
                    minX = std::min(minX, node->mX);
                    minY = std::min(minY, node->mY);
                }
        DiagramTransform t;
        t.translateX = 20 - minX;
        t.translateY = 20 - minY;
        return t;
    }

    SurfacePtr draw(const DiagramRenderOptions& options)
    {
        SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight),
                           cairo_surface_destroy);
        ContextPtr cr(cairo_create(surface.get()), cairo_destroy);
        DrawDiagram(cr.get(), map, fitTransform(), options);
        EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
        cairo_surface_flush(surface.get());
        return surface;
    }

    static DiagramRenderOptions options()
    {
        DiagramRenderOptions o;
        o.width = kWidth;
        o.height = kHeight;
        return o;
    }

    Map map;
};

uint32_t pixelAt(cairo_surface_t* s, int x, int y)
{
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

int channelDiff(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return worst;
}

TEST_F(DemoDiagram, MatchesTheReferencePicture)
{
    DiagramRenderOptions o = options();
    SurfacePtr out = draw(o);
    if (std::getenv("VELMARIS_UPDATE_REFERENCE")) {
        ASSERT_EQ(cairo_surface_write_to_png(out.get(), kReference.c_str()), CAIRO_STATUS_SUCCESS);
        GTEST_SKIP() << "reference picture written to " << kReference;
    }
    SurfacePtr ref(cairo_image_surface_create_from_png(kReference.c_str()), cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(ref.get()), CAIRO_STATUS_SUCCESS) << kReference;
    ASSERT_EQ(cairo_image_surface_get_width(ref.get()), kWidth);
    ASSERT_EQ(cairo_image_surface_get_height(ref.get()), kHeight);

    // The difference image: black where equal, red where beyond the
    // tolerance, grey in between.
    SurfacePtr diff(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight), cairo_surface_destroy);
    unsigned char* diffData = cairo_image_surface_get_data(diff.get());
    const int diffStride = cairo_image_surface_get_stride(diff.get());
    long outliers = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int d = channelDiff(pixelAt(out.get(), x, y), pixelAt(ref.get(), x, y));
            uint32_t mark = 0;
            if (d > kChannelTolerance) {
                ++outliers;
                mark = 0xff0000;
            } else if (d > 0) {
                mark = 0x404040;
            }
            reinterpret_cast<uint32_t*>(diffData + y * diffStride)[x] = mark;
        }
    cairo_surface_mark_dirty(diff.get());

    const long allowed = static_cast<long>(kOutlierShare * kWidth * kHeight);
    if (outliers > allowed) {
        std::filesystem::create_directories(kOutputDir);
        const std::string outPath = kOutputDir + "/demo_diagram.out.png";
        const std::string diffPath = kOutputDir + "/demo_diagram.diff.png";
        cairo_surface_write_to_png(out.get(), outPath.c_str());
        cairo_surface_write_to_png(diff.get(), diffPath.c_str());
        ADD_FAILURE() << outliers << " pixels differ by more than " << kChannelTolerance << " (allowed "
                      << allowed << "); picture " << outPath << ", difference " << diffPath;
    }
}

TEST_F(DemoDiagram, OptionsChangeOnlyWhatTheyName)
{
    // Select a shape so that the marks have something to show.
    Shape* first = map.mMapLayer[0]->mShapes.front();
    map.addSelection(first);
    DiagramRenderOptions all = options();
    DiagramRenderOptions bare = options();
    bare.grid = false;
    bare.selectionMarks = false;
    SurfacePtr withAll = draw(all);
    SurfacePtr without = draw(bare);
    long differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixelAt(withAll.get(), x, y) != pixelAt(without.get(), x, y)) ++differing;
    EXPECT_GT(differing, 0);
    // The bottom strip holds no object: grid lines there only when the grid
    // is on.
    long gridPixels = 0, barePixels = 0;
    for (int y = kHeight - 40; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if ((pixelAt(withAll.get(), x, y) & 0xffffff) != 0xffffff) ++gridPixels;
            if ((pixelAt(without.get(), x, y) & 0xffffff) != 0xffffff) ++barePixels;
        }
    EXPECT_GT(gridPixels, kWidth);
    EXPECT_EQ(barePixels, 0);

    // Culling with a box around everything draws the same picture as no
    // culling; an empty box leaves only background and grid.
    DiagramRenderOptions culled = options();
    culled.cull = true;
    const double everything[4] = {-1e6, -1e6, 1e6, 1e6};
    std::copy(everything, everything + 4, culled.cullRect);
    SurfacePtr culledAll = draw(culled);
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(culledAll.get()),
                          cairo_image_surface_get_data(withAll.get()),
                          cairo_image_surface_get_stride(withAll.get()) * kHeight),
              0);
    DiagramRenderOptions nothing = bare;
    nothing.cull = true;
    nothing.cullRect[0] = 5000;
    nothing.cullRect[1] = 5000;
    nothing.cullRect[2] = 6000;
    nothing.cullRect[3] = 6000;
    SurfacePtr empty = draw(nothing);
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 7)
            ASSERT_EQ(pixelAt(empty.get(), x, y) & 0xffffff, 0xffffffu) << x << "," << y;
}

// Everything a frame could write back: the objects' text dumps, the change
// counter, the modified flag and the line ends that hit tests use.
std::string modelState(Map& map)
{
    std::string state = std::to_string(map.revision()) + (map.isModified() ? "M" : "-");
    for (MapLayer* layer : map.mMapLayer) {
        for (Shape* shape : layer->mShapes) state += shape->serialize();
        for (Connection* c : layer->mConnections) {
            state += c->serialize();
            char ends[160];
            std::snprintf(ends, sizeof ends, "[%g %g %g %g]", c->mDrawnX1, c->mDrawnY1, c->mDrawnX2,
                          c->mDrawnY2);
            state += ends;
        }
    }
    return state;
}

TEST_F(DemoDiagram, DrawingChangesNothingInTheModel)
{
    map.addSelection(map.mMapLayer[0]->mShapes.back());
    ASSERT_FALSE(map.mMapLayer[0]->mConnections.empty());
    const std::string before = modelState(map);
    draw(options());
    EXPECT_EQ(modelState(map), before);
    // The line ends for hit tests are known before anything was drawn.
    Map fresh;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(fresh.loadMap(kDemo.c_str()));
    testing::internal::GetCapturedStdout();
    fresh.validate();
    Connection* c = fresh.mMapLayer[0]->mConnections.front();
    EXPECT_FALSE(c->mDrawnX1 == 0 && c->mDrawnY1 == 0 && c->mDrawnX2 == 0 && c->mDrawnY2 == 0);
    EXPECT_NE(c->getNodeNearPosition(c->mDrawnX1, c->mDrawnY1), nullptr);
}

TEST_F(DemoDiagram, DrawsOntoAPdfPage)
{
    const std::string path = testing::TempDir() + "demo_diagram.pdf";
    {
        SurfacePtr pdf(cairo_pdf_surface_create(path.c_str(), kWidth, kHeight), cairo_surface_destroy);
        ContextPtr cr(cairo_create(pdf.get()), cairo_destroy);
        DrawDiagram(cr.get(), map, fitTransform(), options());
        EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
    }
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    std::remove(path.c_str());
}

} // namespace

// Far zoom: boxes written straight into the pixels of an image surface must
// be the very pixels Cairo sets for them. Drawn once onto the surface (direct
// writing) and once inside a group (where Cairo draws them), at zooms and
// offsets that put the box edges on fractions of a pixel, on halves, and off
// the surface.
TEST(FarZoomBoxes, DirectWritingSetsThePixelsCairoSets)
{
    Map map;
    std::vector<Shape*> shapes;
    for (int i = 0; i < 400; ++i) {
        const double x = std::fmod(i * 37.3, 7000.0) - 300 + i / 7.0;
        const double y = std::fmod(i * 91.7, 4600.0) - 200 + i / 3.0;
        const double w = 1 + (i * 13) % 60 + (i % 5) * 0.25, h = 1 + (i * 29) % 45 + (i % 3) * 0.5;
        Shape* s = map.addRectangle(x, y, x + w, y + h);
        s->mFillRed = (i % 7) / 6.0;
        s->mFillGreen = 0.3;
        s->mFillBlue = (i % 4) * 0.33;
        s->mBorderRed = 0.5;
        s->mBorderGreen = (i % 3) * 0.5;
        s->mBorderBlue = 0.1;
        s->mBorderWidth = (i % 4) * 2.5;  // some thinner than a pixel at these zooms
        shapes.push_back(s);
    }
    struct View {
        double scale, tx, ty;
    };
    const View views[] = {{0.2, 0, 0}, {0.1, 3.3, -7.75}, {0.137, -51.5, 20.125}, {0.05, 1000, 600}, {0.125, 4, 4}};
    for (const View& v : views) {
        SCOPED_TRACE(v.scale);
        SurfacePtr direct(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight), cairo_surface_destroy);
        SurfacePtr viaCairo(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight), cairo_surface_destroy);
        for (cairo_surface_t* target : {direct.get(), viaCairo.get()}) {
            ContextPtr cr(cairo_create(target), cairo_destroy);
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_paint(cr.get());
            const bool group = target == viaCairo.get();
            if (group) cairo_push_group(cr.get());
            cairo_scale(cr.get(), v.scale, v.scale);
            cairo_translate(cr.get(), v.tx, v.ty);
            DrawShapesFarZoom(cr.get(), shapes);
            if (group) {
                cairo_pop_group_to_source(cr.get());
                cairo_identity_matrix(cr.get());
                cairo_paint(cr.get());
            }
            cairo_surface_flush(target);
        }
        const unsigned char* a = cairo_image_surface_get_data(direct.get());
        const unsigned char* b = cairo_image_surface_get_data(viaCairo.get());
        const int stride = cairo_image_surface_get_stride(direct.get());
        long differing = 0, inked = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t pa, pb;
                std::memcpy(&pa, a + y * stride + x * 4, 4);
                std::memcpy(&pb, b + y * stride + x * 4, 4);
                if (pa != 0xffffffffu) ++inked;
                if (pa != pb && differing++ == 0) firstX = x, firstY = y;
            }
        EXPECT_GT(inked, 1000);
        EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
    }
}
