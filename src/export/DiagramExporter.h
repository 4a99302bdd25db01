// DiagramExporter: draws a diagram file into a PNG, SVG or PDF file without a
// window. It loads the file into a map of its own, measures the ink of every
// shape and connection (outlines, shadows, arrow heads, captions), and draws
// them with the editor's drawing code, without grid, selection or handles,
// onto a page that covers the ink plus a margin, scaled by the options. The
// file is written atomically. Touches no settings file and no display.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>

#include "ExportOptions.h"

class Map;

struct ExportResult {
    // 0 written, 1 the output could not be written, 2 invalid call.
    int exitCode = 2;
    // German operator message for the outcome.
    std::string message;
    // Why it failed, without the file name: the system's text for a file
    // that cannot be written, the German reason for a refused page. Empty
    // when written.
    std::string reason;
    // Page size in device units (pixels for PNG and SVG, points for PDF).
    long long width = 0;
    long long height = 0;
};

// The ink box of a drawing at some scale, in the device units of the export's
// view transform (world times scale, plus the editor's half-pixel offset);
// Cairo rounds it out to whole units. Empty when nothing is drawn.
struct InkBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool empty() const { return !(width > 0 && height > 0); }
};

class DiagramExporter {
public:
    // World units of empty space around the ink.
    static constexpr double MARGIN = 20.0;
    // Largest side of a PNG the exporter writes, and the most pixels.
    static constexpr long long MAX_PNG_SIDE = 1000000;
    static constexpr long long MAX_PNG_PIXELS = 4000000000LL;
    // Largest side of a vector page: Cairo's coordinates end there.
    static constexpr long long MAX_VECTOR_SIDE = 8000000;

    explicit DiagramExporter(ExportOptions options);

    // Pixel memory one band of a PNG may take (default
    // PngBandRenderer::DEFAULT_BUDGET).
    void setBandBudget(size_t bytes) { mBandBudget = bytes; }

    // A program that ends right after run() sets this: the loaded diagram is
    // then left to the end of the process instead of being freed object by
    // object, which takes a noticeable part of a large export. Off by default.
    void setLeaveMapToProcessEnd(bool on) { mLeaveMapToProcessEnd = on; }

    // Loads `diagramPath` and writes the export. Never throws for bad input;
    // the result carries the exit code and the message.
    ExportResult run(const std::string& diagramPath);

    // Writes the export of a diagram that is already loaded (the editor's
    // open document). Reads the map only: selection, revision and modified
    // state stay as they are.
    ExportResult exportMap(const Map& map);

    // Draws every shape and connection of `map` on `cr` at `scale`, after
    // the transform already on `cr`, as the editor draws them without its
    // background, grid and marks.
    static void drawDiagram(cairo_t* cr, const Map& map, double scale);

    // The ink of `map` drawn at `scale`, measured on a recording surface.
    static InkBox measure(const Map& map, double scale);

private:
    ExportResult write(const Map& map);

    ExportOptions mOptions;
    size_t mBandBudget;
    bool mLeaveMapToProcessEnd = false;
};
