// The editor's drag actions. Each one is created by a left-button press on
// the panel, receives the mouse motions in world units and commits in its
// destructor, which the panel runs on the release.
#include "LCA_Interface.h"

#include <cmath>

#include "Arrow.h"
#include "Connection.h"
#include "ConnectionNode.h"
#include "Map.h"
#include "Settings.h"
#include "Shape.h"
#include "ShapeNode.h"
#include "VelmarisPanel.h"
#include "corekitc.h"
#include "gfx.h"
#include "global.h"

// ---------------------------------------------------------------------------

LCA_Interface::LCA_Interface() : mVelmarisPanel(nullptr) {}

LCA_Interface::LCA_Interface(VelmarisPanel* panel) : mVelmarisPanel(panel) {}

LCA_Interface::~LCA_Interface() {}

void LCA_Interface::call(double&, double&) {}

void LCA_Interface::draw(cairo_t*) {}

void LCA_DrawDragArrow(cairo_t* cr, double fromX, double fromY, double tipX, double tipY) {
    // A drag that has moved 10 units or less, measured between the points truncated to int, draws
    // nothing at all. The head's base is placed 10 units back from the tip, so it needs at least
    // that much shaft.
    if (myDistance((int)fromX, (int)fromY, (int)tipX, (int)tipY) <= 10) return;

    // The head's back is aimed along the shaft: take the point a little more
    // than 10 units before the tip on the line towards the start.
    double bx = fromX, by = fromY;
    myBresenhamLineLength(tipX, tipY, fromX, fromY, 10, bx, by);
    double x1, y1, x2, y2;
    // The two back corners of the head are computed from the base point and the tip. The filled
    // triangle tip, x1/y1, x2/y2 is the head.
    CalcArrowVertexes(bx, by, tipX, tipY, &x1, &y1, &x2, &y2);

    // The save and restore pair keeps the black source and the 1.0 width from carrying over into
    // whatever the caller draws after the action.
    gfx_save(cr);
    gfx_set_source_rgb(cr, 0, 0, 0);
    gfx_set_line_width(cr, 1.0);
    gfx_move_to(cr, tipX, tipY);
    gfx_line_to(cr, x1, y1);
    gfx_line_to(cr, x2, y2);
    gfx_close_path(cr);
    gfx_fill(cr);
    // The shaft is a separate path, stroked after the head has been filled. It runs from the start
    // all the way to the tip.
    gfx_move_to(cr, fromX, fromY);
    gfx_line_to(cr, tipX, tipY);
    gfx_stroke(cr);
    gfx_restore(cr);
}

// --- rubber band ------------------------------------------------------------

LCA_Empty_Drag::LCA_Empty_Drag(VelmarisPanel* panel) : LCA_Interface(panel) {}

LCA_Empty_Drag::~LCA_Empty_Drag() {
    CK_INFO("%s", "");
    // The release commits the band. The panel selects the shapes inside the normalised rectangle
    // and clears mIsEmptyDrag, which stops the red band from being drawn.
    if (mVelmarisPanel) mVelmarisPanel->LCA_SelectRectangle();
}

void LCA_Empty_Drag::call(double& x, double& y) {
    // Each motion moves the band's loose corner. The panel updates the preview of enclosed shapes
    // only while nothing is selected, which an empty press guarantees by clearing all selections
    // first.
    if (mVelmarisPanel) mVelmarisPanel->LCA_EmptyDrag(x, y);
}

// --- moving the selection ---------------------------------------------------

LCA_Move_Shape::LCA_Move_Shape(VelmarisPanel* panel) : LCA_Interface(panel) {
    if (!mVelmarisPanel || !mVelmarisPanel->mMap) return;
    // Only shapes showing nothing (0) are switched to 2 for the drag. The destructor puts back
    // only those still at 2, so a shape that already had another value keeps it.
    for (Shape* s : mVelmarisPanel->mMap->mSelectedShapes)
        if (s->mShowPosition == 0) s->mShowPosition = 2;
}

LCA_Move_Shape::~LCA_Move_Shape() {
    if (!mVelmarisPanel || !mVelmarisPanel->mMap) return;
    for (Shape* s : mVelmarisPanel->mMap->mSelectedShapes)
        if (s->mShowPosition == 2) s->mShowPosition = 0;
}

