/*
 * Names, writes and checks per-document recovery files. fileFor joins the document's stem with a
 * hash of its full path, so same-named documents in different folders get different files. write
 * runs prepareFolder, then the map's own copy writer, and takes the map's error text on failure.
 * isNewer compares modification times.
 */
#include "RecoveryFile.h"

#include "Map.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace recovery {

namespace {

// 64-bit FNV-1a: a stable name part per document path.
uint64_t hashPath(const std::string& text) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// The file name without folder and without ".vlm".
std::string stemOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The length must exceed 4, so a name that is just ".vlm" is kept whole.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vlm") == 0) name.resize(name.size() - 4);
    return name;
}

// Creates every missing folder of `path` with mode 0700.
bool makeFolders(const std::string& path, std::string& error) {
    // Stops at each '/' and at the end of the path and creates that prefix; starting at 1 skips
    // the root, and EEXIST counts as success.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::strerror(errno);
            return false;
        }
    }
    struct stat info;
    // A file already at the full path passes mkdir with EEXIST, so only this stat rejects it.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "not a folder: " + path;
        return false;
    }
    return true;
}

bool modificationTime(const std::string& path, struct timespec& out) {
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0) return false;
    out = info.st_mtim;
    return true;
}

}  // namespace

std::string folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/velmaris";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/velmaris";
    return std::string();
}

std::string fileFor(const std::string& folder, const std::string& document) {
    if (document.empty()) return folder + "/Unbenannt.vlm";
    char hash[17];
    // Sixteen hex digits plus the terminating NUL fill the 17-byte buffer; a hash of 0xab gives
    // "00000000000000ab".
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(hashPath(document)));
    return folder + "/" + stemOf(document) + "-" + hash + ".vlm";
}

bool prepareFolder(const std::string& file, std::string& error) {
    const size_t slash = file.find_last_of('/');
    // No slash, or a slash at index 0, means the file lies in the working or root folder, which
    // need no creating.
    return slash == std::string::npos || slash == 0 || makeFolders(file.substr(0, slash), error);
}

bool write(Map& map, const std::string& file, std::string& error) {
    if (!prepareFolder(file, error)) return false;
    if (!map.writeMapCopy(file.c_str())) {
        error = map.mFileError;
        return false;
    }
    return true;
}

bool remove(const std::string& file) {
    return std::remove(file.c_str()) == 0 || errno == ENOENT;
}

bool isNewer(const std::string& file, const std::string& document) {
    struct timespec saved, original;
    if (!modificationTime(file, saved)) return false;
    // A missing or unnamed document counts as older, so an existing recovery file is then offered.
    if (!modificationTime(document, original)) return true;
    if (saved.tv_sec != original.tv_sec) return saved.tv_sec > original.tv_sec;
    return saved.tv_nsec > original.tv_nsec;
}

}  // namespace recovery
