// Which objects a view shows; see ViewCulling.h.
#include "ViewCulling.h"

#include <algorithm>

#include "Connection.h"
#include "ConnectionNode.h"
#include "Shape.h"
#include "ShapeNode.h"

namespace {

// Whether the rectangle (x1,y1)-(x2,y2), grown by the margin, overlaps the
// view box. An empty view box (not yet set by the editor) shows nothing.
bool overlapsView(const double* view, double x1, double y1, double x2, double y2)
{
    if (!(view[2] > view[0]) || !(view[3] > view[1])) return false;
    return x1 - CULL_MARGIN < view[2] && x2 + CULL_MARGIN > view[0] && y1 - CULL_MARGIN < view[3] &&
           y2 + CULL_MARGIN > view[1];
}

} // namespace

// A shape is drawn when its border outline (which encloses the shape of every
// kind, 10 units out) overlaps the view, so a shape stays visible while any
// part of it is on the screen. Vertex node 0 is taken in as well, which keeps
// a shape right while its border outline has not yet followed a move.
bool ShapeInView(const double* view, const Shape* shape)
{
    if (shape->mShapeNodes.empty()) return false;
    double x1 = shape->mShapeNodes[0]->mX, y1 = shape->mShapeNodes[0]->mY;
    double x2 = x1, y2 = y1;
    for (const ShapeNode* node : shape->mBorderNodes) {
        x1 = std::min(x1, node->mX);
        y1 = std::min(y1, node->mY);
        x2 = std::max(x2, node->mX);
        y2 = std::max(y2, node->mY);
    }
    return overlapsView(view, x1, y1, x2, y2);
}

// A connection is drawn when the rectangle spanned by its two end nodes
// overlaps the view, so a line crossing the screen with both ends off it
// is still drawn.
bool ConnectionInView(const double* view, const Connection* connection)
{
    const auto& nodes = connection->mConnectionNodes;
    if (nodes.size() < 2 || !nodes[0] || !nodes[1]) return false;
    return overlapsView(view, std::min(nodes[0]->mX, nodes[1]->mX), std::min(nodes[0]->mY, nodes[1]->mY),
                        std::max(nodes[0]->mX, nodes[1]->mX), std::max(nodes[0]->mY, nodes[1]->mY));
}
