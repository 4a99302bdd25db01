#include "RunExport.h"

#include <SDL_log.h>

#include <csignal>
#include <string>

#include "DiagramExporter.h"
#include "EntryPoint.h"
#include "ExportOptions.h"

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

    DiagramExporter exporter(options);
    // The process ends with the export: the diagram need not be freed first.
    exporter.setLeaveMapToProcessEnd(true);
    ExportResult result = exporter.run(ctx.files.front());
    SDL_Log("%s", result.message.c_str());
    return result.exitCode;
}