void LCA_Move_Shape::call(double& x, double& y) {
    // The panel moves the selection by the difference to the start position that selectShape
    // recorded on the press.
    if (mVelmarisPanel) mVelmarisPanel->LCA_MoveShape(x, y);
}

// --- resize handle ----------------------------------------------------------

LCA_Move_Shape_Node::LCA_Move_Shape_Node(VelmarisPanel* panel, ShapeNode* node)
    : LCA_Interface(panel), mDestShapeNode(node) {}

LCA_Move_Shape_Node::~LCA_Move_Shape_Node() {}

void LCA_Move_Shape_Node::call(double& x, double& y) {
    // With no panel, no node or a node without a parent shape, the motion is ignored.
    if (!mVelmarisPanel || !mDestShapeNode || !mDestShapeNode->mParentShape) return;
    // Without settings the grid step falls back to 10 units on each axis.
    int rx = GlobalSettings ? GlobalSettings->mRasterX : 10;
    int ry = GlobalSettings ? GlobalSettings->mRasterY : 10;
    // mDragXDiff is the offset between the press point and the handle, set in mouseLeftDown, so
    // the handle does not jump to the cursor. Example: press at x 103 on a handle at 100 gives an
    // offset of 3; a motion to 127 with raster 10 gives 124, which snaps to 120.
    double nx = VelmarisPanel::snapToGrid(x - mVelmarisPanel->mDragXDiff, rx);
    double ny = VelmarisPanel::snapToGrid(y - mVelmarisPanel->mDragYDiff, ry);
    Shape* shape = mDestShapeNode->mParentShape;
    shape->moveNode(mDestShapeNode, nx, ny);
    // The border's connection nodes are recomputed from the moved node before the map moves the
    // connections of the shape. This is because those connections follow the connection nodes.
    shape->recalcConnectionNodes();
    if (mVelmarisPanel->mMap) mVelmarisPanel->mMap->recalcConnectionsOfShape(shape);
    // The panel call only marks the map as modified.
    mVelmarisPanel->LCA_MoveShapeNode(x, y);
}

// --- new connection ---------------------------------------------------------

LCA_Move_Connection_Node::LCA_Move_Connection_Node(VelmarisPanel* panel, ConnectionNode* source)
    : LCA_Interface(panel), mSourceConnectionNode(source), last_x(0), last_y(0) {
    // mIsDragging stays true for the whole life of the action and is cleared in the destructor.
    if (mVelmarisPanel) mVelmarisPanel->mIsDragging = true;
    if (source) {
        // The drop point starts at the source node's own position, so a release without any motion
        // tests that position.
        last_x = source->mX;
        last_y = source->mY;
    }
}

LCA_Move_Connection_Node::~LCA_Move_Connection_Node() {
    CK_INFO("[LCA] Destroying Move_Connection_Node");
    if (!mVelmarisPanel) return;
    mVelmarisPanel->mIsDragging = false;
    Map* map = mVelmarisPanel->mMap;
    if (!map || !mSourceConnectionNode) return;

    // The drop uses the last motion point handed to call, not the coordinates of the release
    // event.
    Shape* target = map->hitBorderTest(last_x, last_y);
    if (!target) return;
    Shape* source = mSourceConnectionNode->mParentShape;
    // A connection from a shape to itself is refused, and nothing is added.
    if (target == source) {
        CK_INFO("Source and destination of the connection is the same shape");
        return;
    }
    // The target's connection node nearest the drop point becomes the far end. Both that node and
    // the source shape must exist before anything is added.
    ConnectionNode* targetNode = target->getConnectionNodeNearPosition(last_x, last_y);
    if (!targetNode || !source) return;
    // addConnection takes the two shapes and the ids of their connection nodes.
    map->addConnection(source, (int)mSourceConnectionNode->getId(), target,
                       (int)targetNode->getId());
}

void LCA_Move_Connection_Node::call(double& x, double& y) {
    CK_INFO("[LCA] calling Move_Connection_Node");
    // The point is kept both for draw and for the drop test in the destructor.
    last_x = x;
    last_y = y;
    if (mVelmarisPanel) mVelmarisPanel->LCA_MoveConnectionNode(x, y);
}

