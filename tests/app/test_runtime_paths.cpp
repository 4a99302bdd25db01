// Where the program looks for its data and keeps its settings: the build
// folder and an installed prefix, laid out in a temporary folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RuntimePaths.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder from mkdtemp, and TearDown removes it with everything in it.
class RuntimeLayout : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable array.
        // If it fails, it returns null and the assertion ends SetUp.
        char pattern[] = "/tmp/velmaris-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
    }
    void TearDown() override { fs::remove_all(mRoot); }

    // create_directories also makes missing parents and accepts folders that already exist. All
    // cases of one test share mRoot, so each case uses its own top folder (build, usr, p, q, r) to
    // avoid seeing another case's data.
    void makeDirs(const std::vector<std::string>& relative)
    {
        for (const std::string& r : relative)
            fs::create_directories(mRoot / r);
    }

    fs::path mRoot;
};

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value unsets the variable. The previous value is saved first so the destructor can
    // put it back.
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        // The string from getenv may change after setenv, so it is copied into mOld before the
        // write.
        if (const char* old = getenv(name))
            mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // The variable is put back only if it was set before; otherwise it is removed. Objects are
        // destroyed in reverse order, so stacked ScopedEnv objects restore correctly.
        if (mOld)
            setenv(mName, mOld->c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. String literals do.
    const char* mName;
    std::optional<std::string> mOld;
};

}  // namespace

TEST_F(RuntimeLayout, DataFolderBesideTheExecutableOrInTheSharedFolder)
{
    struct Case {
        const char* what;
        std::vector<std::string> dirs;
        const char* exeDir;
        DataLayout layout;
        const char* dataDir;
    };
    const Case cases[] = {
        {"build folder", {"build/bin/data/fonts"}, "build/bin", DataLayout::BesideExecutable, "build/bin"},
        {"installed", {"usr/bin", "usr/share/velmaris/data/icons"}, "usr/bin", DataLayout::Installed,
         "usr/share/velmaris"},
        {"both: beside wins", {"p/bin/data", "p/share/velmaris/data"}, "p/bin", DataLayout::BesideExecutable,
         "p/bin"},
        {"shared folder without data", {"q/bin", "q/share/velmaris/demo"}, "q/bin", DataLayout::NotFound, "q/bin"},
        {"a file named data does not count", {"r/bin"}, "r/bin", DataLayout::NotFound, "r/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeDirs(c.dirs);
        // Only this case turns data into a regular file, which checks that a data entry must be a
        // folder.
        if (std::string(c.what).find("file named") != std::string::npos)
            fclose(fopen((mRoot / c.exeDir / "data").c_str(), "w"));
        const RuntimePaths paths = findDataDir(mRoot / c.exeDir);
        EXPECT_EQ(paths.layout, c.layout);
        EXPECT_EQ(paths.dataDir, mRoot / c.dataDir);
        // findDataDir leaves the settings folder empty in every case; only locateRuntimePaths
        // fills it.
        EXPECT_EQ(paths.settingsFolder, "");
    }

    // An empty executable path finds nothing and yields an empty data folder.
    const RuntimePaths unknown = findDataDir(fs::path());
    EXPECT_EQ(unknown.layout, DataLayout::NotFound);
    EXPECT_TRUE(unknown.dataDir.empty());
}

TEST(RuntimeSettingsFolder, XdgConfigHomeElseHomeConfig)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/x/cfg", "/home/anna", "/x/cfg/velmaris/"},
        {"/x/cfg/", "/home/anna", "/x/cfg/velmaris/"},
        // The XDG rules ignore a relative or empty value.
        {"cfg", "/home/anna", "/home/anna/.config/velmaris/"},
        {"", "/home/anna/", "/home/anna/.config/velmaris/"},
        {nullptr, "/home/anna", "/home/anna/.config/velmaris/"},
        {nullptr, "anna", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Null values show as "(unset)" so the trace can tell them apart from an empty string.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(userSettingsFolder(c.xdg, c.home), c.folder);
    }
}

TEST_F(RuntimeLayout, InstalledProgramKeepsItsSettingsInTheUserFolder)
{
    makeDirs({"usr/bin", "usr/share/velmaris/data", "build/bin/data"});
    const std::string config = (mRoot / "config").string();
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());

    const RuntimePaths installed = locateRuntimePaths(mRoot / "usr/bin");
    EXPECT_EQ(installed.layout, DataLayout::Installed);
    EXPECT_EQ(installed.settingsFolder, config + "/velmaris/");

    // The build folder keeps the settings in the working directory (tests run
    // with a writable build folder).
    const RuntimePaths build = locateRuntimePaths(mRoot / "build/bin");
    EXPECT_EQ(build.layout, DataLayout::BesideExecutable);
    EXPECT_EQ(build.settingsFolder, "");

    // Without XDG_CONFIG_HOME: HOME/.config.
    ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", (mRoot / "home").c_str());
    EXPECT_EQ(locateRuntimePaths(mRoot / "usr/bin").settingsFolder, (mRoot / "home/.config/velmaris/").string());
}
