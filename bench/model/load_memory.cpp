// Memory of loading a diagram: the growth of the resident memory at its peak
// during Map::loadMap and what stays after it (the live diagram), each also
// against the file size. One load per process, so the peak is this load's.
// Usage: load_memory FILE.vlm [stream|tree]
//   stream: the streaming reader (the program's way, the default)
//   tree:   the Mini-XML tree reader alone, for comparison
#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Map.h"
#include "corekitc.h"

namespace {

// A "Vm..." figure of /proc/self/status in KiB.
long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    }
    return -1;
}

double mib(double kb)
{
    return kb / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "stream") != 0 && std::strcmp(argv[2], "tree") != 0)) {
        std::fprintf(stderr, "usage: load_memory FILE.vlm [stream|tree]\n");
        return 2;
    }
    const bool tree = argc == 3 && std::strcmp(argv[2], "tree") == 0;
    struct stat info;
    if (stat(argv[1], &info) != 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    ckSetDebugFilter(0);
    Map* map = new Map();
    map->mFileReader = tree ? Map::FileReader::Tree : Map::FileReader::Streaming;
    malloc_trim(0);
    const long before = statusKb("VmRSS:");
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    const bool ok = map->loadMap(argv[1]);
    const long peak = statusKb("VmHWM:");
    // Memory freed during the load goes back to the system before the
    // diagram's own share is measured.
    malloc_trim(0);
    const long after = statusKb("VmRSS:");
    const double file = static_cast<double>(info.st_size) / 1024.0;
    std::fprintf(stderr,
                 "%-6s file %8.1f MiB  peak +%8.1f MiB (%5.2f x file)  diagram %8.1f MiB (%5.2f x file)  "
                 "peak/diagram %5.2f%s\n",
                 tree ? "tree" : "stream", mib(file), mib(peak - before), (peak - before) / file, mib(after - before),
                 (after - before) / file, static_cast<double>(peak - before) / static_cast<double>(after - before),
                 ok ? "" : "  (load failed)");
    // The process ends here; the diagram goes with it.
    std::_Exit(ok ? 0 : 1);
}
