// The pieces of the export: option checks, the atomic file, the row-streaming
// PNG encoder with its bands and tiles, and the ink measurement.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AtomicFile.h"
#include "DiagramExporter.h"
#include "ExportOptions.h"
#include "Map.h"
#include "PngBandRenderer.h"
#include "PngStreamWriter.h"
#include "PngTestReader.h"
#include "Connection.h"
#include "ShapeRectangle.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so PNG and SVG bytes come back unchanged for comparison.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own folder under the system temp directory, named by process id and test
// name, so concurrent test processes and neighbouring tests never see each other's files.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() / ("velmaris-export-unit-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers from an earlier run with the same process id and test name, so
        // entries() only sees files this test made.
        fs::remove_all(mDir);
        fs::create_directories(mDir);
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }
    // Names in the folder other than the ones given.
    std::vector<std::string> entries() const
    {
        // Lists every name in the folder, sorted so it can be compared with a fixed vector
        // regardless of directory order.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(mDir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path mDir;
};

} // namespace

// --- options -------------------------------------------------------------

TEST(ExportOptionsTest, FormatFollowsTheExtensionWhateverItsCase)
{
    struct Case {
        const char* path;
        bool ok;
        ExportFormat format;
    };
    const Case cases[] = {
        {"out.png", true, ExportFormat::Png},   {"dir/Bild.PNG", true, ExportFormat::Png},
        {"a.b/out.Svg", true, ExportFormat::Svg}, {"/tmp/x.pdf", true, ExportFormat::Pdf},
        {"out.jpg", false, ExportFormat::Png},  {"out", false, ExportFormat::Png},
        {"png", false, ExportFormat::Png},      {".png", false, ExportFormat::Png},
        {"out.png.txt", false, ExportFormat::Png}, {"out.pdf/", false, ExportFormat::Png},
    };
    for (const Case& c : cases) {
        // Preset to Svg so the Png cases prove formatFromPath really wrote the result.
        ExportFormat format = ExportFormat::Svg;
        EXPECT_EQ(ExportOptions::formatFromPath(c.path, format), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(format, c.format) << c.path;
        }
    }
}

TEST(ExportOptionsTest, ScaleMustBeAPositiveFiniteNumber)
{
    // Exponent and leading-dot forms must parse too; "1e1" gives 10.
    const std::pair<const char*, double> good[] = {{"1", 1}, {"2", 2}, {"0.5", 0.5}, {"1e1", 10}, {".25", 0.25}};
    for (const auto& [text, value] : good) {
        double scale = 0;
        EXPECT_TRUE(ExportOptions::parseScale(text, scale)) << text;
        EXPECT_DOUBLE_EQ(scale, value) << text;
    }
    // Each rejected text must leave the preset 7 untouched; the list covers empty, zero, negative
    // zero, trailing text, a leading space, infinity, NaN, overflow to infinity ("1e999") and a
    // bare hex prefix.
    for (const char* text : {"", "0", "-1", "-0", "abc", "2x", " 2", "inf", "nan", "1e999", "0x"}) {
        double scale = 7;
        EXPECT_FALSE(ExportOptions::parseScale(text, scale)) << text;
        EXPECT_EQ(scale, 7) << text;
    }
}

