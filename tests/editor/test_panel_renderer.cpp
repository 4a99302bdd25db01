// The editor panel draws its frame with the headless renderer: the same view
// of the demo diagram is the same picture, pixel for pixel (grid and marks
// off in both). The panel also loads through its document: a file that cannot
// be read keeps the open diagram.
#include <cstring>
#include <memory>

#include "DiagramRenderer.h"
#include "Document.h"
#include "PanelFixture.h"
#include "ShapeRectangle.h"

namespace {

const std::string kDemo = std::string(VELMARIS_SOURCE_DIR) + "/demo/rundgang.vlm";

using PanelRendererTest = PanelTest;

TEST_F(PanelRendererTest, FrameEqualsTheHeadlessPicture)
{
    testing::internal::CaptureStdout();
    const bool ok = panel->loadMapFile(kDemo);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    map->clearAllSelections();
    panel->mDrawGrid = false;
    panel->render();
    cairo_surface_flush(panel->mSurface);

    const int w = panel->mWidth, h = panel->mHeight;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    cairo_t* cr = cairo_create(image.get());
    // The device set-up of a panel that has not been resized since it was made.
    cairo_translate(cr, 0.5, 0.5);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    DiagramTransform t;
    t.scale = global_scale_x;
    t.translateX = std::round(global_translate_x);
    t.translateY = std::round(global_translate_y);
    DiagramRenderOptions o;
    o.grid = false;
    o.selectionMarks = false;
    o.width = w;
    o.height = h;
    DrawDiagram(cr, *map, t, o);
    cairo_destroy(cr);
    cairo_surface_flush(image.get());

    const unsigned char* mine = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    long differing = 0, inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = reinterpret_cast<const uint32_t*>(panel->mPixels + y * panel->mStride)[x];
            const uint32_t b = reinterpret_cast<const uint32_t*>(mine + y * stride)[x];
            if (a != b) ++differing;
            if ((b & 0xffffff) != 0xffffff) ++inked;
        }
    EXPECT_EQ(differing, 0);
    if (differing != 0) {
        // Both pictures for a person to compare.
        const std::string dir = testing::TempDir();
        cairo_surface_write_to_png(panel->mSurface, (dir + "panel_frame.png").c_str());
        cairo_surface_write_to_png(image.get(), (dir + "renderer_frame.png").c_str());
        ADD_FAILURE() << "pictures in " << dir << "panel_frame.png and renderer_frame.png";
    }
    // The view shows the diagram, not an empty canvas.
    EXPECT_GT(inked, 1000);
}

TEST_F(PanelRendererTest, FailedLoadKeepsTheOpenDiagramAndAGoodOneReplacesIt)
{
    Document document;
    GlobalMap = document.map();
    document.onMapReplaced = [](Map* m) { GlobalMap = m; };
    Shape* drawn = document.map()->addRectangle(0, 0, 60, 30);
    VelmarisPanel own(nullptr, -1, kPanelX, kPanelY, kPanelW, kPanelH, SDL_Color{255, 255, 255, 255},
                      PanelEnvironment::renderer(), &document);
    ASSERT_EQ(own.mMap, document.map());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(own.loadMapFile(std::string(VELMARIS_SOURCE_DIR) + "/tests/io/data/trailing_text.vlm"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(own.mMap, document.map());
    EXPECT_EQ(document.map()->getShapeById(drawn->getId()), drawn);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(own.loadMapFile(kDemo));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(own.mMap, document.map());
    EXPECT_EQ(GlobalMap, document.map());
    EXPECT_EQ(document.fileName(), kDemo);
    EXPECT_FALSE(document.isModified());
    own.render(); // draws the new map, not the deleted one
    GlobalMap = map;
}

} // namespace
