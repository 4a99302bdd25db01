#include "RunExport.h"

#include <SDL_log.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DiagramExporter.h"
#include "EntryPoint.h"
#include "ExportOptions.h"

namespace {

// An export touches most of its memory exactly once: the diagram, Cairo's
// recording of the page and the output it builds. With 4 KiB pages that is
// one page fault per page, about a quarter of a large vector export. The heap
// is therefore reserved in one large step, never given back while the
// process runs, and marked for transparent huge pages (where the kernel
// offers them on request), so that a fault maps 2 MiB at once. Large blocks
// come from that heap too instead of mappings of their own. Only virtual
// address space is reserved; memory the export does not touch costs nothing.
void prepareHeapForExport()
{
    constexpr int RESERVE = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 4 * RESERVE);
    mallopt(M_TOP_PAD, RESERVE);
    void* before = sbrk(0);
    // A block larger than what is left at the heap's top makes it grow, by
    // the block and the reserve.
    // (volatile: a block nobody writes to could be left out by the compiler.)
    void* volatile probe = std::malloc(16 << 20);
    void* after = sbrk(0);
    std::free(probe);
    if (before == reinterpret_cast<void*>(-1) || after == reinterpret_cast<void*>(-1))
        return;
    const long page = sysconf(_SC_PAGESIZE);
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + page - 1) & ~std::uintptr_t(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(after) & ~std::uintptr_t(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

} // namespace

int runExport(EntryContext& ctx)
{
    const CommandLine& cl = ctx.commandLine;

    // An option given without a value is stored as a flag.
    auto valueOf = [&](const char* name, std::string& value) {
        if (cl.hasFlag(name)) {
            value.clear();
            return false;
        }
        value = cl.getOption(name, "");
        return true;
    };

    std::string output, scale, background;
    ExportOptions options;
    std::string error;
    if (!valueOf("export", output) || output.empty()) {
        SDL_Log("--export braucht eine Ausgabedatei (.png, .svg oder .pdf)");
        return 2;
    }
    if (!valueOf("export-scale", scale) || (cl.hasOption("export-scale") && scale.empty())) {
        SDL_Log("--export-scale braucht einen positiven Faktor");
        return 2;
    }
    if (!valueOf("export-background", background) || (cl.hasOption("export-background") && background.empty())) {
        SDL_Log("--export-background braucht white oder none");
        return 2;
    }
    if (!options.parse(output, scale, background, error)) {
        SDL_Log("%s", error.c_str());
        return 2;
    }
    if (ctx.files.empty()) {
        SDL_Log("--export braucht eine .vlm-Datei");
        return 2;
    }
    if (ctx.files.size() > 1) {
        SDL_Log("Nur eine .vlm-Datei kann angegeben werden");
        return 2;
    }

    // A write beyond a file-size limit fails with EFBIG instead of ending
    // the process, so the temporary file is removed and the reason reported.
    std::signal(SIGXFSZ, SIG_IGN);

    prepareHeapForExport();
    DiagramExporter exporter(options);
    // The process ends with the export: the diagram need not be freed first.
    exporter.setLeaveMapToProcessEnd(true);
    ExportResult result = exporter.run(ctx.files.front());
    SDL_Log("%s", result.message.c_str());
    return result.exitCode;
}