TEST(ExportOptionsTest, ParseNamesTheFirstProblem)
{
    struct Case {
        const char* out;
        const char* scale;
        const char* background;
        const char* error;
    };
    // The output path is checked before the scale and the scale before the background: "a.png"
    // with scale "2" and background "black" reports only the background.
    const Case cases[] = {
        {"", "", "", "--export braucht eine Ausgabedatei (.png, .svg oder .pdf)"},
        {"a.gif", "", "", "--export: unbekanntes Format von \"a.gif\" (erlaubt: .png, .svg, .pdf)"},
        {"a.png", "0", "", "--export-scale braucht einen positiven Faktor"},
        {"a.png", "2", "black", "--export-background braucht white oder none"},
        {"a.png", "", "", nullptr},
        {"a.svg", "3", "none", nullptr},
    };
    for (const Case& c : cases) {
        ExportOptions options;
        std::string error;
        bool ok = options.parse(c.out, c.scale, c.background, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.out;
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
    // An empty scale becomes 1 and an empty background White, even on an object where an earlier
    // parse set 3 and None.
    ExportOptions options;
    std::string error;
    ASSERT_TRUE(options.parse("a.svg", "3", "none", error));
    EXPECT_EQ(options.format, ExportFormat::Svg);
    EXPECT_EQ(options.scale, 3);
    EXPECT_EQ(options.background, ExportBackground::None);
    ASSERT_TRUE(options.parse("a.png", "", "", error));
    EXPECT_EQ(options.scale, 1);
    EXPECT_EQ(options.background, ExportBackground::White);
}

// --- atomic file ------------------------------------------------------------

TEST_F(ScratchDir, AtomicFileReplacesTheTargetOnlyOnCommit)
{
    // The target starts with known content and mode 0640, so the test can see both that commit
    // replaces the content and that it keeps the permissions.
    const fs::path target = mDir / "out.png";
    std::ofstream(target) << "old";
    chmod(target.c_str(), 0640);
    {
        AtomicFile file(target.string());
        ASSERT_TRUE(file.open()) << file.error();
        fputs("new content", file.stream());
        // Until the commit the target keeps its content and a hidden
        // temporary file holds the new one.
        EXPECT_EQ(readFile(target), "old");
        // Two entries before commit: the untouched target and the temporary file holding the new
        // bytes.
        EXPECT_EQ(entries().size(), 2u);
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";

    {
        AtomicFile file(target.string());
        ASSERT_TRUE(file.open());
        fputs("abandoned", file.stream());
    }  // destroyed without commit
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});

    {
        AtomicFile file(target.string());
        ASSERT_TRUE(file.open());
        fputs("half", file.stream());
        // Marks the stream as having failed with ENOSPC; commit must then refuse, report that
        // errno's text and leave the target as it was.
        file.setWriteError(ENOSPC);
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), std::strerror(ENOSPC));
    }
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
}

TEST_F(ScratchDir, AtomicFileRefusesTargetsItMustNotReplace)
{
    // A directory, a FIFO and a path under a missing folder: open must fail with a message for
    // each, and afterwards only the two prepared entries exist.
    fs::create_directory(mDir / "folder.png");
    ASSERT_EQ(mkfifo((mDir / "pipe.png").c_str(), 0600), 0);
    for (const fs::path& target : {mDir / "folder.png", mDir / "pipe.png", mDir / "no" / "such" / "out.png"}) {
        AtomicFile file(target.string());
        EXPECT_FALSE(file.open()) << target;
        EXPECT_FALSE(file.error().empty()) << target;
    }
    EXPECT_TRUE(fs::is_directory(mDir / "folder.png"));
    EXPECT_TRUE(fs::is_fifo(mDir / "pipe.png"));
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(ScratchDir, AtomicFileWritesThroughASymbolicLink)
{
    fs::create_directory(mDir / "real");
    std::ofstream(mDir / "real" / "pic.svg") << "old";
    // The link target is relative to the link's own folder; commit must write into real/pic.svg
    // and leave link.svg a symbolic link.
    fs::create_symlink("real/pic.svg", mDir / "link.svg");
    AtomicFile file((mDir / "link.svg").string());
    ASSERT_TRUE(file.open()) << file.error();
    fputs("new", file.stream());
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_TRUE(fs::is_symlink(mDir / "link.svg"));
    EXPECT_EQ(readFile(mDir / "real" / "pic.svg"), "new");
}

// --- PNG streaming in bands and tiles ---------------------------------------

namespace {

// A test picture with edges everywhere: diagonal strokes, a circle and a
// translucent square, drawn in picture coordinates.
void drawTestPicture(cairo_t* cr)
{
    // The 0.6 alpha square gives partly transparent pixels, which test the unpremultiplying; the
    // arc runs to 6.3, just past a full turn, so the circle is closed.
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.9, 0.6);
    cairo_rectangle(cr, 5, 7, 50, 33);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 97, 61);
    cairo_stroke(cr);
    cairo_arc(cr, 60, 30, 17, 0, 6.3);
    cairo_set_source_rgb(cr, 0, 0.6, 0);
    cairo_fill(cr);
}