void LCA_Move_Connection_Node::draw(cairo_t* cr) {
    CK_INFO("[LCA] Drawing Move_Connection_Node");
    ConnectionNode* from = nullptr;
    // The map's selected connection node, which selectNode set on the press, takes precedence as
    // the arrow's start. The stored source is the fallback.
    if (mVelmarisPanel && mVelmarisPanel->mMap) from = mVelmarisPanel->mMap->mSelectedConnectionNode;
    if (!from) from = mSourceConnectionNode;
    if (!from) return;
    LCA_DrawDragArrow(cr, from->mX, from->mY, last_x, last_y);
}

// --- re-attaching a connection end ------------------------------------------

LCA_Move_Connection_Arrow::LCA_Move_Connection_Arrow(VelmarisPanel* panel, Connection* connection,
                                                     int end, double x, double y)
    : LCA_Interface(panel),
      mConnection(connection),
      mBaseNode(nullptr),
      mNewConnectionNode(end == 1 ? 1 : 0),
      last_x(x),
      last_y(y) {
    CK_INFO("[LCA] Creating Move_Connection_Arrow");
    // The fixed end is the other index. For example, end 1 moves index 1 and keeps index 0 as the
    // base. Any end value other than 1 moves index 0. With fewer than two nodes, mBaseNode stays
    // null and draw shows nothing.
    if (mConnection && mConnection->mConnectionNodes.size() >= 2)
        mBaseNode = mConnection->mConnectionNodes[mNewConnectionNode == 1 ? 0 : 1];
    if (mVelmarisPanel) mVelmarisPanel->mIsDragging = true;
}

LCA_Move_Connection_Arrow::~LCA_Move_Connection_Arrow() {
    CK_INFO("lca: ");
    if (!mVelmarisPanel) return;
    mVelmarisPanel->mIsDragging = false;
    Map* map = mVelmarisPanel->mMap;
    if (!map || !mConnection || mConnection->mConnectionNodes.size() < 2) return;

    // The drop point is truncated to whole units for the hit test, as the mouse handlers do.
    int x = (int)last_x, y = (int)last_y;
    ObjectType type = OBJECT_TYPE_SHAPE;
    Object* hit = mVelmarisPanel->getObjectUnderCursor(x, y, &type);
    ConnectionNode* target = nullptr;
    // Only a connection node or a connection hit can give a target. A drop on a bare shape or on
    // empty canvas leaves the connection unchanged.
    if (hit && type == OBJECT_TYPE_CONNECTION_NODE) {
        target = dynamic_cast<ConnectionNode*>(hit);
    } else if (hit && type == OBJECT_TYPE_CONNECTION) {
        // A connection already attached at the node under the mouse wins the
        // hit test over the node itself; the end still goes onto the node.
        if (Shape* shape = map->hitBorderTest(x, y)) target = shape->getConnectionNodeNearPosition(x, y);
    }
    if (!target) return;

    // This is a reference into the connection's node vector, so assigning to it re-attaches that
    // end in place.
    ConnectionNode*& end = mConnection->mConnectionNodes[mNewConnectionNode];
    // Dropping the end onto the node of the other end would leave a line of
    // length zero: the connection stays as it was.
    if (end == target || target == mBaseNode) return;
    // The end count moves with the end, so a connector shows its unattached
    // mark correctly on both shapes.
    if (end && end->mParentShape) end->mParentShape->mConnectionCount--;
    // The count moves only after both checks have passed, so a refused drop changes no counts.
    if (target->mParentShape) target->mParentShape->mConnectionCount++;
    end = target;
    // Positions are recomputed after the new node is set, so the line and its arrow head follow
    // the new end. The map is then flagged as modified.
    mConnection->recalcPositions();
    map->setModified(true);
}

void LCA_Move_Connection_Arrow::call(double& x, double& y) {
    CK_INFO("[LCA] Calling arrow");
    last_x = x;
    last_y = y;
    if (mVelmarisPanel) mVelmarisPanel->LCA_MoveConnectionArrow(x, y);
}

void LCA_Move_Connection_Arrow::draw(cairo_t* cr) {
    CK_INFO("[LCA] Drawing arrow");
    if (!mBaseNode) return;
    // The temporary arrow runs from the fixed end to the current mouse point.
    LCA_DrawDragArrow(cr, mBaseNode->mX, mBaseNode->mY, last_x, last_y);
}
