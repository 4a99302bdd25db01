// Drawing entry table and device-pixel helpers; see gfx.h.
#include "gfx.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Defines each table pointer and initialises it to the Cairo function of the same name. Because
// the type comes from decltype, each pointer always has exactly the signature of its Cairo
// function.
#define VELMARIS_GFX_DEFINE(name) decltype(&cairo_##name) gfx_##name = &cairo_##name;
VELMARIS_GFX_ENTRIES(VELMARIS_GFX_DEFINE)
#undef VELMARIS_GFX_DEFINE

bool global_draw_shadow = true;
bool global_draw_body = true;
bool global_draw_ids = false;

#define VELMARIS_GFX_COUNT(name) +1
// Each entry expands to "+1", so "0 +1 +1 …" counts the entries at compile time. Adding or
// removing an entry without changing GFX_ENTRY_COUNT stops the build.
static_assert(0 VELMARIS_GFX_ENTRIES(VELMARIS_GFX_COUNT) == GFX_ENTRY_COUNT,
              "the drawing table has a fixed number of entries");
#undef VELMARIS_GFX_COUNT

double user_width_for_device_px(cairo_t* cr, double px)
{
  if (px <= 0)
    px = 1;
  // Maps the device unit vectors (1,0) and (0,1) back to user space. Their lengths are the size of
  // one device pixel along each axis. Example: under scale 2 both are 0.5, so 3 px gives 1.5 user
  // units.
  double ux = 1, uy = 0;
  cairo_device_to_user_distance(cr, &ux, &uy);
  double vx = 0, vy = 1;
  cairo_device_to_user_distance(cr, &vx, &vy);
  const double sx = std::hypot(ux, uy);
  const double sy = std::hypot(vx, vy);
  return px * std::min(sx, sy);
}

void my_set_line_width_px(cairo_t* cr, double px)
{
  double w = user_width_for_device_px(cr, px);
  // The negated test also catches NaN, for instance from a singular matrix, and not only zero or
  // negative widths.
  if (!(w > 0))
    w = 0.5;
  gfx_set_line_width(cr, w);
}

void gfx_set_line_width_px(cairo_t* cr, double px)
{
  my_set_line_width_px(cr, px);
}

void gfx_set_line_width_min_px(cairo_t* cr, double width_user, double min_px)
{
  // Measures width_user in device pixels along the user x axis. Example: 0.5 user units at scale 4
  // is 2 px, so min_px 3 sets a 3-pixel line, while min_px 1 keeps 0.5 user units.
  double dx = width_user, dy = 0;
  cairo_user_to_device_distance(cr, &dx, &dy);
  const double d = std::hypot(dx, dy);
  if (min_px > d)
    my_set_line_width_px(cr, min_px);
  else
    gfx_set_line_width(cr, width_user);
}

// Converts both corners to device space, snaps them with `snap` and adds the
// rectangle between the snapped corners (back in user space) to the path.
template <typename Snap>
static void pixel_rect_path(cairo_t* cr, double x, double y, double width, double height, Snap snap)
{
  double x1 = x, y1 = y, x2 = x + width, y2 = y + height;
  cairo_user_to_device(cr, &x1, &y1);
  cairo_user_to_device(cr, &x2, &y2);
  x1 = snap(x1);
  y1 = snap(y1);
  x2 = snap(x2);
  y2 = snap(y2);
  cairo_device_to_user(cr, &x1, &y1);
  cairo_device_to_user(cr, &x2, &y2);
  gfx_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
}

void gfx_pixel_rect_path(cairo_t* cr, double x, double y, double width, double height)
{
  // floor(v)+0.5 moves an edge to the centre of the pixel it falls in. Both 10.2 and 10.9 become
  // 10.5, so a 1-pixel stroke covers exactly one pixel column.
  pixel_rect_path(cr, x, y, width, height, [](double v) { return std::floor(v) + 0.5; });
}

void gfx_pixel_rect_path_even(cairo_t* cr, double x, double y, double width, double height)
{
  // Rounds to the nearest pixel edge, so 10.4 becomes 10 and 10.6 becomes 11.
  pixel_rect_path(cr, x, y, width, height, [](double v) { return std::floor(v + 0.5); });
}

void snap_x_half(cairo_t* cr, double& x)
{
  // Converts the point (x, 0), snaps only its device x, and keeps only the resulting user x.
  double dx = x, dy = 0;
  cairo_user_to_device(cr, &dx, &dy);
  dx = std::floor(dx) + 0.5;
  cairo_device_to_user(cr, &dx, &dy);
  x = dx;
}

void snap_y_half(cairo_t* cr, double& y)
{
  double dx = 0, dy = y;
  cairo_user_to_device(cr, &dx, &dy);
  dy = std::floor(dy) + 0.5;
  cairo_device_to_user(cr, &dx, &dy);
  y = dy;
}

namespace {

constexpr double GRID_EPS = 1e-9;
constexpr double GRID_MIN_PX = 0.9;

// Index modulo n, always non-negative, so lines left of or above the origin
// are classified like the ones right of or below it.
long long positive_mod(long long k, long long n)
{
  long long r = k % n;
  return r < 0 ? r + n : r;
}

} // namespace

