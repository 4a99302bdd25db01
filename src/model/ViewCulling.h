// ViewCulling: whether an object shows in a view box (world units x1, y1, x2,
// y2), so that drawing can leave out what lies outside. The tests are generous
// (a margin covers shadows, position prints and captions): an object that
// shows is never left out.
#pragma once

class Connection;
class Shape;

// World units added around an object's outline when it is tested: covers
// drop shadows, the position print above the border outline, captions
// overflowing their box and connection captions above the line.
constexpr double CULL_MARGIN = 30.0;

// The shape's border outline and vertex node 0, grown by the margin, overlap
// the view box. An empty view box shows nothing.
bool ShapeInView(const double* view, const Shape* shape);
// The rectangle spanned by the two end nodes, grown by the margin, overlaps
// the view box; false for a connection without both ends.
bool ConnectionInView(const double* view, const Connection* connection);
