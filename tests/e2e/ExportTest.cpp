// End-to-end: "velmaris --export" on the built program without a display.
// Each test runs a copy of the program in a temporary directory with DISPLAY
// unset and checks the exit code, the operator messages and the file written:
// PNG size, margins and pixels, SVG as XML, PDF page size, refused calls,
// unwritable targets, and a picture beyond Cairo's surface limit with its
// peak memory.
#include <gtest/gtest.h>

#include <mxml.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../export/PngTestReader.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One rectangle of the fixture diagrams.
std::string rectangle(int id, int x1, int y1, int x2, int y2, const char* fill, const char* caption)
{
    std::ostringstream s;
    s << "\t<Shape Id=\"" << id << "\" Name=\"R" << id << "\" Type=\"Rectangle\" " << fill << " Layer=\"0\">"
      << caption << "\n\t\t<Nodes>\n"
      << "\t\t\t<Node Id=\"0\" X=\"" << x1 << "\" Y=\"" << y1 << "\"/>\n"
      << "\t\t\t<Node Id=\"1\" X=\"" << x2 << "\" Y=\"" << y1 << "\"/>\n"
      << "\t\t\t<Node Id=\"2\" X=\"" << x2 << "\" Y=\"" << y2 << "\"/>\n"
      << "\t\t\t<Node Id=\"3\" X=\"" << x1 << "\" Y=\"" << y2 << "\"/>\n"
      << "\t\t</Nodes>\n\t\t<ConnectionNodes>\n";
    for (int k = 0; k < 4; ++k)
        s << "\t\t\t<Node Id=\"" << k << "\" Name=\"\" Edge=\"" << k << "\" Percent=\"50\"/>\n";
    s << "\t\t</ConnectionNodes>\n\t</Shape>\n";
    return s.str();
}

std::string connection(int id, int fromShape, int fromNode, int toShape, int toNode)
{
    std::ostringstream s;
    s << "\t<Connection Id=\"" << id << "\" Name=\"C" << id
      << "\" BorderRed=\"0\" BorderGreen=\"0\" BorderBlue=\"0\" Layer=\"0\">\n\t\t<ConnectionNodes>\n"
      << "\t\t\t<Node ShapeId=\"" << fromShape << "\" Id=\"" << fromNode << "\"/>\n"
      << "\t\t\t<Node ShapeId=\"" << toShape << "\" Id=\"" << toNode << "\"/>\n"
      << "\t\t</ConnectionNodes>\n\t</Connection>\n";
    return s.str();
}

std::string diagram(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n" + body + "<MapInitScript>\n</MapInitScript>\n</Map>\n";
}

// Red rectangle A (100,100)-(200,160) joined from its right side to the left
// side of blue rectangle B (300,100)-(400,160): the line runs at y = 130 and
// ends in a filled arrow head whose tip touches B. A's top-left outline is
// the ink's top-left corner; B's shadow its bottom-right.
const std::string kFixture = diagram(rectangle(1, 100, 100, 200, 160, R"(FillRed="1" FillGreen="0" FillBlue="0")", "A") +
                                     rectangle(2, 300, 100, 400, 160, R"(FillRed="0" FillGreen="0" FillBlue="1")", "B") +
                                     connection(3, 1, 1, 2, 3));

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
    long peakRssKiB = 0;
};

struct RunSetup {
    // Run as this user (through setpriv) when not empty.
    bool asNobody = false;
    // File-size limit in bytes for the program, 0 for none.
    rlim_t fileSizeLimit = 0;
};

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() / ("velmaris-export-e2e-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        std::error_code ec;
        fs::remove_all(mDir, ec);
        mWork = mDir / "work";
        mProgramDir = mDir / "app" / "bin";
        fs::create_directories(mWork);
        fs::create_directories(mProgramDir);
        fs::copy_file(VELMARIS_EXE, mProgramDir / "velmaris");
        fs::create_directory_symlink(fs::path(VELMARIS_RUNTIME_DIR) / "data", mProgramDir / "data");
        std::ofstream(mWork / "fixture.vlm") << kFixture;
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!HasFailure())
            fs::remove_all(mDir, ec);
    }

    // Runs the program from the work directory with DISPLAY unset; killed
    // after 120 seconds.
    Outcome run(std::vector<std::string> args, const RunSetup& setup = {})
    {
        args.insert(args.begin(), (mProgramDir / "velmaris").string());
        if (setup.asNobody) {
            const std::vector<std::string> prefix = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                                     "--clear-groups", "--"};
            args.insert(args.begin(), prefix.begin(), prefix.end());
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const fs::path outFile = mDir / "stdout.txt";
        const fs::path errFile = mDir / "stderr.txt";
        pid_t pid = fork();
        if (pid == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(mWork.c_str()) != 0)
                _exit(126);
            // No display of any kind.
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            if (setup.fileSizeLimit != 0) {
                struct rlimit limit = {setup.fileSizeLimit, setup.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        auto start = std::chrono::steady_clock::now();
        while (wait4(pid, &status, WNOHANG, &usage) != pid) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) {
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                ADD_FAILURE() << "velmaris did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Outcome o;
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = readFile(outFile);
        o.err = readFile(errFile);
        o.peakRssKiB = usage.ru_maxrss;
        return o;
    }

    std::vector<std::string> workEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(mWork))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path mDir;
    fs::path mWork;
    fs::path mProgramDir;
};