// Writes the picture through the band renderer and returns the PNG's pixels.
PngTestImage renderThroughBands(const fs::path& file, int w, int h, bool white, size_t budget,
                                const std::function<void(cairo_t*)>& draw)
{
    // The writer is used in the order begin, render, finish; white selects an opaque PNG,
    // otherwise one with alpha.
    FILE* out = std::fopen(file.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    PngStreamWriter writer(out, w, h, white ? PngAlpha::Opaque : PngAlpha::Transparent);
    EXPECT_TRUE(writer.begin());
    std::string error;
    EXPECT_TRUE(PngBandRenderer::render(writer, w, h, white, budget, draw, error)) << error;
    EXPECT_TRUE(writer.finish()) << writer.error();
    std::fclose(out);
    return readPng(file.string());
}

} // namespace

TEST(PngBandPlanTest, BandsFitTheBudgetAndTilesTheSurfaceLimit)
{
    struct Case {
        int w, h;
        size_t budget;
        int bandHeight, tileWidth, bands, tiles;
    };
    // Rows cost width times 4 bytes. With 100 wide, a 2800-byte budget fits 7 rows and 50 rows
    // need 8 bands; a budget below one row still gives one row per band. Widths above 32767 split
    // into tiles (40000 gives 2), and band height is capped at 32767, so 70000 rows need 3 bands.
    const Case cases[] = {
        {100, 50, 1 << 20, 50, 100, 1, 1},          // fits at once
        {100, 50, 100 * 4 * 7, 7, 100, 8, 1},       // seven rows per band
        {100, 50, 10, 1, 100, 50, 1},               // less than a row: one row per band
        {40000, 10, 1 << 30, 10, 32767, 1, 2},      // wider than a surface: two tiles
        {10, 70000, size_t(1) << 40, 32767, 10, 3, 1},  // higher than a surface
    };
    for (const Case& c : cases) {
        PngBandRenderer::Plan p = PngBandRenderer::plan(c.w, c.h, c.budget);
        EXPECT_EQ(p.bandHeight, c.bandHeight) << c.w << "x" << c.h;
        EXPECT_EQ(p.tileWidth, c.tileWidth) << c.w << "x" << c.h;
        EXPECT_EQ(p.bands, c.bands) << c.w << "x" << c.h;
        EXPECT_EQ(p.tilesPerBand, c.tiles) << c.w << "x" << c.h;
    }
}

TEST_F(ScratchDir, BandedPictureEqualsTheOneDrawnAtOnce)
{
    const int w = 97, h = 61;
    // Reference: one Cairo surface, unpremultiplied by hand.
    cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(ref);
    drawTestPicture(cr);
    cairo_destroy(cr);
    cairo_surface_flush(ref);

    for (bool white : {false, true}) {
        // Five rows per band: the bands meet inside every shape.
        PngTestImage banded = renderThroughBands(mDir / "b.png", w, h, white, size_t(w) * 4 * 5, drawTestPicture);
        ASSERT_TRUE(banded.header.ok);
        ASSERT_EQ(banded.header.width, w);
        ASSERT_EQ(banded.header.height, h);
        EXPECT_EQ(banded.header.hasAlpha, !white);
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(ref) +
                                                         y * cairo_image_surface_get_stride(ref))[x];
                // Cairo ARGB32 pixels are native-endian words with premultiplied colour, alpha in
                // the top byte.
                int a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                int er, eg, eb, ea;
                if (white) {
                    // Over white: premultiplied colour plus the uncovered white.
                    er = r + (255 - a), eg = g + (255 - a), eb = b + (255 - a), ea = 255;
                } else {
                    // Unpremultiplies with rounding, r * 255 / a rounded to nearest; fully
                    // transparent pixels expect black. Colour may differ by 1, alpha must match
                    // exactly.
                    er = a ? (r * 255 + a / 2) / a : 0, eg = a ? (g * 255 + a / 2) / a : 0;
                    eb = a ? (b * 255 + a / 2) / a : 0, ea = a;
                }
                const uint8_t* q = banded.at(x, y);
                if (std::abs(q[0] - er) > 1 || std::abs(q[1] - eg) > 1 || std::abs(q[2] - eb) > 1 || q[3] != ea)
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << (white ? "white" : "transparent");
    }
    cairo_surface_destroy(ref);
}

