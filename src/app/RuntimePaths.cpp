/*
 * Works out where the process reads its data and writes its settings from the executable's folder.
 * findDataDir looks for "data/" beside the executable, then under ../share/velmaris, and otherwise
 * falls back to the executable's folder. locateRuntimePaths then keeps the settings in the working
 * directory or moves them to the folder built by userSettingsFolder.
 */
#include "RuntimePaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kDataFolder = "data";
const char* const kAppFolder = "velmaris";

bool isDirectory(const fs::path& p)
{
    std::error_code ec;
    // The error_code overload keeps an unreadable folder from throwing; it simply counts as
    // absent.
    return fs::is_directory(p, ec) && !ec;
}

// A usable base folder: set, not empty and absolute (the XDG rules ignore
// relative values).
bool isAbsoluteFolder(const char* value)
{
    return value && value[0] == '/';
}

std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

RuntimePaths findDataDir(const fs::path& exeDir)
{
    RuntimePaths paths;
    if (exeDir.empty())
        return paths;
    if (isDirectory(exeDir / kDataFolder)) {
        paths.layout = DataLayout::BesideExecutable;
        paths.dataDir = exeDir.lexically_normal();
        return paths;
    }
    const fs::path shared = (exeDir / ".." / "share" / kAppFolder).lexically_normal();
    if (isDirectory(shared / kDataFolder)) {
        paths.layout = DataLayout::Installed;
        paths.dataDir = shared;
        return paths;
    }
    // Layout stays NotFound, but the executable's folder is still used as the data folder.
    paths.dataDir = exeDir.lexically_normal();
    return paths;
}

std::string userSettingsFolder(const char* xdgConfigHome, const char* home)
{
    std::string base;
    if (isAbsoluteFolder(xdgConfigHome))
        base = xdgConfigHome;
    else if (isAbsoluteFolder(home))
        base = withSlash(home) + ".config";
    else
        return std::string();
    // With XDG_CONFIG_HOME "/x/cfg" this gives "/x/cfg/velmaris/"; with it unset and home
    // "/home/u" it gives "/home/u/.config/velmaris/".
    return withSlash(withSlash(base) + kAppFolder);
}

RuntimePaths locateRuntimePaths(const fs::path& exeDir)
{
    RuntimePaths paths = findDataDir(exeDir);

    bool ownFolder = paths.layout != DataLayout::Installed;
    // An empty exeDir skips the write test, so the settings stay in the working directory.
    if (ownFolder && !exeDir.empty() && access(exeDir.c_str(), W_OK) != 0)
        ownFolder = false;
    if (ownFolder)
        return paths;

    const char* home = std::getenv("HOME");
    if (!isAbsoluteFolder(home)) {
        const struct passwd* pw = getpwuid(getuid());
        // A missing passwd entry leaves home null, so only an absolute XDG_CONFIG_HOME can still
        // give a folder; otherwise the result is empty, meaning the working directory.
        home = pw ? pw->pw_dir : nullptr;
    }
    paths.settingsFolder = userSettingsFolder(std::getenv("XDG_CONFIG_HOME"), home);
    return paths;
}