// The box of the pixels that are not the background.
struct InkRect {
    long long left = -1, top = -1, right = -1, bottom = -1;  // inclusive
};

InkRect inkOf(const PngTestImage& image)
{
    InkRect r;
    for (long long y = 0; y < image.header.height; ++y)
        for (long long x = 0; x < image.header.width; ++x) {
            const uint8_t* p = image.at(x, y);
            bool background = image.header.hasAlpha ? p[3] == 0 : (p[0] == 255 && p[1] == 255 && p[2] == 255);
            if (background)
                continue;
            if (r.left < 0 || x < r.left)
                r.left = x;
            if (r.right < 0 || x > r.right)
                r.right = x;
            if (r.top < 0)
                r.top = y;
            r.bottom = y;
        }
    return r;
}

using Rgba = std::array<int, 4>;

Rgba pixel(const PngTestImage& image, long long x, long long y)
{
    const uint8_t* p = image.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Whether two colours differ by at most `tolerance` in every channel.
bool near(const Rgba& a, const Rgba& b, int tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

std::string show(const Rgba& c)
{
    return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
           std::to_string(c[3]) + ")";
}

// Parses the file strictly: any error of the parser counts.
bool parsesAsXml(const fs::path& path, std::string& rootName, std::string& width, std::string& height)
{
    static thread_local bool failed;
    failed = false;
    mxmlSetErrorCallback([](const char*) { failed = true; });
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    mxml_node_t* tree = mxmlLoadFile(nullptr, f, MXML_OPAQUE_CALLBACK);
    std::fclose(f);
    mxmlSetErrorCallback(nullptr);
    if (!tree)
        return false;
    mxml_node_t* svg = mxmlFindElement(tree, tree, "svg", nullptr, nullptr, MXML_DESCEND);
    if (svg) {
        rootName = mxmlGetElement(svg);
        const char* w = mxmlElementGetAttr(svg, "width");
        const char* h = mxmlElementGetAttr(svg, "height");
        width = w ? w : "";
        height = h ? h : "";
    }
    mxmlDelete(tree);
    return !failed && svg != nullptr;
}

// The MediaBox of every page object and the number of pages of a PDF that
// Cairo wrote (its page dictionaries are plain text).
struct PdfPages {
    int pages = 0;
    std::vector<std::string> mediaBoxes;
};

PdfPages pdfPages(const std::string& pdf)
{
    PdfPages p;
    std::regex page(R"(/Type\s*/Page[^s])");
    p.pages = static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
    std::regex box(R"(/MediaBox\s*\[\s*([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it)
        p.mediaBoxes.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str());
    return p;
}

} // namespace

TEST_F(Export, WritesPngSvgAndPdfWithoutADisplay)
{
    Outcome png = run({"--export", "bild.png", "fixture.vlm"});
    ASSERT_EQ(png.exitCode, 0) << png.err << png.out;
    PngTestImage image = readPng((mWork / "bild.png").string());
    ASSERT_TRUE(image.header.ok);
    EXPECT_FALSE(image.header.hasAlpha);
    EXPECT_NE(png.err.find("Exportiert: bild.png (" + std::to_string(image.header.width) + " x " +
                           std::to_string(image.header.height) + " Pixel)"),
              std::string::npos)
        << png.err;

    // The ink spans A's outline (x = 100, y = 100) to B's shadow (402.5,
    // 162.5): about 304 x 64 units, with 20 units of margin on every side.
    InkRect ink = inkOf(image);
    EXPECT_NEAR(ink.left, 20, 1);
    EXPECT_NEAR(ink.top, 20, 1);
    EXPECT_NEAR(image.header.width - 1 - ink.right, 20, 1);
    EXPECT_NEAR(image.header.height - 1 - ink.bottom, 20, 1);
    EXPECT_NEAR(image.header.width, 304 + 40, 2);
    EXPECT_NEAR(image.header.height, 64 + 40, 2);

    // World point to pixel: A's left outline is the first ink column, its top
    // outline the first ink row.
    auto at = [&](double wx, double wy) { return pixel(image, ink.left + long(wx - 100), ink.top + long(wy - 100)); };
    const struct {
        const char* what;
        double x, y;
        Rgba colour;
        int tolerance;
    } points[] = {
        {"A's fill", 120, 110, {255, 0, 0, 255}, 0},
        {"B's fill", 380, 110, {0, 0, 255, 255}, 0},
        {"A's left outline", 100, 130, {0, 0, 0, 255}, 40},
        {"A's top outline", 150, 100, {0, 0, 0, 255}, 40},
        {"A's drop shadow", 201, 150, {204, 204, 204, 255}, 3},
        {"the line", 250, 130, {0, 0, 0, 255}, 40},
        {"inside the arrow head", 293, 128, {0, 0, 0, 255}, 60},
        {"beside the arrow head", 293, 120, {255, 255, 255, 255}, 0},
    };
    for (const auto& p : points)
        EXPECT_TRUE(near(at(p.x, p.y), p.colour, p.tolerance)) << p.what << ": " << show(at(p.x, p.y));
    for (auto [x, y] : {std::pair<long long, long long>{3, 3}, {image.header.width - 4, image.header.height - 4}})
        EXPECT_EQ(pixel(image, x, y), (Rgba{255, 255, 255, 255})) << "margin " << x << "," << y;

    // The vector formats get the same page size, in pixels and points.
    Outcome svg = run({"--export", "bild.SVG", "fixture.vlm"});
    ASSERT_EQ(svg.exitCode, 0) << svg.err;
    std::string root, width, height;
    EXPECT_TRUE(parsesAsXml(mWork / "bild.SVG", root, width, height));
    EXPECT_EQ(root, "svg");
    EXPECT_EQ(width, std::to_string(image.header.width) + "px");
    EXPECT_EQ(height, std::to_string(image.header.height) + "px");

    Outcome pdf = run({"--export", "bild.pdf", "fixture.vlm"});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    std::string bytes = readFile(mWork / "bild.pdf");
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    PdfPages pages = pdfPages(bytes);
    EXPECT_EQ(pages.pages, 1);
    ASSERT_FALSE(pages.mediaBoxes.empty());
    for (const std::string& box : pages.mediaBoxes)
        EXPECT_EQ(box, "0 0 " + std::to_string(image.header.width) + " " + std::to_string(image.header.height));

    // Neither a settings file nor a temporary file is left behind.
    EXPECT_FALSE(fs::exists(mProgramDir / "velmaris.ini"));
    EXPECT_FALSE(fs::exists(mWork / "velmaris.ini"));
    EXPECT_EQ(workEntries(), (std::vector<std::string>{"bild.SVG", "bild.pdf", "bild.png", "fixture.vlm"}));
}

TEST_F(Export, ScaleTwoDoublesThePictureAndNoneLeavesTheMarginTransparent)
{
    ASSERT_EQ(run({"--export", "eins.png", "fixture.vlm"}).exitCode, 0);
    Outcome o = run({"--export", "zwei.png", "--export-scale", "2", "--export-background", "none", "fixture.vlm"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    PngTestImage one = readPng((mWork / "eins.png").string());
    PngTestImage two = readPng((mWork / "zwei.png").string());
    ASSERT_TRUE(one.header.ok && two.header.ok);
    EXPECT_NEAR(two.header.width, 2 * one.header.width, 2);
    EXPECT_NEAR(two.header.height, 2 * one.header.height, 2);

    EXPECT_TRUE(two.header.hasAlpha);
    InkRect ink = inkOf(two);
    EXPECT_NEAR(ink.left, 40, 2);
    EXPECT_NEAR(ink.top, 40, 2);
    EXPECT_NEAR(two.header.width - 1 - ink.right, 40, 2);
    EXPECT_NEAR(two.header.height - 1 - ink.bottom, 40, 2);
    EXPECT_EQ(pixel(two, 5, 5)[3], 0);
    // A's fill, 20 units right of and 10 below its corner, is opaque red.
    EXPECT_EQ(pixel(two, ink.left + 40, ink.top + 20), (Rgba{255, 0, 0, 255}));
}

TEST_F(Export, EmptyDiagramGivesTheMarginOnly)
{
    std::ofstream(mWork / "leer.vlm") << diagram("");
    Outcome o = run({"--export", "leer.png", "leer.vlm"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    PngTestImage image = readPng((mWork / "leer.png").string());
    ASSERT_TRUE(image.header.ok);
    EXPECT_EQ(image.header.width, 40);
    EXPECT_EQ(image.header.height, 40);
    EXPECT_EQ(inkOf(image).left, -1);

    ASSERT_EQ(run({"--export", "leer.pdf", "leer.vlm"}).exitCode, 0);
    PdfPages pages = pdfPages(readFile(mWork / "leer.pdf"));
    EXPECT_EQ(pages.pages, 1);
    ASSERT_FALSE(pages.mediaBoxes.empty());
    EXPECT_EQ(pages.mediaBoxes.front(), "0 0 40 40");
    ASSERT_EQ(run({"--export", "leer.svg", "leer.vlm"}).exitCode, 0);
    std::string root, width, height;
    EXPECT_TRUE(parsesAsXml(mWork / "leer.svg", root, width, height));
}

TEST_F(Export, InvalidCallsExitTwoWithTheReasonAndWriteNothing)
{
    std::ofstream(mWork / "kaputt.vlm") << "<Map><Shape";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--export", "out.png"}, "--export braucht eine .vlm-Datei"},
        {{"--export", "out.png", "fixture.vlm", "zwei.vlm"}, "Nur eine .vlm-Datei kann angegeben werden"},
        {{"fixture.vlm", "--export"}, "--export braucht eine Ausgabedatei (.png, .svg oder .pdf)"},
        {{"--export", "--export-scale", "2", "fixture.vlm"}, "--export braucht eine Ausgabedatei (.png, .svg oder .pdf)"},
        {{"--export", "out.gif", "fixture.vlm"}, "--export: unbekanntes Format von \"out.gif\" (erlaubt: .png, .svg, .pdf)"},
        {{"--export", "out", "fixture.vlm"}, "--export: unbekanntes Format von \"out\" (erlaubt: .png, .svg, .pdf)"},
        {{"--export", "out.png", "--export-scale", "0", "fixture.vlm"}, "--export-scale braucht einen positiven Faktor"},
        {{"--export", "out.png", "--export-scale", "-2", "fixture.vlm"}, "--export-scale braucht einen positiven Faktor"},
        {{"--export", "out.png", "--export-scale", "abc", "fixture.vlm"}, "--export-scale braucht einen positiven Faktor"},
        {{"--export", "out.png", "fixture.vlm", "--export-scale"}, "--export-scale braucht einen positiven Faktor"},
        {{"--export", "out.png", "--export-background", "rot", "fixture.vlm"}, "--export-background braucht white oder none"},
        {{"--export", "out.png", "fehlt.vlm"}, "Datei \"" + (mWork / "fehlt.vlm").string() + "\" kann nicht geladen werden"},
        {{"--export", "out.png", "kaputt.vlm"}, "Datei \"" + (mWork / "kaputt.vlm").string() + "\" kann nicht geladen werden"},
        {{"--export", "out.png", "--export-scale", "1e9", "fixture.vlm"}, "--export-scale verkleinern"},
    };
    for (const Case& c : cases) {
        Outcome o = run(c.args);
        EXPECT_EQ(o.exitCode, 2) << c.args[0] << " " << c.args[1];
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(workEntries(), (std::vector<std::string>{"fixture.vlm", "kaputt.vlm"})) << c.args[1];
    }
    // The loader's own line for a file that is not XML.
    Outcome broken = run({"--export", "out.png", "kaputt.vlm"});
    EXPECT_NE(broken.out.find("ERROR\n"), std::string::npos) << broken.out;
}

TEST_F(Export, UnwritableTargetExitsOneAndLeavesNoFile)
{
    // A folder the user may not write into (the tests run as root, who may).
    fs::create_directory(mWork / "gesperrt");
    fs::permissions(mWork / "gesperrt", fs::perms(0755));
    for (const fs::path& dir : {mDir, mDir / "app", mProgramDir, mWork})
        fs::permissions(dir, fs::perms(0755));
    fs::permissions(mProgramDir / "velmaris", fs::perms(0755));
    fs::permissions(mWork / "fixture.vlm", fs::perms(0644));
    Outcome o = run({"--export", (mWork / "gesperrt" / "bild.png").string(), "fixture.vlm"}, {.asNobody = true});
    EXPECT_EQ(o.exitCode, 1) << o.err << o.out;
    EXPECT_NE(o.err.find("Kann \"" + (mWork / "gesperrt" / "bild.png").string() +
                         "\" nicht schreiben: Permission denied"),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(fs::is_empty(mWork / "gesperrt"));

    // A file-size limit stops the writing half-way: the old file stays as
    // it was and no temporary file remains; the same for every format.
    for (const char* name : {"alt.png", "alt.svg", "alt.pdf"}) {
        std::ofstream(mWork / name) << "alter Inhalt";
        Outcome limited = run({"--export", name, "--export-scale", "4", "fixture.vlm"}, {.fileSizeLimit = 2000});
        EXPECT_EQ(limited.exitCode, 1) << name << limited.err;
        EXPECT_NE(limited.err.find(std::string("Kann \"") + name + "\" nicht schreiben: File too large"),
                  std::string::npos)
            << limited.err;
        EXPECT_EQ(readFile(mWork / name), "alter Inhalt") << name;
    }
    EXPECT_EQ(workEntries(),
              (std::vector<std::string>{"alt.pdf", "alt.png", "alt.svg", "fixture.vlm", "gesperrt"}));

    // A folder or device in place of the file is not replaced.
    fs::create_directory(mWork / "ordner.png");
    Outcome folder = run({"--export", "ordner.png", "fixture.vlm"});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_TRUE(fs::is_directory(mWork / "ordner.png"));
}

TEST_F(Export, PictureBeyondTheSurfaceLimitIsStreamedWithBoundedMemory)
{
    // Two rectangles 40,000 units apart horizontally and 3,000 vertically:
    // about 40,100 x 3,100 pixels, wider than one Cairo surface may be and
    // about 500 MB as raw pixels.
    std::ofstream(mWork / "weit.vlm") << diagram(rectangle(1, 0, 0, 100, 60, R"(FillRed="1" FillGreen="0" FillBlue="0")", "") +
                                                 rectangle(2, 40000, 3000, 40100, 3060, R"(FillRed="0" FillGreen="1" FillBlue="0")", ""));
    Outcome o = run({"--export", "weit.png", "weit.vlm"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    long long rawMiB = 0;
    Rgba farFill{}, nearFill{};
    long long width = 0;
    PngTestPicture header = readPngRows((mWork / "weit.png").string(), [&](long long y, const uint8_t* row, long long w) {
        width = w;
        // Fills 20 units inside each rectangle; the ink starts 20 pixels in.
        if (y == 20 + 20) {
            const uint8_t* p = row + (20 + 20) * 4;
            nearFill = {p[0], p[1], p[2], p[3]};
        }
        if (y == 20 + 3000 + 20) {
            const uint8_t* p = row + (20 + 40000 + 20) * 4;
            farFill = {p[0], p[1], p[2], p[3]};
        }
    });
    ASSERT_TRUE(header.ok);
    EXPECT_GT(header.width, 32767);
    EXPECT_NEAR(header.width, 40100 + 3 + 40, 2);
    EXPECT_NEAR(header.height, 3060 + 3 + 40, 2);
    EXPECT_EQ(nearFill, (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(farFill, (Rgba{0, 255, 0, 255}));
    rawMiB = header.width * header.height * 4 / (1 << 20);
    // Peak memory stays a fraction of the picture: a band of pixels and the
    // program itself.
    long peakMiB = o.peakRssKiB / 1024;
    RecordProperty("peak_rss_mib", std::to_string(peakMiB));
    RecordProperty("raw_picture_mib", std::to_string(rawMiB));
    EXPECT_LT(peakMiB, 250) << "raw picture " << rawMiB << " MiB";
    EXPECT_LT(peakMiB * 2, rawMiB);
}