TEST_F(ScratchDir, TilesWiderThanOneSurfaceJoinWithoutSeam)
{
    // 33,000 pixels wide: two tiles side by side, three rows per band.
    const int w = 33000, h = 9;
    auto draw = [](cairo_t* cr) {
        // A bar across the seam at 32,767 and a one-pixel column on each side of it.
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 32700, 2, 200, 5);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        // The blue column at 32766 is painted after the red bar, so it covers it there; at 32767
        // only row 0 is blue, and rows 2 to 6 stay red up to column 32899.
        cairo_rectangle(cr, 32766, 0, 1, 9);
        cairo_rectangle(cr, 32767, 0, 1, 1);
        cairo_fill(cr);
    };
    std::vector<std::array<uint8_t, 4>> seen;
    FILE* out = std::fopen((mDir / "wide.png").c_str(), "wb");
    PngStreamWriter writer(out, w, h, PngAlpha::Opaque);
    ASSERT_TRUE(writer.begin());
    std::string error;
    ASSERT_TRUE(PngBandRenderer::render(writer, w, h, true, size_t(w) * 4 * 3, draw, error)) << error;
    ASSERT_TRUE(writer.finish());
    std::fclose(out);

    // Decodes the whole file again for each lookup and keeps just the one pixel asked for.
    auto pixel = [&](long long px, long long py) {
        std::array<uint8_t, 4> v{};
        readPngRows((mDir / "wide.png").string(), [&](long long y, const uint8_t* row, long long) {
            if (y == py)
                std::copy(row + px * 4, row + px * 4 + 4, v.begin());
        });
        return v;
    };
    // With no callback every row is still decoded, but only the header is kept.
    PngTestPicture header = readPngRows((mDir / "wide.png").string(), nullptr);
    ASSERT_TRUE(header.ok);
    EXPECT_EQ(header.width, w);
    EXPECT_EQ(header.height, h);
    using P = std::array<uint8_t, 4>;
    EXPECT_EQ(pixel(32766, 8), (P{0, 0, 255, 255}));   // last column of the first tile
    EXPECT_EQ(pixel(32767, 0), (P{0, 0, 255, 255}));   // first column of the second tile
    EXPECT_EQ(pixel(32767, 4), (P{255, 0, 0, 255}));   // the bar goes on across the seam
    EXPECT_EQ(pixel(32899, 6), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixel(32900, 6), (P{255, 255, 255, 255}));
    EXPECT_EQ(pixel(32999, 8), (P{255, 255, 255, 255}));
}

TEST_F(ScratchDir, WriterReportsTheSystemReasonOfAFailedWrite)
{
    // Every write to /dev/full fails with ENOSPC; without buffering the failure shows up at the
    // write call itself, not only when the file is closed.
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    setvbuf(full, nullptr, _IONBF, 0);
    PngStreamWriter writer(full, 300, 300, PngAlpha::Opaque);
    bool ok = writer.begin();
    std::vector<uint32_t> row(300, 0xff123456u);
    // Stops at the first failed row; writeErrno must still hold the system's reason afterwards.
    for (int y = 0; ok && y < 300; ++y)
        ok = writer.writeArgbRow(row.data());
    ok = ok && writer.finish();
    std::fclose(full);
    EXPECT_FALSE(ok);
    EXPECT_EQ(writer.writeErrno(), ENOSPC);
}

// --- ink measurement ------------------------------------------------------------

namespace {

struct MapFixture {
    Map map;
};

} // namespace

