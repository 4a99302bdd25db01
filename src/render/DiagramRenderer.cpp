// The diagram renderer; see DiagramRenderer.h.
#include "DiagramRenderer.h"

#include "Connection.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "ViewCulling.h"
#include "gfx.h"

namespace {

void drawShapes(cairo_t* cr, const Map& map, const DiagramRenderOptions& options)
{
    const double* view = options.cullRect;
    for (MapLayer* layer : map.mMapLayer)
        for (auto it = layer->mShapes.rbegin(); it != layer->mShapes.rend(); ++it)
            if (!options.cull || ShapeInView(view, *it)) (*it)->draw(cr);
    if (!options.selectionMarks) return;
    for (Shape* shape : map.mSelectedShapes)
        if (!options.cull || ShapeInView(view, shape)) shape->drawSelection(cr, options.viewMode);
}

void drawConnections(cairo_t* cr, const Map& map, const DiagramRenderOptions& options)
{
    const double* view = options.cullRect;
    for (MapLayer* layer : map.mMapLayer)
        for (Connection* connection : layer->mConnections)
            if (!options.cull || ConnectionInView(view, connection)) connection->draw(cr);
    if (!options.selectionMarks) return;
    for (Connection* connection : map.mSelectedConnections)
        if (!options.cull || ConnectionInView(view, connection)) connection->drawSelection(cr);
}

} // namespace

void DrawDiagram(cairo_t* cr, const Map& map, const DiagramTransform& transform,
                 const DiagramRenderOptions& options)
{
    gfx_save(cr);
    gfx_scale(cr, transform.scale, transform.scale);
    gfx_translate(cr, transform.translateX, transform.translateY);

    if (options.background) {
        gfx_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        gfx_set_source_rgba(cr, 1, 1, 1, 1);
        gfx_paint(cr);
        gfx_restore(cr);
    }

    if (options.grid && transform.scale > 0.5 && transform.scale < 5)
        draw_world_grid_fast(cr, options.width, options.height, 10.0, 10.0, 10, 0.9, 0.7);

    drawShapes(cr, map, options);
    if (options.afterShapes) options.afterShapes(cr);
    drawConnections(cr, map, options);
    if (options.afterConnections) options.afterConnections(cr);

    gfx_restore(cr);
}
