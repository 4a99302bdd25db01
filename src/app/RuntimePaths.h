// Where the program finds its run-time data (font, icons, guided tour) and
// where it keeps its settings file. Two layouts are known: the build folder,
// with "data/" and "demo/" beside the executable, and an installed program
// (PREFIX/bin/velmaris with its data in PREFIX/share/velmaris). Plain values;
// nothing here changes the process until the entry point applies them.
#pragma once

#include <filesystem>
#include <string>

enum class DataLayout {
    // "data/" lies beside the executable (the build folder).
    BesideExecutable,
    // "data/" lies in ../share/velmaris relative to the executable's folder.
    Installed,
    // Neither: the executable's folder is used, as in the build folder, and
    // the missing files are reported where they are opened.
    NotFound,
};

struct RuntimePaths {
    DataLayout layout = DataLayout::NotFound;
    // The folder that becomes the working directory: the executable's folder
    // or PREFIX/share/velmaris, in lexically normal form. Empty when the
    // executable's folder is unknown.
    std::filesystem::path dataDir;
    // Folder of "velmaris.ini": empty for the working directory, else an
    // absolute path ending in '/'.
    std::string settingsFolder;
};

// The data folder for an executable in `exeDir`, and which layout it has.
// Prefers the folder beside the executable.
RuntimePaths findDataDir(const std::filesystem::path& exeDir);

// The user's settings folder "<config>/velmaris/" after the XDG base
// directory rules: `xdgConfigHome` when it is an absolute path, else
// `home` + "/.config" when `home` is absolute. Either may be null. Empty when
// neither gives an absolute folder.
std::string userSettingsFolder(const char* xdgConfigHome, const char* home);

// The whole decision for the running process: the data folder as above, and
// the settings folder. An installed program keeps its settings in the user's
// settings folder; in the build folder (or without data) the settings stay in
// the working directory as long as the executable's folder is writable, and
// go to the user's settings folder otherwise. The environment variables
// XDG_CONFIG_HOME and HOME (or the password database when HOME is unset)
// name the user's folder; when none of them does, the working directory is
// kept.
RuntimePaths locateRuntimePaths(const std::filesystem::path& exeDir);
