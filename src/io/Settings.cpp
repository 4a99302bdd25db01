#include "Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <SimpleIni.h>

#include "SafeFile.h"
#include "corekitc.h"

namespace {

const char* const kIniFile = "velmaris.ini";

// Folder of the settings file for every Settings made from now on.
std::string gSettingsFolder;

// Replaces the settings file with the INI data (UTF-8 with byte order mark)
// atomically, through a symbolic link when the file is one. A settings file
// that is not a regular file is left alone. A failure is reported once per
// Settings object (the file is written at start and at exit) and otherwise
// ignored: the settings are not worth stopping the program for.
void saveIni(const CSimpleIniA& ini, const std::string& path, bool& failureReported)
{
    std::string data;
    if (ini.Save(data, true) < 0) {
        CK_ERROR("Could not format the settings for %s", path.c_str());
        return;
    }
    const corekit::FileResult result = corekit::ReplaceFileAtomically(path, data);
    if (!result.ok() && !failureReported) {
        failureReported = true;
        CK_WARN("Could not write settings file %s: %s (the settings of this run are not kept)", path.c_str(),
                result.reason().c_str());
    }
}

}  // namespace

void setSettingsFolder(const std::string& folder)
{
    gSettingsFolder = folder;
    if (!gSettingsFolder.empty() && gSettingsFolder.back() != '/')
        gSettingsFolder += '/';
}

const std::string& settingsFolder() { return gSettingsFolder; }

Settings::Settings()
    : mShowRaster(true),
      mAlignRaster(true),
      mRenderMode(RENDER_MODE_NULL),
      mShowHexValues(false),
      mUseSounds(false),
      mUseSoundsNow(false),
      mPersistentWorkspace(false),
      mUseFullScreen(false),
      mShowLog(false),
      mLanguage(0),
      mRasterX(10),
      mRasterY(10)
{
    mIniPath = gSettingsFolder;
    reload();
    mUseSoundsNow = mUseSounds;
}

Settings::~Settings() { write(); }

void Settings::reload()
{
    CK_INFO("Reading settings from %svelmaris.ini", mIniPath.c_str());
    const std::string file = mIniPath + kIniFile;
    if (!mIniPath.empty()) {
        // The user's settings folder may not exist yet; if it cannot be made,
        // saving below reports the failure.
        std::error_code ec;
        std::filesystem::create_directories(mIniPath, ec);
    }
    CSimpleIniA ini;
    ini.SetUnicode(true);
    // A missing or unreadable file leaves every value at its default; so does
    // one that is no regular file (a FIFO would block the start) or too large.
    std::string content;
    const corekit::FileResult read = corekit::ReadRegularFile(file, corekit::kSettingsSizeLimit, content);
    if (read.ok())
        ini.LoadData(content.data(), content.size());
    else if (!(read.status == corekit::FileStatus::SystemError && read.error == ENOENT))
        CK_INFO("Settings file %s not read (%s): using the defaults", file.c_str(), read.reason().c_str());

    // The window size of the program does not come from this file.
    (void)ini.GetLongValue("Window", "Width", 1024);
    (void)ini.GetLongValue("Window", "Height", 768);

    mLastOpenPath = ini.GetValue("Path", "LastOpenPath", "");
    mLastSavePath = ini.GetValue("Path", "LastSavePath", "");
    mLastExportPath = ini.GetValue("Path", "LastExportPath", "");
    mLastMapFilename = ini.GetValue("Path", "LastMapFilename", "");
    for (int i = 0; i < 10; ++i) {
        const std::string key = "RecentFile" + std::to_string(i + 1);
        mRecentFile[i] = ini.GetValue("Path", key.c_str(), "");
    }
    CK_INFO("%s", mLastOpenPath.c_str());

    ini.SetValue("Path", "LastOpenPath", mLastOpenPath.c_str());
    ini.SetLongValue("window", "height", 720, "; Fensterhöhe");
    saveIni(ini, file, mWriteFailureReported);

    mRasterX = mRasterY = mAlignRaster ? 10 : 1;
}

void Settings::write()
{
    CK_INFO("Writing settings to %svelmaris.ini", mIniPath.c_str());
    CSimpleIniA ini;
    ini.SetUnicode(true);
    ini.SetValue("Path", "LastOpenPath", mLastOpenPath.c_str());
    ini.SetValue("Path", "LastSavePath", mLastSavePath.c_str());
    ini.SetValue("Path", "LastExportPath", mLastExportPath.c_str());
    ini.SetValue("Path", "LastMapFilename", mLastMapFilename.c_str());
    for (int i = 0; i < 10; ++i) {
        const std::string key = "RecentFile" + std::to_string(i + 1);
        ini.SetValue("Path", key.c_str(), mRecentFile[i].c_str());
    }
    saveIni(ini, mIniPath + kIniFile, mWriteFailureReported);
}
