// Drawing of a diagram zoomed far out, where shapes are a few pixels large: what
// the eye can still see, at a fraction of the cost of drawing object by object.
// Fills and outlines are gathered into one path per colour and drawn with one
// fill and one stroke each, connections into one stroke per colour; drop shadows,
// arrow heads and captions, all smaller than a pixel or two there, are left out.
// Used by the diagram renderer below FAR_ZOOM_SCALE only, so every zoom at and
// above it draws exactly as before. Reads the map and changes nothing in it.
#pragma once

#include <cairo.h>

#include <vector>

class Connection;
class Shape;

// Below this zoom the renderer draws far-zoom style. At 0.25 a drop shadow is
// offset by half a pixel, an arrow head is 3 pixels long, and shape captions are
// already skipped by their layout (under 4 pixels); the grid is gone below 0.5.
constexpr double FAR_ZOOM_SCALE = 0.25;

// Process-wide switch of the far-zoom drawing, on by default; off, every zoom
// is drawn object by object (benchmarks and tests compare the two).
extern bool global_draw_far_zoom;

// True when a frame at this zoom is drawn far-zoom style.
bool UseFarZoomDrawing(double scale);

// Draws the shapes (bottom to top as given: the caller passes them topmost
// last). Kinds whose outline is a polygon, a circle or a rounded rectangle are
// batched by fill colour, outline colour and width; any other kind (image
// shapes, connectors, polygons with their caption along an edge) is drawn by its
// own draw(), after the batches. The context's transform is the view's.
void DrawShapesFarZoom(cairo_t* cr, const std::vector<Shape*>& shapes);

// Draws the connection lines, batched by colour, from the same end points as
// Connection::draw, without arrow heads and captions. Connections whose ends are
// not valid are handed to their own draw(), which reports them as usual.
void DrawConnectionsFarZoom(cairo_t* cr, const std::vector<Connection*>& connections);
