#include "PngBandRenderer.h"

#include "PngStreamWriter.h"

#include <algorithm>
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

    for (int band = 0; band < p.bands; ++band) {
        const int y0 = band * p.bandHeight;
        const int bandHeight = std::min(p.bandHeight, height - y0);
        std::vector<SurfacePtr> tiles;
        for (int t = 0; t < p.tilesPerBand; ++t) {
            const int x0 = t * p.tileWidth;
            const int tileWidth = std::min(p.tileWidth, width - x0);
            SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tileWidth, bandHeight));
            if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
                error = cairo_status_to_string(cairo_surface_status(surface.get()));
                return false;
            }
            ContextPtr cr(cairo_create(surface.get()));
            cairo_save(cr.get());
            cairo_translate(cr.get(), -x0, -y0);
            draw(cr.get());
            cairo_restore(cr.get());
            // The white goes behind the drawing afterwards: drawn onto a clear
            // tile, a recording is replayed straight onto it, while over white
            // Cairo would first copy the whole recording into one image, which
            // fails without a word beyond 32,767 pixels.
            if (opaqueWhite) {
                cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_OVER);
                cairo_set_source_rgb(cr.get(), 1, 1, 1);
                cairo_paint(cr.get());
            }
            cairo_status_t status = cairo_status(cr.get());
            if (status != CAIRO_STATUS_SUCCESS) {
                error = cairo_status_to_string(status);
                return false;
            }
            cairo_surface_flush(surface.get());
            tiles.push_back(std::move(surface));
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