void draw_world_grid_fast(cairo_t* cr, double view_w, double view_h, double step_x, double step_y,
                          int majorN, double gray_minor, double gray_major)
{
  if (!(step_x > 0) || !(step_y > 0))
    return;

  // Converts the view corners to user space. The swaps keep x0 <= x1 and y0 <= y1 when the matrix
  // flips an axis.
  double x0 = 0, y0 = 0, x1 = view_w, y1 = view_h;
  cairo_device_to_user(cr, &x0, &y0);
  cairo_device_to_user(cr, &x1, &y1);
  if (x0 > x1)
    std::swap(x0, x1);
  if (y0 > y1)
    std::swap(y0, y1);

  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // The column lengths of the matrix give device pixels per user unit along each axis.
  const double sx = std::hypot(m.xx, m.yx);
  const double sy = std::hypot(m.xy, m.yy);
  if (!(sx > 0) || !(sy > 0))
    return;
  const double px = sx * step_x;
  const double py = sy * step_y;

  // Example: step 10 at scale 0.05 is 0.5 px apart, so minor lines are dropped. With majorN 5,
  // major lines are 2.5 px apart and are still drawn.
  const bool minorV = px >= GRID_MIN_PX;
  const bool minorH = py >= GRID_MIN_PX;
  const bool majorV = majorN > 1 && majorN * px >= GRID_MIN_PX;
  const bool majorH = majorN > 1 && majorN * py >= GRID_MIN_PX;
  if (!minorV && !minorH && !majorV && !majorH)
    return;

  // k0x is the absolute index of the grid line at or before x0. The loops count i from there, so
  // k0x+i is the line's absolute index for the major test.
  const long long k0x = static_cast<long long>(std::floor(x0 / step_x));
  const long long k0y = static_cast<long long>(std::floor(y0 / step_y));
  const double startX = k0x * step_x;
  const double startY = k0y * step_y;

  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  gfx_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  gfx_set_line_join(cr, CAIRO_LINE_JOIN_MITER);

  if (minorV) {
    gfx_set_source_rgba(cr, gray_minor, gray_minor, gray_minor, 1);
    // 1/sx user units is one device pixel. Together with snapping to a pixel centre, this gives a
    // sharp one-pixel line.
    gfx_set_line_width(cr, 1.0 / sx);
    // GRID_EPS keeps a line that lies exactly on the view edge from being lost to rounding.
    // Example: startX -20, step 10, x0 -15 gives iFrom = ceil(0.5) = 1, so the first line is at
    // -10.
    const long long iFrom = static_cast<long long>(std::ceil((x0 - startX - GRID_EPS) / step_x));
    const long long iTo = static_cast<long long>(std::floor((x1 - startX + GRID_EPS) / step_x));
    for (long long i = iFrom; i <= iTo; ++i) {
      // Leaves out the minor line where a major line will be drawn, so no line is drawn twice.
      if (majorV && positive_mod(k0x + i, majorN) == 0)
        continue;
      double x = startX + i * step_x;
      snap_x_half(cr, x);
      gfx_move_to(cr, x, y0);
      gfx_line_to(cr, x, y1);
    }
    // All minor vertical lines go out in one stroke. This is why the whole grid takes at most four
    // strokes.
    gfx_stroke(cr);
  }
  if (minorH) {
    gfx_set_source_rgba(cr, gray_minor, gray_minor, gray_minor, 1);
    gfx_set_line_width(cr, 1.0 / sy);
    const long long iFrom = static_cast<long long>(std::ceil((y0 - startY - GRID_EPS) / step_y));
    const long long iTo = static_cast<long long>(std::floor((y1 - startY + GRID_EPS) / step_y));
    for (long long i = iFrom; i <= iTo; ++i) {
      if (majorH && positive_mod(k0y + i, majorN) == 0)
        continue;
      double y = startY + i * step_y;
      snap_y_half(cr, y);
      gfx_move_to(cr, x0, y);
      gfx_line_to(cr, x1, y);
    }
    gfx_stroke(cr);
  }
  if (majorV) {
    gfx_set_source_rgba(cr, gray_major, gray_major, gray_major, 1);
    gfx_set_line_width(cr, 1.0 / sx);
    const double M = majorN * step_x;
    // Counted by index rather than by accumulating M, so far from the
    // origin the lines neither drift nor stall.
    const long long kFrom = static_cast<long long>(std::ceil((x0 - GRID_EPS) / M));
    for (long long k = kFrom; k * M <= x1 + GRID_EPS; ++k) {
      double x = k * M;
      snap_x_half(cr, x);
      gfx_move_to(cr, x, y0);
      gfx_line_to(cr, x, y1);
    }
    gfx_stroke(cr);
  }
  if (majorH) {
    gfx_set_source_rgba(cr, gray_major, gray_major, gray_major, 1);
    gfx_set_line_width(cr, 1.0 / sy);
    const double M = majorN * step_y;
    const long long kFrom = static_cast<long long>(std::ceil((y0 - GRID_EPS) / M));
    for (long long k = kFrom; k * M <= y1 + GRID_EPS; ++k) {
      double y = k * M;
      snap_y_half(cr, y);
      gfx_move_to(cr, x0, y);
      gfx_line_to(cr, x1, y);
    }
    gfx_stroke(cr);
  }
}
