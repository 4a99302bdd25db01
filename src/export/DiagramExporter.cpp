#include "DiagramExporter.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "AtomicFile.h"
#include "DiagramRenderer.h"
#include "FarZoomDrawing.h"
#include "Connection.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "PngBandRenderer.h"
#include "PngStreamWriter.h"

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// The device offset of the measuring and the drawing passes: the editor's
// half pixel, so lines of one pixel on whole units fall on pixel centres.
void applyHalfPixel(cairo_t* cr)
{
    cairo_translate(cr, 0.5, 0.5);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
}

// Cairo's stream writers call this with the AtomicFile; a short write is
// recorded with its reason.
cairo_status_t writeToAtomicFile(void* closure, const unsigned char* data, unsigned int length)
{
    auto* file = static_cast<AtomicFile*>(closure);
    if (length != 0 && fwrite(data, 1, length, file->stream()) != length) {
        file->setWriteError(errno);
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// One object of the diagram as the renderer draws it.
using DrawObject = std::function<void(cairo_t*)>;

// The objects in the renderer's order: the shapes of every layer from the
// bottom up, then the connections.
std::vector<DrawObject> objectsInDrawingOrder(const Map& map)
{
    std::vector<DrawObject> objects;
    for (MapLayer* layer : map.mMapLayer)
        for (auto it = layer->mShapes.rbegin(); it != layer->mShapes.rend(); ++it) {
            Shape* shape = *it;
            objects.push_back([shape](cairo_t* cr) { shape->draw(cr); });
        }
    for (MapLayer* layer : map.mMapLayer)
        for (Connection* connection : layer->mConnections)
            objects.push_back([connection](cairo_t* cr) { connection->draw(cr); });
    return objects;
}

// A run of consecutive objects and the box their ink covers, in the device
// units of the measurement (see InkBox).
struct InkedBatch {
    size_t first = 0;
    size_t end = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The ink of all objects at `scale`; with `batches`, also the box of each
// run of objects that draws any ink.
InkBox measureBatches(const std::vector<DrawObject>& objects, double scale, std::vector<InkedBatch>* batches)
{
    // Objects are measured a few at a time, each batch on a recording of its
    // own: Cairo's ink measurement gathers every drawing operation in one
    // region, which costs time growing with the square of their number.
    constexpr size_t BATCH = 16;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool any = false;
    for (size_t first = 0; first < objects.size(); first += BATCH) {
        const size_t end = std::min(objects.size(), first + BATCH);
        SurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
        ContextPtr cr(cairo_create(recording.get()));
        applyHalfPixel(cr.get());
        cairo_scale(cr.get(), scale, scale);
        // Cairo bounds a stroke with mitred corners by ten times its width
        // unless the mitres are off; the measured strokes then count their
        // half width, which is what every straight or rounded edge covers.
        // The few sharp corners that reach further stay well inside the margin.
        cairo_set_miter_limit(cr.get(), 0.0);
        for (size_t i = first; i < end; ++i)
            objects[i](cr.get());
        cr.reset();
        double x, y, w, h;
        cairo_recording_surface_ink_extents(recording.get(), &x, &y, &w, &h);
        if (!(w > 0 && h > 0))
            continue;
        if (batches)
            batches->push_back(InkedBatch{first, end, x, y, x + w, y + h});
        if (!any) {
            x1 = x, y1 = y, x2 = x + w, y2 = y + h;
            any = true;
        } else {
            x1 = std::min(x1, x), y1 = std::min(y1, y);
            x2 = std::max(x2, x + w), y2 = std::max(y2, y + h);
        }
    }
    InkBox box;
    if (any)
        box = InkBox{x1, y1, x2 - x1, y2 - y1};
    return box;
}

// The map of a run whose process ends right after it, left to the end of the
// process instead of being freed object by object; it stays reachable from
// here, so leak checkers do not count it as lost.
Map* map_left_to_process_end = nullptr;

std::string formatSize(long long w, long long h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

} // namespace

DiagramExporter::DiagramExporter(ExportOptions options)
    : mOptions(std::move(options)), mBandBudget(PngBandRenderer::DEFAULT_BUDGET)
{
}

void DiagramExporter::drawDiagram(cairo_t* cr, const Map& map, double scale)
{
    DiagramTransform transform;
    transform.scale = scale;
    DiagramRenderOptions options;
    options.background = false;
    options.grid = false;
    options.selectionMarks = false;
    options.cull = false;
    DrawDiagram(cr, map, transform, options);
}

InkBox DiagramExporter::measure(const Map& map, double scale)
{
    return measureBatches(objectsInDrawingOrder(map), scale, nullptr);
}

ExportResult DiagramExporter::run(const std::string& diagramPath)
{
    ExportResult result;
    auto owned = std::make_unique<Map>();
    Map& map = *owned;
    // Loaded as the editor loads a file.
    map.clear();
    map.clearAllSelections();
    const bool loaded = map.loadMap(diagramPath.c_str());
    map.validate();
    if (!loaded) {
        result.exitCode = 2;
        result.message = "Datei \"" + diagramPath + "\" kann nicht geladen werden";
        return result;
    }
    map.clearAllSelections();
    map.mSelectedConnectionNode = nullptr;
    result = write(map);
    if (mLeaveMapToProcessEnd)
        map_left_to_process_end = owned.release();
    return result;
}

ExportResult DiagramExporter::exportMap(const Map& map)
{
    return write(map);
}

ExportResult DiagramExporter::write(const Map& map)
{
    ExportResult result;
    const double scale = mOptions.scale;

    const std::vector<DrawObject> objects = objectsInDrawingOrder(map);
    std::vector<InkedBatch> batches;
    InkBox ink = measureBatches(objects, scale, &batches);
    if (ink.empty())
        ink = InkBox{};
    // Whole device units around the ink, so the drawing keeps the editor's
    // pixel alignment.
    const double margin = std::max(0.0, std::round(MARGIN * scale));
    const double left = std::floor(ink.x) - margin;
    const double top = std::floor(ink.y) - margin;
    const double widthD = std::max(1.0, std::ceil(ink.x + ink.width) + margin - left);
    const double heightD = std::max(1.0, std::ceil(ink.y + ink.height) + margin - top);

    const bool png = mOptions.format == ExportFormat::Png;
    const double maxSide = double(png ? MAX_PNG_SIDE : MAX_VECTOR_SIDE);
    if (!(widthD <= maxSide && heightD <= maxSide) || (png && widthD * heightD > double(MAX_PNG_PIXELS))) {
        result.exitCode = 2;
        result.reason = "die Seite wäre " +
                        (std::isfinite(widthD * heightD) ? formatSize((long long)widthD, (long long)heightD)
                                                         : std::string("unendlich")) +
                        " groß (höchstens " + std::to_string((long long)maxSide) +
                        (png ? " je Seite und " + std::to_string(MAX_PNG_PIXELS) + " Pixel" : std::string(" je Seite")) +
                        ")";
        result.message = "--export: " + result.reason + "; --export-scale verkleinern";
        return result;
    }
    const int width = static_cast<int>(widthD);
    const int height = static_cast<int>(heightD);
    result.width = width;
    result.height = height;

    AtomicFile file(mOptions.outputPath);
    auto writeFailed = [&](const std::string& reason) {
        result.exitCode = 1;
        result.reason = reason;
        result.message = "Kann \"" + mOptions.outputPath + "\" nicht schreiben: " + reason;
        return result;
    };
    if (!file.open())
        return writeFailed(file.error());

    const bool white = mOptions.background == ExportBackground::White;
    // The drawing in page coordinates: the ink's top-left corner lands one
    // margin inside the page.
    auto drawPage = [&](cairo_t* cr) {
        cairo_translate(cr, -left, -top);
        applyHalfPixel(cr);
        drawDiagram(cr, map, scale);
    };

    if (png) {
        // Each band draws the objects whose ink reaches into it, batch by
        // batch in the renderer's order, with the caption layouts the
        // measurement made. A batch's box grows by the margin, which holds
        // the sharp corners the measurement leaves out.
        const double reach = margin + 2;
        auto drawBatches = [&](cairo_t* cr) {
            double bx1, by1, bx2, by2;
            cairo_clip_extents(cr, &bx1, &by1, &bx2, &by2);
            // Page pixels to the measurement's units: shifted by the page's corner.
            bx1 += left, bx2 += left, by1 += top, by2 += top;
            cairo_save(cr);
            cairo_translate(cr, -left, -top);
            applyHalfPixel(cr);
            cairo_scale(cr, scale, scale);
            for (const InkedBatch& batch : batches) {
                if (batch.x2 + reach <= bx1 || batch.x1 - reach >= bx2 || batch.y2 + reach <= by1 ||
                    batch.y1 - reach >= by2)
                    continue;
                for (size_t i = batch.first; i < batch.end; ++i)
                    objects[i](cr);
            }
            cairo_restore(cr);
        };
        // Zoomed far out the renderer draws shapes in groups of its own: the
        // page is then drawn once into a recording, which every band replays.
        SurfacePtr recording;
        if (UseFarZoomDrawing(scale)) {
            recording.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
            ContextPtr cr(cairo_create(recording.get()));
            drawPage(cr.get());
        }
        PngStreamWriter writer(file.stream(), width, height, white ? PngAlpha::Opaque : PngAlpha::Transparent);
        if (!writer.begin())
            return writeFailed(writer.writeErrno() != 0 ? std::string(std::strerror(writer.writeErrno()))
                                                        : writer.error());
        std::string error;
        auto replay = [&](cairo_t* cr) {
            if (!recording) {
                drawBatches(cr);
                return;
            }
            cairo_set_source_surface(cr, recording.get(), 0, 0);
            cairo_paint(cr);
        };
        if (!PngBandRenderer::render(writer, width, height, white, mBandBudget, replay, error))
            return writeFailed(writer.writeErrno() != 0 ? std::string(std::strerror(writer.writeErrno())) : error);
        if (!writer.finish())
            return writeFailed(writer.writeErrno() != 0 ? std::string(std::strerror(writer.writeErrno()))
                                                        : writer.error());
    } else {
        SurfacePtr surface(mOptions.format == ExportFormat::Svg
                               ? cairo_svg_surface_create_for_stream(writeToAtomicFile, &file, width, height)
                               : cairo_pdf_surface_create_for_stream(writeToAtomicFile, &file, width, height));
        if (mOptions.format == ExportFormat::Svg)
            cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
        {
            ContextPtr cr(cairo_create(surface.get()));
            if (white) {
                cairo_set_source_rgb(cr.get(), 1, 1, 1);
                cairo_paint(cr.get());
            }
            drawPage(cr.get());
            cairo_show_page(cr.get());
        }
        cairo_surface_finish(surface.get());
        cairo_status_t status = cairo_surface_status(surface.get());
        if (status != CAIRO_STATUS_SUCCESS)
            return writeFailed(file.writeError() != 0 ? std::string(std::strerror(file.writeError()))
                                                      : cairo_status_to_string(status));
    }

    if (!file.commit())
        return writeFailed(file.error());
    result.exitCode = 0;
    result.message = "Exportiert: " + mOptions.outputPath + " (" + formatSize(width, height) +
                     (mOptions.format == ExportFormat::Pdf ? " Punkt)" : " Pixel)");
    return result;
}
