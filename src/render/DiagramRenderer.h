// DiagramRenderer: draws a whole diagram, or a view of it, onto any Cairo
// context: the white background, the grid, the shapes with their selection
// marks, then the connections with theirs. It needs no window, so headless
// callers (export, tests) use it with image, SVG or PDF surfaces, and the
// editor panel draws its frames with it. Drawing reads the map and changes
// nothing in it.
#pragma once

#include <cairo.h>

#include <functional>

#include "ViewMode.h"

class Map;

// The view transform: device pixel = (world + translate) * scale.
struct DiagramTransform {
    double scale = 1.0;
    double translateX = 0.0;
    double translateY = 0.0;
};

struct DiagramRenderOptions {
    // Paint the whole target white first; off, the drawing goes onto what the
    // target holds (a transparent export, or a measurement of the ink).
    bool background = true;
    // The grid of 10 units with a darker line every 100; drawn only at the
    // zoom levels where it helps (scale above 0.5 and below 5).
    bool grid = true;
    // Selection marks of the selected shapes and connections.
    bool selectionMarks = true;
    // Leave out objects outside cullRect (world units x1, y1, x2, y2); with
    // cull off every object is drawn.
    bool cull = false;
    double cullRect[4] = {0, 0, 0, 0};
    // Which handles the selection marks show (a ViewMode).
    int viewMode = VIEW_MODE_CONNECTION;
    // Size of the target in device pixels, covered by background and grid.
    int width = 0;
    int height = 0;
    // Extra drawing in world units, after the shapes and before the
    // connections (the editor's rubber band and drag previews); may be empty.
    std::function<void(cairo_t*)> afterShapes;
    // Extra drawing in world units after the connections (hover previews).
    std::function<void(cairo_t*)> afterConnections;
};

// Draws the map with the transform and options. The context's state is the
// same afterwards as before.
void DrawDiagram(cairo_t* cr, const Map& map, const DiagramTransform& transform,
                 const DiagramRenderOptions& options);
