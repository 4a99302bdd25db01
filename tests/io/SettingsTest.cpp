// The settings file: what a run leaves in "velmaris.ini" at start and at exit,
// read back byte for byte in a temporary working directory, or in a settings
// folder of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Settings.h"
#include "corekitc.h"
#include "ShapeRectangle.h"
#include "SnapGrid.h"

namespace fs = std::filesystem;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// Runs each test in a fresh temporary directory, as the program runs in its
// own directory.
class SettingsFile : public testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of the pattern in place, so the pattern must be a writable array
    // and not a literal. If mkdtemp fails, ASSERT_NE returns from SetUp before the working
    // directory changes. The old directory is saved first so that TearDown can step back out of
    // the temporary one.
    void SetUp() override
    {
        mOldDir = fs::current_path();
        char pattern[] = "/tmp/velmaris-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        fs::current_path(mDir);
    }
    void TearDown() override
    {
        // This steps back to the old directory before remove_all, so the directory being removed
        // is not the current one.
        fs::current_path(mOldDir);
        fs::remove_all(mDir);
    }

    static std::string readFile()
    {
        // The relative name resolves in the current directory, which is the temporary one. Binary
        // mode keeps line ends exact for byte-for-byte comparison, and a missing file yields an
        // empty string.
        std::ifstream in("velmaris.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeFile(const std::string& content)
    {
        std::ofstream out("velmaris.ini", std::ios::binary);
        out << content;
    }

    fs::path mOldDir;
    fs::path mDir;
};

// This builds the exact file a Settings leaves when destroyed: only the [Path] section, with four
// path keys and RecentFile1 to RecentFile10. The loop adds 2 through 10, making 14 key lines in
// all. For example, ("/neu", "eins.vlm") fills only LastOpenPath and RecentFile1.
std::string pathSectionAtExit(const std::string& lastOpen, const std::string& recent1)
{
    std::string s = kBom + "[Path]\n";
    s += "LastOpenPath = " + lastOpen + "\n";
    s += "LastSavePath = \n";
    s += "LastExportPath = \n";
    s += "LastMapFilename = \n";
    s += "RecentFile1 = " + recent1 + "\n";
    for (int i = 2; i <= 10; ++i)
        s += "RecentFile" + std::to_string(i) + " = \n";
    return s;
}

}  // namespace

TEST_F(SettingsFile, FirstStartCreatesFileAndExitLeavesOnlyPathSection)
{
    {
        Settings settings;
        EXPECT_EQ(readFile(), kBom + "[Path]\nLastOpenPath = \n\n\n[window]\n\n; Fensterhöhe\nheight = 720\n");
        EXPECT_EQ(settings.mRasterX, 10);
        EXPECT_EQ(settings.mRasterY, 10);
    }
    EXPECT_EQ(readFile(), pathSectionAtExit("", ""));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::current_path()), fs::directory_iterator()), 1);
}

// The constructor reads [Path] and writes the height into the existing [Window] section, matching
// the section name without case. Each section gets one more blank line before the next header. At
// exit the other sections are dropped.
TEST_F(SettingsFile, PathValuesSurviveOtherSectionsOnlyTheStart)
{
    writeFile(kBom +
              "[Path]\nLastOpenPath = /home/anna/plan.vlm\nRecentFile1 = /home/anna/alt.vlm\n\n"
              "[Window]\nWidth = 1280\nHeight = 900\n\n[Extra]\nfarbe = blau\n");
    {
        Settings settings;
        EXPECT_EQ(settings.mLastOpenPath, "/home/anna/plan.vlm");
        EXPECT_EQ(settings.mRecentFile[0], "/home/anna/alt.vlm");
        EXPECT_EQ(settings.mRecentFile[1], "");
        // The window height is replaced in place; everything else stays.
        EXPECT_EQ(readFile(), kBom +
                                  "[Path]\nLastOpenPath = /home/anna/plan.vlm\nRecentFile1 = /home/anna/alt.vlm\n\n\n"
                                  "[Window]\nWidth = 1280\nHeight = 720\n\n\n[Extra]\nfarbe = blau\n");
    }
    EXPECT_EQ(readFile(), pathSectionAtExit("/home/anna/plan.vlm", "/home/anna/alt.vlm"));
}

// This file has no kBom prefix and uses upper-case names, yet it is still read. RECENTFILE10 lands
// at index 9 because mRecentFile counts from zero.
TEST_F(SettingsFile, NamesCompareWithoutCase)
{
    writeFile("[PATH]\nlastopenpath = /daten\nRECENTFILE10 = zehn.vlm\n");
    Settings settings;
    EXPECT_EQ(settings.mLastOpenPath, "/daten");
    EXPECT_EQ(settings.mRecentFile[9], "zehn.vlm");
}

TEST_F(SettingsFile, GridSpacingIsTenWhateverTheFileSays)
{
    // Both values are ignored: RasterX 3 still yields 10, and AlignRaster 0 still yields true.
    writeFile("[Raster]\nRasterX = 3\nAlignRaster = 0\n");
    Settings settings;
    EXPECT_EQ(settings.mRasterX, 10);
    EXPECT_EQ(settings.mRasterY, 10);
    EXPECT_TRUE(settings.mAlignRaster);
}

TEST_F(SettingsFile, ChangedMembersAreWrittenAtExit)
{
    {
        Settings settings;
        settings.mLastOpenPath = "/neu";
        settings.mRecentFile[0] = "eins.vlm";
    }
    EXPECT_EQ(readFile(), pathSectionAtExit("/neu", "eins.vlm"));
    // A second Settings in the same directory reads back what the first one wrote at exit.
    Settings again;
    EXPECT_EQ(again.mLastOpenPath, "/neu");
}

