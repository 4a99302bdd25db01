// Far-zoom drawing; see FarZoomDrawing.h.
#include "FarZoomDrawing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <map>

#include "Arrow.h"
#include "Connection.h"
#include "ConnectionNode.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeDiamond.h"
#include "ShapeNode.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "gfx.h"

bool global_draw_far_zoom = true;

bool UseFarZoomDrawing(double scale) { return global_draw_far_zoom && scale < FAR_ZOOM_SCALE; }

namespace {

enum class Outline { Box, Polygon, Circle, Rounded, Own };

// True when the four vertex nodes span an axis-parallel rectangle (corners in
// order, as a rectangle keeps them).
bool isAxisParallelBox(const Shape* shape) {
    if (shape->mShapeNodes.size() != 4)
        return false;
    const ShapeNode* const* n = shape->mShapeNodes.data();
    return n[0]->mY == n[1]->mY && n[1]->mX == n[2]->mX && n[2]->mY == n[3]->mY && n[3]->mX == n[0]->mX &&
           n[0]->mX < n[1]->mX && n[0]->mY < n[3]->mY;
}

// How a shape's outline is batched; Own: the shape draws itself.
Outline outlineOf(Shape* shape) {
    if (auto* rect = dynamic_cast<ShapeRectangle*>(shape)) {
        if (rect->mCurve > 0)
            return shape->mShapeNodes.size() >= 4 ? Outline::Rounded : Outline::Own;
        if (isAxisParallelBox(shape))
            return Outline::Box;
        return shape->mShapeNodes.size() >= 3 ? Outline::Polygon : Outline::Own;
    }
    if (dynamic_cast<ShapeTriangle*>(shape))
        return shape->mShapeNodes.size() >= 3 ? Outline::Polygon : Outline::Own;
    if (dynamic_cast<ShapeDiamond*>(shape))
        return shape->mShapeNodes.size() >= 4 ? Outline::Polygon : Outline::Own;
    if (dynamic_cast<ShapeCircle*>(shape))
        return shape->mShapeNodes.empty() ? Outline::Own : Outline::Circle;
    return Outline::Own;
}

void appendOutline(cairo_t* cr, Shape* shape, Outline outline) {
    switch (outline) {
    case Outline::Box:
    case Outline::Polygon: {
        const ShapeNode* first = shape->mShapeNodes[0];
        gfx_move_to(cr, first->mX, first->mY);
        for (size_t i = 1; i < shape->mShapeNodes.size(); ++i)
            gfx_line_to(cr, shape->mShapeNodes[i]->mX, shape->mShapeNodes[i]->mY);
        gfx_close_path(cr);
        break;
    }
    case Outline::Circle: {
        const double r = static_cast<ShapeCircle*>(shape)->mRadius;
        const double x = shape->mShapeNodes[0]->mX, y = shape->mShapeNodes[0]->mY;
        gfx_new_sub_path(cr);
        gfx_arc(cr, x + r, y + r, r, 0, 2 * M_PI);
        gfx_close_path(cr);
        break;
    }
    case Outline::Rounded: {
        // The same path as ShapeRectangle::drawRounded.
        const double x = shape->mShapeNodes[0]->mX, y = shape->mShapeNodes[0]->mY;
        const double w = shape->mShapeNodes[1]->mX - x, h = shape->mShapeNodes[3]->mY - y;
        const double r = h / static_cast<ShapeRectangle*>(shape)->mCurve;
        const double deg = M_PI / 180.0;
        gfx_new_sub_path(cr);
        gfx_arc(cr, x + w - r, y + r, r, -90 * deg, 0 * deg);
        gfx_arc(cr, x + w - r, y + h - r, r, 0 * deg, 90 * deg);
        gfx_arc(cr, x + r, y + h - r, r, 90 * deg, 180 * deg);
        gfx_arc(cr, x + r, y + r, r, 180 * deg, 270 * deg);
        gfx_close_path(cr);
        break;
    }
    case Outline::Own:
        break;
    }
}

// Fill colour, outline colour and outline width: what one batch shares.
using ShapeStyle = std::array<double, 7>;
using LineStyle = std::array<double, 3>;

// Filling boxes without antialiasing straight into the pixels of an image
// surface: the same pixels Cairo sets for cairo_rectangle and cairo_fill with
// CAIRO_ANTIALIAS_NONE and an opaque colour, without building a path. Usable
// only where nothing else decides the pixels: an ARGB32 image surface drawn on
// directly (no group, no device offset or scale), a transform that only
// scales and moves, the OVER or SOURCE operator, and a clip that covers the
// whole surface. Elsewhere the caller uses Cairo.
class DirectBoxFill {
public:
    explicit DirectBoxFill(cairo_t* cr)
    {
        cairo_surface_t* target = cairo_get_target(cr);
        if (cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
            cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
            return;
        const cairo_operator_t op = cairo_get_operator(cr);
        if (op != CAIRO_OPERATOR_OVER && op != CAIRO_OPERATOR_SOURCE)
            return;
        double ox = 0, oy = 0, sx = 1, sy = 1;
        cairo_surface_get_device_offset(target, &ox, &oy);
        cairo_surface_get_device_scale(target, &sx, &sy);
        if (ox != 0 || oy != 0 || sx != 1 || sy != 1)
            return;
        cairo_get_matrix(cr, &mMatrix);
        if (mMatrix.xy != 0 || mMatrix.yx != 0 || !(mMatrix.xx > 0) || !(mMatrix.yy > 0))
            return;
        mWidth = cairo_image_surface_get_width(target);
        mHeight = cairo_image_surface_get_height(target);
        double cx1, cy1, cx2, cy2;
        cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
        cairo_user_to_device(cr, &cx1, &cy1);
        cairo_user_to_device(cr, &cx2, &cy2);
        if (cx1 > 0 || cy1 > 0 || cx2 < mWidth || cy2 < mHeight)
            return;
        cairo_surface_flush(target);
        mData = cairo_image_surface_get_data(target);
        mStride = cairo_image_surface_get_stride(target);
        mTarget = target;
    }
    ~DirectBoxFill()
    {
        if (mTarget && mWritten)
            cairo_surface_mark_dirty(mTarget);
    }
    DirectBoxFill(const DirectBoxFill&) = delete;
    DirectBoxFill& operator=(const DirectBoxFill&) = delete;

    bool usable() const { return mData != nullptr; }

    // The colour as Cairo hands it to the compositor: clamped, 16 bits per
    // channel, the upper 8 bits of each taken.
    void setColour(double r, double g, double b) { mPixel = 0xff000000u | channel(r) << 16 | channel(g) << 8 | channel(b); }

    // The box (x, y, w, h) in user units, w and h not negative: its corners
    // go to 24.8 fixed point as Cairo's path does (the first corner as a
    // point, the far one as the first plus a distance) and are rounded to
    // whole pixels as Cairo rounds boxes filled without antialiasing.
    void fill(double x, double y, double w, double h)
    {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
            return;  // no pixel to name; Cairo's path would be garbage too
        const int64_t fx1 = toFixed(x * mMatrix.xx + mMatrix.x0), fy1 = toFixed(y * mMatrix.yy + mMatrix.y0);
        const int64_t fx2 = fx1 + toFixed(w * mMatrix.xx), fy2 = fy1 + toFixed(h * mMatrix.yy);
        const int64_t x1 = std::max<int64_t>(pixel(std::min(fx1, fx2)), 0);
        const int64_t x2 = std::min<int64_t>(pixel(std::max(fx1, fx2)), mWidth);
        const int64_t y1 = std::max<int64_t>(pixel(std::min(fy1, fy2)), 0);
        const int64_t y2 = std::min<int64_t>(pixel(std::max(fy1, fy2)), mHeight);
        if (x1 >= x2 || y1 >= y2)
            return;
        for (int64_t row = y1; row < y2; ++row) {
            uint32_t* p = reinterpret_cast<uint32_t*>(mData + row * mStride) + x1;
            std::fill(p, p + (x2 - x1), mPixel);
        }
        mWritten = true;
    }

private:
    static uint32_t channel(double d)
    {
        d = std::clamp(d, 0.0, 1.0);
        return static_cast<uint32_t>(static_cast<uint16_t>(d * 65535.0 + 0.5)) >> 8;
    }
    // Nearest 1/256, halves to even (Cairo's conversion to fixed point);
    // far outside the surface the value is only clamped.
    static int64_t toFixed(double d)
    {
        if (!(d > -1e9))
            return static_cast<int64_t>(-1e9 * 256);
        if (!(d < 1e9))
            return static_cast<int64_t>(1e9 * 256);
        return static_cast<int64_t>(std::nearbyint(d * 256.0));
    }
    // Cairo's rounding of a fixed-point box edge to a pixel edge: to the
    // nearest, halves down.
    static int64_t pixel(int64_t fixed) { return (fixed + 127) >> 8; }

    cairo_matrix_t mMatrix{};
    cairo_surface_t* mTarget = nullptr;
    unsigned char* mData = nullptr;
    int mStride = 0, mWidth = 0, mHeight = 0;
    uint32_t mPixel = 0xff000000u;
    bool mWritten = false;
};

}  // namespace

void DrawShapesFarZoom(cairo_t* cr, const std::vector<Shape*>& shapes) {
    struct Batch {
        ShapeStyle style;
        std::vector<std::pair<Shape*, Outline>> members;
    };
    std::vector<Batch> batches;
    std::map<ShapeStyle, size_t> batchOf;
    std::vector<Shape*> own;
    size_t current = SIZE_MAX;
    for (Shape* shape : shapes) {
        const Outline outline = outlineOf(shape);
        if (outline == Outline::Own) {
            own.push_back(shape);
            continue;
        }
        const ShapeStyle style{shape->mFillRed,   shape->mFillGreen,   shape->mFillBlue, shape->mBorderRed,
                               shape->mBorderGreen, shape->mBorderBlue, shape->mBorderWidth};
        // Neighbours mostly share their style: look the batch up only when it changes.
        if (current == SIZE_MAX || batches[current].style != style) {
            auto [it, inserted] = batchOf.emplace(style, batches.size());
            if (inserted)
                batches.push_back(Batch{style, {}});
            current = it->second;
        }
        batches[current].members.emplace_back(shape, outline);
    }

    for (const Batch& batch : batches) {
        const ShapeStyle& s = batch.style;
        gfx_set_line_width_min_px(cr, s[6], 1);
        // Axis-parallel boxes: the outline is what lies between the box grown
        // and the box shrunk by half the line width, so two fills of
        // rectangles (which Cairo composites as plain boxes) give the picture
        // of fill-and-stroke at a fraction of the stroker's cost.
        const double half = std::max(s[6], user_width_for_device_px(cr, 1)) / 2;
        bool anyBox = false, anyOther = false;
        for (const auto& [shape, outline] : batch.members) {
            if (outline != Outline::Box) {
                anyOther = true;
                continue;
            }
            anyBox = true;
        }
        if (anyBox) {
            // The two rectangles of every box of the batch, handed to `rect`
            // as (x, y, width, height): the box grown by half the line width,
            // and the box shrunk by it where anything of it is left.
            auto eachBox = [&](auto&& draw) {
                for (const auto& [shape, outline] : batch.members)
                    if (outline == Outline::Box)
                        draw(shape->mShapeNodes[0], shape->mShapeNodes[2]);
            };
            auto grownBoxes = [&](auto&& rect) {
                eachBox([&](const ShapeNode* a, const ShapeNode* c) {
                    rect(a->mX - half, a->mY - half, c->mX - a->mX + 2 * half, c->mY - a->mY + 2 * half);
                });
            };
            auto shrunkBoxes = [&](auto&& rect) {
                eachBox([&](const ShapeNode* a, const ShapeNode* c) {
                    const double w = c->mX - a->mX - 2 * half, h = c->mY - a->mY - 2 * half;
                    if (w > 0 && h > 0)
                        rect(a->mX + half, a->mY + half, w, h);
                });
            };
            DirectBoxFill direct(cr);
            if (direct.usable()) {
                auto fill = [&](double x, double y, double w, double h) { direct.fill(x, y, w, h); };
                direct.setColour(s[3], s[4], s[5]);
                grownBoxes(fill);
                if (global_draw_body) {
                    direct.setColour(s[0], s[1], s[2]);
                    shrunkBoxes(fill);
                }
            } else {
                // Boxes of a few pixels need no antialiasing; without it Cairo fills
                // them as whole pixels, several times faster.
                auto addRectangle = [&](double x, double y, double w, double h) { gfx_rectangle(cr, x, y, w, h); };
                grownBoxes(addRectangle);
                gfx_save(cr);
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                gfx_set_source_rgb(cr, s[3], s[4], s[5]);
                gfx_fill(cr);
                if (global_draw_body) {
                    shrunkBoxes(addRectangle);
                    gfx_set_source_rgb(cr, s[0], s[1], s[2]);
                    gfx_fill(cr);
                }
                gfx_restore(cr);
            }
        }
        if (!anyOther)
            continue;
        for (const auto& [shape, outline] : batch.members)
            if (outline != Outline::Box)
                appendOutline(cr, shape, outline);
        if (global_draw_body) {
            gfx_set_source_rgb(cr, s[0], s[1], s[2]);
            gfx_fill_preserve(cr);
        }
        gfx_set_source_rgb(cr, s[3], s[4], s[5]);
        gfx_stroke(cr);
    }
    for (Shape* shape : own)
        shape->draw(cr);
}

void DrawConnectionsFarZoom(cairo_t* cr, const std::vector<Connection*>& connections) {
    struct Batch {
        LineStyle colour;
        std::vector<std::array<double, 4>> lines;
    };
    std::vector<Batch> batches;
    std::map<LineStyle, size_t> batchOf;
    for (Connection* c : connections) {
        if (!c->isValid() || c->mConnectionNodes.size() < 2 || !c->mConnectionNodes[0] || !c->mConnectionNodes[1])
            continue;
        const bool end1Ok = c->mArrow1Style >= 0 && c->mArrow1Style < ARROW_STYLE_COUNT &&
                            (c->mArrow1Style == 0 || !c->mInvalidArrow1);
        const bool end2Ok = c->mArrow2Style >= 0 && c->mArrow2Style < ARROW_STYLE_COUNT &&
                            (c->mArrow2Style == 0 || !c->mInvalidArrow2);
        if (!end1Ok || !end2Ok) {
            c->draw(cr);  // reports the invalid end
            continue;
        }
        // The line meets the back of each head (or the node at a plain end),
        // as in Connection::draw.
        const double x1 = c->mArrow1Style == 0 ? c->mConnectionNodes[0]->mX : (c->mArrow1X[1] + c->mArrow1X[2]) / 2;
        const double y1 = c->mArrow1Style == 0 ? c->mConnectionNodes[0]->mY : (c->mArrow1Y[1] + c->mArrow1Y[2]) / 2;
        const double x2 = c->mArrow2Style == 0 ? c->mConnectionNodes[1]->mX : (c->mArrow2X[1] + c->mArrow2X[2]) / 2;
        const double y2 = c->mArrow2Style == 0 ? c->mConnectionNodes[1]->mY : (c->mArrow2Y[1] + c->mArrow2Y[2]) / 2;
        const LineStyle colour{c->mBorderRed, c->mBorderGreen, c->mBorderBlue};
        auto [it, inserted] = batchOf.emplace(colour, batches.size());
        if (inserted)
            batches.push_back(Batch{colour, {}});
        batches[it->second].lines.push_back({x1, y1, x2, y2});
    }

    gfx_set_line_width(cr, 1.0);
    gfx_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    gfx_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Axis-parallel lines go into a stroke of their own: a path of only such
    // lines takes Cairo's fast rectilinear stroker, one diagonal would not.
    for (const Batch& batch : batches) {
        gfx_set_source_rgb(cr, batch.colour[0], batch.colour[1], batch.colour[2]);
        for (int rectilinear = 1; rectilinear >= 0; --rectilinear) {
            bool any = false;
            for (const auto& l : batch.lines) {
                if ((l[0] == l[2] || l[1] == l[3]) != (rectilinear != 0))
                    continue;
                gfx_move_to(cr, l[0], l[1]);
                gfx_line_to(cr, l[2], l[3]);
                any = true;
            }
            if (any)
                gfx_stroke(cr);
        }
    }
}
