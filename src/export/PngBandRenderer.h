// PngBandRenderer: draws a picture of any size into a PNG stream with bounded
// memory. The picture is cut into horizontal bands that fit a memory budget;
// a band wider than one Cairo image surface can be (32,767 pixels) is drawn
// as several tiles side by side. Each tile is drawn by the caller's function
// and its rows go to the PngStreamWriter before the next band is drawn, so
// at most one band of pixels exists at a time.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <string>

class PngStreamWriter;

class PngBandRenderer {
public:
    // Largest side of one Cairo image surface.
    static constexpr int MAX_SURFACE_SIDE = 32767;
    // Pixel memory allowed for one band, unless a single row is larger.
    static constexpr size_t DEFAULT_BUDGET = size_t(8) << 20;

    struct Plan {
        int bandHeight = 0;
        int tileWidth = 0;
        int bands = 0;
        int tilesPerBand = 0;
    };

    // How a width × height picture is cut for the budget (bytes of ARGB32
    // pixels per band; a band is at least one row high).
    static Plan plan(int width, int height, size_t budgetBytes);

    // Draws the picture and streams it into `writer`, which must have begun
    // and be set for width × height. `draw` gets a context whose origin is the
    // picture's top-left pixel (the tile's offset is already applied and the
    // tile is clipped, so cairo_clip_extents tells the part being drawn); it
    // is called once per tile of each band, on a clear tile, and an opaque
    // picture gets its white behind the drawing (an opaque writer adds it to
    // each row). The tile surfaces are made once and reused for every band.
    // False with `error` when a surface cannot be made or the writer fails.
    static bool render(PngStreamWriter& writer, int width, int height, bool opaqueWhite, size_t budgetBytes,
                       const std::function<void(cairo_t*)>& draw, std::string& error);
};