TEST(ExportMeasureTest, InkCoversOutlineShadowAndOverflowingCaption)
{
    MapFixture f;
    // An empty map measures to an empty box.
    EXPECT_TRUE(DiagramExporter::measure(f.map, 1).empty());

    ShapeRectangle* r = f.map.addRectangle(100, 100, 200, 160);
    // A 100 x 60 rectangle at (100, 100): ink spans about 100 to 203 across and 100 to 163 down.
    InkBox plain = DiagramExporter::measure(f.map, 1);
    // In device units with the half-pixel offset: the outline's half width
    // out on the left and top, the shadow two units further on the right and
    // bottom; Cairo rounds out to whole units.
    EXPECT_NEAR(plain.x, 100, 1.0);
    EXPECT_NEAR(plain.y, 100, 1.0);
    EXPECT_NEAR(plain.x + plain.width, 203, 1.0);
    EXPECT_NEAR(plain.y + plain.height, 163, 1.0);

    // A word far wider than the box overflows on both sides.
    r->setCaption("Donaudampfschifffahrtsgesellschaftskapitänsmütze");
    InkBox withCaption = DiagramExporter::measure(f.map, 1);
    EXPECT_LT(withCaption.x, plain.x - 50);
    EXPECT_GT(withCaption.x + withCaption.width, plain.x + plain.width + 50);

    // Twice the scale, twice the box (up to Cairo's rounding).
    r->setCaption("");
    InkBox doubled = DiagramExporter::measure(f.map, 2);
    EXPECT_NEAR(doubled.width, 2 * plain.width, 2.0);
    EXPECT_NEAR(doubled.height, 2 * plain.height, 2.0);
}

// --- whole export: bands against one surface --------------------------------------

TEST_F(ScratchDir, ExportInBandsEqualsTheExportAtOnce)
{
    // A diagram with captions and a connection, written by the model itself.
    {
        // The fixture goes out of scope before the export, which reads the diagram back only from
        // the saved file.
        MapFixture f;
        ShapeRectangle* a = f.map.addRectangle(0, 0, 120, 70);
        ShapeRectangle* b = f.map.addRectangle(300, 160, 420, 230);
        a->setCaption("<b>Erster</b> Kasten mit Text");
        b->setCaption("Zweiter");
        Connection* c = f.map.addConnection(a, 1, b, 3);
        ASSERT_NE(c, nullptr);
        c->setCaption("weiter");
        ASSERT_TRUE(f.map.saveMap((mDir / "d.vlm").c_str()));
    }
    ExportOptions options;
    std::string error;
    // Scale 1.5 and a transparent background, so alpha differences between the two outputs count
    // too.
    ASSERT_TRUE(options.parse((mDir / "once.png").string(), "1.5", "none", error));
    ExportResult once = DiagramExporter(options).run((mDir / "d.vlm").string());
    ASSERT_EQ(once.exitCode, 0) << once.message;

    ASSERT_TRUE(options.parse((mDir / "bands.png").string(), "1.5", "none", error));
    DiagramExporter banded(options);
    // Seven rows per band.
    banded.setBandBudget(size_t(once.width) * 4 * 7);
    ExportResult inBands = banded.run((mDir / "d.vlm").string());
    ASSERT_EQ(inBands.exitCode, 0) << inBands.message;

    PngTestImage x = readPng((mDir / "once.png").string());
    PngTestImage y = readPng((mDir / "bands.png").string());
    ASSERT_TRUE(x.header.ok && y.header.ok);
    ASSERT_EQ(x.header.width, y.header.width);
    ASSERT_EQ(x.header.height, y.header.height);
    long differing = 0, inked = 0;
    // Counting pixels with non-zero alpha keeps the comparison from passing on two empty pictures.
    for (size_t i = 0; i < x.rgba.size(); i += 4) {
        if (x.rgba[i + 3] != 0)
            ++inked;
        if (!std::equal(&x.rgba[i], &x.rgba[i] + 4, &y.rgba[i]))
            ++differing;
    }
    EXPECT_GT(inked, 5000);
    EXPECT_EQ(differing, 0);
}
