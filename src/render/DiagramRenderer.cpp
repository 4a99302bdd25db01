// The diagram renderer; see DiagramRenderer.h.
#include "DiagramRenderer.h"

#include "Connection.h"
#include "FarZoomDrawing.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "ViewCulling.h"
#include "gfx.h"

#include <vector>

namespace {

// Each layer's shapes are walked from the end of its list to the start in both branches, so the
// batched far-zoom path gets the same order as the one-by-one path; selection marks come after all
// shapes so no shape covers them.
void drawShapes(cairo_t* cr, const Map& map, const DiagramRenderOptions& options, bool farZoom)
{
    const double* view = options.cullRect;
    if (farZoom) {
        std::vector<Shape*> shapes;
        for (MapLayer* layer : map.mMapLayer)
            for (auto it = layer->mShapes.rbegin(); it != layer->mShapes.rend(); ++it)
                if (!options.cull || ShapeInView(view, *it)) shapes.push_back(*it);
        DrawShapesFarZoom(cr, shapes);
    } else {
        for (MapLayer* layer : map.mMapLayer)
            for (auto it = layer->mShapes.rbegin(); it != layer->mShapes.rend(); ++it)
                if (!options.cull || ShapeInView(view, *it)) (*it)->draw(cr);
    }
    if (!options.selectionMarks) return;
    for (Shape* shape : map.mSelectedShapes)
        if (!options.cull || ShapeInView(view, shape)) shape->drawSelection(cr, options.viewMode);
}

// Connections are drawn after every shape and its selection marks, so lines lie over shapes;
// unlike shapes, each layer's connections go in list order.
void drawConnections(cairo_t* cr, const Map& map, const DiagramRenderOptions& options, bool farZoom)
{
    const double* view = options.cullRect;
    if (farZoom) {
        std::vector<Connection*> connections;
        for (MapLayer* layer : map.mMapLayer)
            for (Connection* connection : layer->mConnections)
                if (!options.cull || ConnectionInView(view, connection)) connections.push_back(connection);
        DrawConnectionsFarZoom(cr, connections);
    } else {
        for (MapLayer* layer : map.mMapLayer)
            for (Connection* connection : layer->mConnections)
                if (!options.cull || ConnectionInView(view, connection)) connection->draw(cr);
    }
    if (!options.selectionMarks) return;
    for (Connection* connection : map.mSelectedConnections)
        if (!options.cull || ConnectionInView(view, connection)) connection->drawSelection(cr);
}

} // namespace

void DrawDiagram(cairo_t* cr, const Map& map, const DiagramTransform& transform,
                 const DiagramRenderOptions& options)
{
    // Paired with the restore at the end, which puts the caller's context back as it was.
    gfx_save(cr);
    // Scale is set before translate, so a world point maps to (world + translate) * scale: with
    // scale 2 and translateX 5, world x 10 lands on device x 30.
    gfx_scale(cr, transform.scale, transform.scale);
    gfx_translate(cr, transform.translateX, transform.translateY);

    if (options.background) {
        gfx_save(cr);
        // SOURCE replaces every pixel, alpha included, instead of blending over what the target
        // holds; the inner save and restore keep this operator away from the shapes.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        gfx_set_source_rgba(cr, 1, 1, 1, 1);
        gfx_paint(cr);
        gfx_restore(cr);
    }

    // The bounds are strict: at scale exactly 0.5 or 5 no grid is drawn.
    if (options.grid && transform.scale > 0.5 && transform.scale < 5)
        draw_world_grid_fast(cr, options.width, options.height, 10.0, 10.0, 10, 0.9, 0.7);

    // Zoomed far out, shapes a few pixels large are drawn in batches.
    const bool farZoom = UseFarZoomDrawing(transform.scale);
    drawShapes(cr, map, options, farZoom);
    // The callbacks still see the world transform, so they draw in world units.
    if (options.afterShapes) options.afterShapes(cr);
    drawConnections(cr, map, options, farZoom);
    if (options.afterConnections) options.afterConnections(cr);

    gfx_restore(cr);
}