TEST_F(SettingsFile, ShapesSnapToTheSettingsGrid)
{
    Settings settings;
    // SetSnapGrid keeps pointers to the settings' spacing, so when reload later changes mRasterX,
    // snapping follows without a second call.
    SetSnapGrid(&settings.mRasterX, &settings.mRasterY);
    ShapeRectangle rect(0, 0, 100, 50, 0);
    // move takes grid steps: at spacing 10, (2, 1) moves the node to (20, 10). At spacing 1 the
    // same call moves it by (2, 1), to (22, 11).
    rect.move(2, 1);
    EXPECT_EQ(rect.mShapeNodes[0]->mX, 20);
    EXPECT_EQ(rect.mShapeNodes[0]->mY, 10);

    // With alignment off the spacing is 1: snapping only rounds to whole units.
    settings.mAlignRaster = false;
    settings.reload();
    EXPECT_EQ(settings.mRasterX, 1);
    rect.move(2, 1);
    EXPECT_EQ(rect.mShapeNodes[0]->mX, 22);
    EXPECT_EQ(rect.mShapeNodes[0]->mY, 11);
    rect.setDiffStartPosition(22 + 13.5, 11 + 4);
    EXPECT_DOUBLE_EQ(rect.mTmpXDiff, 14.5);
    EXPECT_DOUBLE_EQ(rect.mTmpYDiff, 5);
    double stepX = 0, stepY = 0;
    EXPECT_TRUE(rect.testDiffPosition(22 + 13.5 + 3, 11 + 4, stepX, stepY));
    EXPECT_DOUBLE_EQ(stepX, 3);
    EXPECT_DOUBLE_EQ(stepY, 0);
    // After the release the spacing reads 10 again, even though mRasterX is still 1.
    ReleaseSnapGrid(&settings.mRasterX);
    EXPECT_EQ(SnapGridSpacing(true), 10);
}

namespace {

// The settings in a folder of their own (an installed program's user folder),
// with the debug log captured in a temporary file.
class SettingsFolder : public SettingsFile {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that the temporary directory is current. The current debug
        // output is saved so TearDown can restore it.
        SettingsFile::SetUp();
        mLog = tmpfile();
        ASSERT_NE(mLog, nullptr);
        mSavedOut = corekit_debug_out;
        ckSetDebugOut(mLog);
    }
    void TearDown() override
    {
        // The folder is reset so later tests use the working directory again. The debug output is
        // restored before fclose so that nothing writes to a closed stream, and the base TearDown
        // runs last because it removes the directory.
        setSettingsFolder("");
        ckSetDebugOut(mSavedOut);
        fclose(mLog);
        SettingsFile::TearDown();
    }
    std::string log()
    {
        // fflush pushes buffered log writes into the file and rewind goes back to its start; the
        // file is then read in chunks of 4096 bytes.
        fflush(mLog);
        rewind(mLog);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, mLog)) > 0)
            text.append(buffer, n);
        return text;
    }
    static std::string readFrom(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static int count(const std::string& text, const std::string& what)
    {
        int n = 0;
        // The search resumes one byte after each match, so overlapping matches count: "aa" occurs
        // twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    FILE* mLog = nullptr;
    FILE* mSavedOut = nullptr;
};

}  // namespace

TEST_F(SettingsFolder, FileLivesInTheChosenFolderWhichIsCreated)
{
    // No trailing slash: one is added. Two levels that do not exist yet.
    const fs::path folder = mDir / "config" / "velmaris";
    // Neither level exists yet; the folder setting itself gets a trailing slash, as the next line
    // checks.
    setSettingsFolder(folder.string());
    EXPECT_EQ(settingsFolder(), folder.string() + "/");
    {
        Settings settings;
        EXPECT_EQ(settings.mIniPath, folder.string() + "/");
        settings.mLastOpenPath = "/plaene";
    }
    // The file is written only in the chosen folder, never in the working directory.
    EXPECT_EQ(readFrom(folder / "velmaris.ini"), pathSectionAtExit("/plaene", ""));
    EXPECT_FALSE(fs::exists(mDir / "velmaris.ini"));
    const std::string text = log();
    EXPECT_NE(text.find("Reading settings from " + folder.string() + "/velmaris.ini"), std::string::npos) << text;
    EXPECT_NE(text.find("Writing settings to " + folder.string() + "/velmaris.ini"), std::string::npos) << text;
    EXPECT_EQ(count(text, "Could not write settings file"), 0) << text;

    // The next run reads what the last one wrote.
    Settings again;
    EXPECT_EQ(again.mLastOpenPath, "/plaene");
}

TEST_F(SettingsFolder, UnwritableFileIsReportedOnceAndTheDefaultsStay)
{
    // A regular file where the folder should be: the folder cannot be made
    // and nothing can be written, whoever runs the test.
    writeFile("kein Ordner");
    // A regular file already sits at mDir/velmaris.ini, so this folder path can never be created.
    setSettingsFolder((mDir / "velmaris.ini" / "velmaris").string());
    {
        Settings settings;
        EXPECT_EQ(settings.mLastOpenPath, "");
        EXPECT_EQ(settings.mRasterX, 10);
        settings.mLastOpenPath = "/verloren";
        // The constructor, reload and destructor each try to write, yet the failure is logged
        // exactly once, and the defaults from construction stay.
        settings.reload();
    }
    const std::string text = log();
    EXPECT_EQ(count(text, "Could not write settings file"), 1) << text;
    EXPECT_NE(text.find("warn: Could not write settings file " + mDir.string() + "/velmaris.ini/velmaris/velmaris.ini"),
              std::string::npos)
        << text;
    // The file standing in the way is left untouched.
    EXPECT_EQ(readFile(), "kein Ordner");
}
