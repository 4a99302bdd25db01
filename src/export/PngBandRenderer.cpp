#include "PngBandRenderer.h"

#include "PngStreamWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

} // namespace

PngBandRenderer::Plan PngBandRenderer::plan(int width, int height, size_t budgetBytes)
{
    Plan p;
    if (width <= 0 || height <= 0)
        return p;
    p.tileWidth = std::min(width, MAX_SURFACE_SIDE);
    p.tilesPerBand = (width + p.tileWidth - 1) / p.tileWidth;
    size_t rowBytes = size_t(width) * 4;
    size_t rows = std::max<size_t>(1, budgetBytes / rowBytes);
    p.bandHeight = static_cast<int>(std::min<size_t>({rows, size_t(height), size_t(MAX_SURFACE_SIDE)}));
    p.bands = (height + p.bandHeight - 1) / p.bandHeight;
    return p;
}

bool PngBandRenderer::render(PngStreamWriter& writer, int width, int height, bool opaqueWhite, size_t budgetBytes,
                             const std::function<void(cairo_t*)>& draw, std::string& error)
{
    const Plan p = plan(width, height, budgetBytes);
    if (p.bands == 0) {
        error = "leeres Bild";
        return false;
    }
    std::vector<uint32_t> row;
    if (p.tilesPerBand > 1)
        row.resize(size_t(width));
    // An opaque writer puts the white behind the pixels itself; only a
    // transparent one asked for white needs it painted.
    const bool paintWhite = opaqueWhite && writer.alpha() != PngAlpha::Opaque;

    // One surface per tile, made once and cleared for every band: a fresh
    // surface per band would have the system hand out and clear its memory
    // again each time.
    std::vector<SurfacePtr> tiles;
    for (int t = 0; t < p.tilesPerBand; ++t) {
        const int tileWidth = std::min(p.tileWidth, width - t * p.tileWidth);
        SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tileWidth, p.bandHeight));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            error = cairo_status_to_string(cairo_surface_status(surface.get()));
            return false;
        }
        tiles.push_back(std::move(surface));
    }

    for (int band = 0; band < p.bands; ++band) {
        const int y0 = band * p.bandHeight;
        const int bandHeight = std::min(p.bandHeight, height - y0);
        for (int t = 0; t < p.tilesPerBand; ++t) {
            cairo_surface_t* surface = tiles[t].get();
            const int x0 = t * p.tileWidth;
            if (band > 0) {
                cairo_surface_flush(surface);
                std::memset(cairo_image_surface_get_data(surface), 0,
                            size_t(cairo_image_surface_get_stride(surface)) * size_t(p.bandHeight));
                cairo_surface_mark_dirty(surface);
            }
            // The tile's place goes into the surface's device offset, not
            // into the drawing's matrix: drawing code that rounds device
            // coordinates to whole pixels then sees the same coordinates in
            // every band as on a picture drawn at once.
            cairo_surface_set_device_offset(surface, -x0, -y0);
            ContextPtr cr(cairo_create(surface));
            // The last band may be lower than the surface.
            cairo_rectangle(cr.get(), x0, y0, cairo_image_surface_get_width(surface), bandHeight);
            cairo_clip(cr.get());
            cairo_save(cr.get());
            draw(cr.get());
            cairo_restore(cr.get());
            // The white goes behind the drawing afterwards: drawn onto a clear
            // tile, a recording is replayed straight onto it, while over white
            // Cairo would first copy the whole recording into one image, which
            // fails without a word beyond 32,767 pixels.
            if (paintWhite) {
                cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_OVER);
                cairo_set_source_rgb(cr.get(), 1, 1, 1);
                cairo_paint(cr.get());
            }
            cairo_status_t status = cairo_status(cr.get());
            if (status != CAIRO_STATUS_SUCCESS) {
                error = cairo_status_to_string(status);
                return false;
            }
            cairo_surface_flush(surface);
        }

        for (int y = 0; y < bandHeight; ++y) {
            const uint32_t* pixels;
            if (p.tilesPerBand == 1) {
                cairo_surface_t* s = tiles[0].get();
                pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                           size_t(y) * cairo_image_surface_get_stride(s));
            } else {
                for (int t = 0; t < p.tilesPerBand; ++t) {
                    cairo_surface_t* s = tiles[t].get();
                    const auto* src = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                                        size_t(y) * cairo_image_surface_get_stride(s));
                    std::copy(src, src + cairo_image_surface_get_width(s), row.begin() + size_t(t) * p.tileWidth);
                }
                pixels = row.data();
            }
            if (!writer.writeArgbRow(pixels)) {
                error = writer.error();
                return false;
            }
        }
    }
    return true;
}
