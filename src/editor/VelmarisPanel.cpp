// The editor panel: view transform, frame drawing, shape tools, file loading,
// mouse and keyboard handling and the automation names of diagram objects.
#include "VelmarisPanel.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <locale>
#include <sstream>
#include <unordered_set>

#include <SDL_ttf.h>

#include "Connection.h"
#include "ConnectionNode.h"
#include "DiagramClipboard.h"
#include "Diagnostics.h"
#include "Document.h"
#include "DiagramRenderer.h"
#include "GuiEngine.h"
#include "GuiInputDialog.h"
#include "GuiWindow.h"
#include "LCA_Interface.h"
#include "Map.h"
#include "MapLayer.h"
#include "Settings.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeDiamond.h"
#include "ShapeImage.h"
#include "ShapeNode.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "UndoHistory.h"
#include "ShapeTriangle.h"
#include "corekitc.h"
#include "gfx.h"
#include "global.h"

// These globals form the view transform shared by the whole editor. A panel pixel p is (world +
// translate) * scale, as partRect computes, and world is p / scale - translate.
double global_translate_x = 0.5;
double global_translate_y = 0.5;
double global_scale_x = 1.0;
double global_scale_y = 1.0;
// These fields hold the state of a middle-button pan. GlobalMoveMap is false until a first
// middle-button motion has recorded GlobalMapX and GlobalMapY, the last pointer position in
// pixels.
bool GlobalMoveMap = false;
int GlobalMapX = 0;
int GlobalMapY = 0;
// s1 and s2 point at the two rectangles of the sample diagram. They are set to null whenever those
// shapes are deleted or the diagram is dropped.
Shape* s1 = nullptr;
Shape* s2 = nullptr;

namespace {

// The id in a name "#<digits>", or -1.
long idOfName(const std::string& name) {
    // The name needs the '#' and at least one more character. For example, "#12" gives 12, while
    // "#", "#1a" and "#-3" give -1.
    if (name.size() <= 1 || name[0] != '#') return -1;
    const char* text = name.c_str() + 1;
    char* end = nullptr;
    errno = 0;
    long id = std::strtol(text, &end, 10);
    // The end check rejects trailing characters. The sign check keeps negative ids, which stand
    // for objects without an id, from matching.
    if (end == text || *end != '\0' || errno == ERANGE || id < 0) return -1;
    return id;
}

// A decimal index read with strtol: at least one character, nothing left over,
// not negative.
bool parseIndex(const char* text, long& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // For example, "2" gives 2, while "", "2x" and "-1" are rejected and out is left unchanged.
    if (end == text || *end != '\0' || errno == ERANGE || v < 0) return false;
    out = v;
    return true;
}

// "@X,Y" with numbers in the classic locale, blanks allowed before each
// number and the separator, only blanks after Y.
bool parsePoint(const std::string& name, double& x, double& y) {
    // The leading '@' is dropped; the caller has already checked for it.
    std::istringstream in(name.substr(1));
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    double px = 0, py = 0;
    char sep = 0;
    if (!(in >> px)) return false;
    // For example, "@10.25, 20.25" gives (10.25, 20.25). "@10;20" fails on the separator.
    if (!(in >> sep) || sep != ',') return false;
    if (!(in >> py)) return false;
    in >> std::ws;
    // After the trailing blanks are skipped, the stream must be at its end. "@1,2 x" fails, and x
    // and y keep their values.
    if (!in.eof()) return false;
    x = px;
    y = py;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

VelmarisPanel::VelmarisPanel(GuiObject* parent, int id, int x, int y, int w, int h,
                             SDL_Color background, SDL_Renderer* renderer, Document* document)
    : GuiCairoPanel(parent, id, x, y, w, h, background, renderer),
      mDocument(document),
      mMap(document ? document->map() : GlobalMap),
      mSelectionPreviewX(0),
      mSelectionPreviewY(0),
      mViewMode(VIEW_MODE_CONNECTION),
      mRedrawRequested(true),
      mDrawnRevision(0),
      mCursorInside(false),
      mCursorX(0),
      mCursorY(0),
      mDragXDiff(0),
      mDragYDiff(0),
      mIsDragging(false),
      mDraggingObject(0),
      mEmptyDragStartX(0),
      mEmptyDragStartY(0),
      mEmptyDragEndX(0),
      mEmptyDragEndY(0),
      mIsEmptyDrag(false),
      mLca(nullptr),
      mEditDialog(nullptr),
      mEditObject(nullptr),
      mEditName(false),
      mTool(Tool::Select),
      mToolGhostVisible(false),
      mToolPressed(false),
      mToolDragging(false),
      mToolPressX(0),
      mToolPressY(0),
      mToolPressPixelX(0),
      mToolPressPixelY(0),
      mCenterOnResize(false) {
    // Every method below reads mMap without checking it. Without a document, the panel uses
    // GlobalMap.
    assert(mMap && "the map must exist before the editor panel");
    if (mCairo) {
        // Cairo's half-unit offset makes one-unit lines on whole coordinates cover whole pixels
        // instead of blurring across two.
        cairo_translate(mCairo, 0.5, 0.5);
        cairo_set_antialias(mCairo, CAIRO_ANTIALIAS_GRAY);
    }

    // A fresh editor shows a small sample diagram.
    s1 = mMap->addRectangle(10, 10, 60, 60);
    // The two rectangles are joined from connection node 0 of the first to connection node 0 of
    // the second. Only the second ends up selected.
    s2 = mMap->addRectangle(180, 180, 240, 240);
    mMap->addConnection(s1, 0, s2, 0);
    mMap->clearShapeSelections();
    mMap->addSelection(s2);
    // The sample is no work of the user's: nothing to save or to ask about.
    mMap->setModified(false);
    // The culling box is computed for the first view. It also requests the first frame.
    resetBoundingBox();
}

VelmarisPanel::~VelmarisPanel() {
    // Any running action commits first, while the map and the panel's members still exist. The
    // preview, ghost and callbacks are released afterwards.
    endAction();
    mSelectionPreview.clear();
    mToolGhost.reset();
    mOnToolChanged = nullptr;
    mOnViewModeChanged = nullptr;
}

// ---------------------------------------------------------------------------
// Small helpers

int VelmarisPanel::rasterX() {
    // A missing or non-positive raster setting falls back to 10, so snapToGrid and the cell
    // arithmetic never divide by zero.
    return (GlobalSettings && GlobalSettings->mRasterX > 0) ? GlobalSettings->mRasterX : 10;
}

int VelmarisPanel::rasterY() {
    return (GlobalSettings && GlobalSettings->mRasterY > 0) ? GlobalSettings->mRasterY : 10;
}

double VelmarisPanel::snapToGrid(double v, double step) {
    // Rounding goes half away from zero. For example, snapToGrid(14.9, 10) is 10, 15 gives 20, and
    // -15 gives -20.
    return std::round(v / step) * step;
}

int VelmarisPanel::pixelToWorld(int p, double translate, double scale) {
    // The value is truncated twice toward zero. For example, pixel 105 at scale 2 with translate
    // 0.5 gives 52, then 51.5, then 51.
    int v = (int)(p / scale);
    return (int)(v - translate);
}

int VelmarisPanel::panCells(int from, int to, int step) {
    // This counts the grid cells crossed, using integer division on each position. From 18 to 23
    // with step 10 gives |1 - 2| = 1, while 11 to 19 gives 0. A small motion inside one cell
    // therefore does not pan.
    return std::abs(from / step - to / step);
}

SDL_Window* VelmarisPanel::sdlWindow() const {
    // The result is null when the panel is not in a window that has an SDL window.
    if (mWindow && mWindow->mAppWindow) return mWindow->mAppWindow->window;
    return nullptr;
}

void VelmarisPanel::endAction() {
    if (!mLca) return;
    // mLca is cleared before the delete. Code the destructor reaches through the panel then sees
    // no running action, and a nested endAction does nothing.
    LCA_Interface* action = mLca;
    mLca = nullptr;
    delete action;
}

// ---------------------------------------------------------------------------
// View

void VelmarisPanel::getRealTopLeftPosition(double& x, double& y) const {
    // The panel's pixel (0, 0) is mapped to world units.
    x = 0 / global_scale_x - global_translate_x;
    y = 0 / global_scale_y - global_translate_y;
}

void VelmarisPanel::getRealBottomRightPosition(double& x, double& y) const {
    x = mWidth / global_scale_x - global_translate_x;
    y = mHeight / global_scale_y - global_translate_y;
}

void VelmarisPanel::getRealMousePosition(double& x, double& y) const {
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    // SDL's mouse state is relative to the window, so the panel's origin is subtracted before the
    // inverse transform.
    x = (mx - mX) / global_scale_x - global_translate_x;
    y = (my - mY) / global_scale_y - global_translate_y;
}

void VelmarisPanel::getRealMiddlePosition(double& x, double& y) const {
    // The middle uses integer halving. For example, a width of 801 gives pixel 400.
    x = (mWidth / 2) / global_scale_x - global_translate_x;
    y = (mHeight / 2) / global_scale_y - global_translate_y;
    CK_INFO("Window-size %d : %d", mWidth, mHeight);
    CK_INFO("Middle position %lf : %lf", x, y);
}

void VelmarisPanel::scaleView(double dx, double dy) {
    global_scale_x += dx;
    global_scale_y += dy;
    // Zoom is clamped only from below. For example, 0.1 - 0.2 gives 0.1, and growth has no limit.
    if (global_scale_x < 0.1) global_scale_x = 0.1;
    if (global_scale_y < 0.1) global_scale_y = 0.1;
    resetBoundingBox();
}

void VelmarisPanel::centerPosition(double x, double y) {
    // The translation is chosen so that (x + translate) * scale is half the width. For example,
    // width 800, scale 2 and x 100 give translate 100, and (100 + 100) * 2 = 400.
    global_translate_x = -x + mWidth / global_scale_x / 2;
    global_translate_y = -y + mHeight / global_scale_y / 2;
    resetBoundingBox();
    // The pointer is warped to the panel centre, where the chosen point now lies.
    centerMouse();
}

void VelmarisPanel::centerMouse() {
    SDL_Window* window = sdlWindow();
    if (window) SDL_WarpMouseInWindow(window, mX + mWidth / 2, mY + mHeight / 2);
}

bool VelmarisPanel::shapeBox(const Shape* s, double& x1, double& y1, double& x2, double& y2) {
    // A null shape or a shape without nodes has no box, and the outputs stay unchanged.
    if (!s || s->mShapeNodes.empty()) return false;
    x1 = x2 = s->mShapeNodes[0]->mX;
    y1 = y2 = s->mShapeNodes[0]->mY;
    for (const ShapeNode* n : s->mShapeNodes) {
        x1 = std::min(x1, n->mX);
        y1 = std::min(y1, n->mY);
        x2 = std::max(x2, n->mX);
        y2 = std::max(y2, n->mY);
    }
    // A circle's box is taken as its smallest node corner plus the diameter on both axes, not the
    // spread of its nodes.
    if (const ShapeCircle* c = dynamic_cast<const ShapeCircle*>(s)) {
        x2 = x1 + 2 * c->mRadius;
        y2 = y1 + 2 * c->mRadius;
    }
    return true;
}

// Only the translation changes. Callers follow with resetBoundingBox so that culling matches the
// new view.
void VelmarisPanel::centerOnShapes() {
    requestRedraw();
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // This builds the union of all shape boxes over all layers. Shapes without a box are skipped.
    for (MapLayer* layer : mMap->mMapLayer) {
        for (Shape* s : layer->mShapes) {
            double x1, y1, x2, y2;
            if (!shapeBox(s, x1, y1, x2, y2)) continue;
            if (!any) {
                minX = x1, minY = y1, maxX = x2, maxY = y2;
                any = true;
            } else {
                minX = std::min(minX, x1);
                minY = std::min(minY, y1);
                maxX = std::max(maxX, x2);
                maxY = std::max(maxY, y2);
            }
        }
    }
    // A diagram without shapes leaves the view where it was.
    if (!any) return;
    // The centre of the union box goes to the panel centre at the current scale.
    global_translate_x = mWidth / global_scale_x / 2 - (minX + maxX) / 2;
    global_translate_y = mHeight / global_scale_y / 2 - (minY + maxY) / 2;
}

void VelmarisPanel::resetBoundingBox() {
    requestRedraw();
    double x1, y1, x2, y2;
    getRealTopLeftPosition(x1, y1);
    getRealBottomRightPosition(x2, y2);
    // The culling box is the visible world rectangle widened by 100 units on each side. Shapes
    // that stick partly into the view are still drawn.
    mMap->mViewBoundingBox[0] = x1 - 100;
    mMap->mViewBoundingBox[1] = y1 - 100;
    mMap->mViewBoundingBox[2] = x2 + 100;
    mMap->mViewBoundingBox[3] = y2 + 100;
}

// ---------------------------------------------------------------------------
// Redraw and frame drawing

bool VelmarisPanel::wantsRedraw() const {
    // A frame is due after an explicit request, after any change of the map's revision since the
    // last render, or while animations run.
    return mRedrawRequested || mMap->revision() != mDrawnRevision || animationsRunning();
}

void VelmarisPanel::render() {
    Uint64 start = SDL_GetPerformanceCounter();
    cairo_t* cr = mCairo;
    // Without a cairo context nothing is drawn, and the redraw flag stays set.
    if (!cr) return;

    DiagramTransform transform;
    // Only the x scale is passed. Every scale change in this file moves both axes by the same
    // amount.
    transform.scale = global_scale_x;
    // The translation is rounded to whole units for drawing.
    transform.translateX = std::round(global_translate_x);
    transform.translateY = std::round(global_translate_y);
    DiagramRenderOptions options;
    options.grid = mDrawGrid;
    options.cull = true;
    for (int i = 0; i < 4; ++i) options.cullRect[i] = mMap->mViewBoundingBox[i];
    options.viewMode = mViewMode;
    options.width = mWidth;
    options.height = mHeight;
    // The rubber band, the picked connection node and a running drag action
    // lie under the connections.
    options.afterShapes = [this](cairo_t* cr) {
        // The band is drawn in 1-pixel red from the start corner to the end corner. Its width or
        // height may be negative while the drag goes up or left.
        if (mIsEmptyDrag) {
            gfx_set_line_width_px(cr, 1);
            gfx_set_source_rgb(cr, 1, 0, 0);
            gfx_pixel_rect_path(cr, mEmptyDragStartX, mEmptyDragStartY,
                                mEmptyDragEndX - mEmptyDragStartX, mEmptyDragEndY - mEmptyDragStartY);
            gfx_stroke(cr);
        }

        // The picked connection node gets a 12-by-12 pink square centred on it.
        if (ConnectionNode* node = mMap->mSelectedConnectionNode) {
            gfx_set_line_width_px(cr, 0.25);
            gfx_pixel_rect_path(cr, node->mX - 6, node->mY - 6, 12, 12);
            gfx_set_source_rgb(cr, 1, 0.5, 0.5);
            gfx_fill_preserve(cr);
            gfx_set_source_rgb(cr, 0, 0, 0);
            gfx_stroke(cr);
        }

        // A running action draws here, under the connections.
        if (mLca) mLca->draw(cr);
    };
    // Hover previews and the ghost of the shape tool lie on top.
    options.afterConnections = [this](cairo_t* cr) {
        // Each previewed object draws its hover mark at the recorded cursor point in the current
        // view mode.
        for (Object* o : mSelectionPreview)
            o->drawSelectionPreview(cr, mSelectionPreviewX, mSelectionPreviewY, mViewMode);

        if (mToolGhostVisible && mToolGhost) {
            // The ghost is drawn into a group and painted at 40 % opacity as a whole, so
            // overlapping strokes of the shape do not darken each other.
            cairo_push_group(cr);
            mToolGhost->draw(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 0.4);
        }
    };
    DrawDiagram(cr, *mMap, transform, options);

    // The drawn revision is recorded so that wantsRedraw stays false until the map changes again.
    mRedrawRequested = false;
    mDrawnRevision = mMap->revision();
    contentChanged();

    if (PerfLog())
        std::fprintf(stderr, "PERF render %.1f scale %.2f\n", MsSince(start), global_scale_x);
}

// ---------------------------------------------------------------------------
// Tools

void VelmarisPanel::setTool(Tool t) {
    // Choosing the current tool again changes nothing and does not call the callback.
    if (t == mTool) return;
    mTool = t;
    requestRedraw();
    mToolGhostVisible = false;
    // Any half-finished press or drag of the previous tool is dropped.
    mToolPressed = false;
    mToolDragging = false;
    if (t != Tool::Select) {
        // A shape tool gets a fresh ghost at the origin and starts with no selection or preview.
        mToolGhost.reset(createShape(t));
        mMap->clearAllSelections();
        clearSelectionPreview();
    } else {
        mToolGhost.reset();
    }
    if (mOnToolChanged) mOnToolChanged(t);
}

Shape* VelmarisPanel::createShape(Tool t) const {
    // The default shape is 100 by 50 for rectangles and 100 by 100 for the others.
    return createShape(t, 0, 0, 100, t == Tool::Rectangle ? 50 : 100);
}

Shape* VelmarisPanel::createShape(Tool t, double x1, double y1, double x2, double y2) const {
    double mx = (x1 + x2) / 2;
    double my = (y1 + y2) / 2;
    switch (t) {
        case Tool::Rectangle:
            return new ShapeRectangle(x1, y1, x2, y2, 0);
        case Tool::Diamond:
            return new ShapeDiamond(mx, y1, x2, my);
        case Tool::Circle:
            // The circle takes half the smaller side as its radius. For example, a 100-by-50 box
            // gives 25.
            return new ShapeCircle(x1, y1, std::min(x2 - x1, y2 - y1) / 2);
        case Tool::Triangle:
            // The triangle takes the top middle and the two bottom corners of the box.
            return new ShapeTriangle(mx, y1, x2, y2, x1, y2);
        case Tool::Polygon:
            return new ShapePolygon(x1, y1, x2, y2);
        case Tool::Image:
            // The image shape gets the top-left corner twice, so only that corner of the box
            // counts.
            return new ShapeImage(x1, y1, x1, y1);
        case Tool::Select:
            break;
    }
    // Tool::Select is not a shape. In a build without asserts this returns null.
    assert(false && "createShape needs a shape tool");
    return nullptr;
}

void VelmarisPanel::moveShapeTo(Shape* s, double x, double y) const {
    double x1, y1, x2, y2;
    if (!shapeBox(s, x1, y1, x2, y2)) return;
    // The shape is centred on (x, y), and its top-left corner snaps to the grid. For example, a
    // 100-by-50 box with the cursor at (237, 118) and raster 10 gives left = snap(187) = 190 and
    // top = snap(93) = 90.
    double left = snapToGrid(x - (x2 - x1) / 2, rasterX());
    double top = snapToGrid(y - (y2 - y1) / 2, rasterY());
    const ShapeNode* n = s->mShapeNodes[0];
    // The offset between the box corner and node 0 is kept, so node 0 moves by left - x1 and top -
    // y1.
    s->setPosition(n->mX + left - x1, n->mY + top - y1);
    s->recalcBorderNodes();
}

void VelmarisPanel::toolDragRect(double x, double y, double& x1, double& y1, double& x2,
                                 double& y2) const {
    double rx = rasterX(), ry = rasterY();
    // The cursor snaps to the grid, and each side is at least one raster step, so a drag back onto
    // the press point still makes a shape.
    double ex = snapToGrid(x, rx);
    double ey = snapToGrid(y, ry);
    double w = std::max(std::fabs(ex - mToolPressX), rx);
    double h = std::max(std::fabs(ey - mToolPressY), ry);
    // The circle tool keeps a square of the smaller side.
    if (mTool == Tool::Circle) w = h = std::min(w, h);
    // The box grows from the press point toward the cursor on either side. For example, press
    // (100, 100), cursor (63, 142) and raster 10 give (60, 100) to (100, 140).
    x1 = mToolPressX > ex ? mToolPressX - w : mToolPressX;
    y1 = mToolPressY > ey ? mToolPressY - h : mToolPressY;
    x2 = x1 + w;
    y2 = y1 + h;
}

void VelmarisPanel::addShape(Shape* s) {
    // The shape gets a free id from the map's id manager before it is added on top. The undo step
    // records it with no connections.
    s->setId(mMap->mIdMgr->getFreeId());
    mMap->addShapeOnTop(s);
    if (UndoHistory* h = history()) h->recordInserted({s}, {});
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Shows the progress of a long diagram load in the main window and watches
// for the window being closed meanwhile. The load runs on the GUI thread
// before the main loop, so nothing else draws or takes events while it runs.
class LoadProgressView {
 public:
  // The clock starts at construction, that is, at the start of the load.
  LoadProgressView() : mStart(SDL_GetTicks()) {}

  // Called by the loader with the share done; false once the window was closed.
  bool report(double share) {
    const Uint32 now = SDL_GetTicks();
    // Short loads show nothing; after that the bar is redrawn about 20 times a second.
    if (now - mStart < kShowAfterMs || (mShown && now - mLastDraw < kRedrawMs)) return !mClosed;
    // Every report after the first 500 ms that is not throttled looks at the queue.
    mLastDraw = now;
    if (!mShown) CK_INFO("Showing the progress of loading the diagram");
    mShown = true;
    // SDL_PEEKEVENT leaves the events queued, so the main loop still receives the close request
    // later. Only events from SDL_QUIT through SDL_WINDOWEVENT are examined, at most 64 of them.
    SDL_PumpEvents();
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_QUIT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
      if (events[i].type == SDL_QUIT ||
          (events[i].type == SDL_WINDOWEVENT && events[i].window.event == SDL_WINDOWEVENT_CLOSE))
        mClosed = true;
    // Once set, mClosed stays true. Every later report returns false, and the bar is no longer
    // drawn.
    if (mClosed) {
      CK_INFO("The window was closed while the diagram was loading");
      return false;
    }
    draw(share);
    return true;
  }

  bool closed() const { return mClosed; }

 private:
  static constexpr Uint32 kShowAfterMs = 500;
  static constexpr Uint32 kRedrawMs = 50;

  void draw(double share) {
    AppWindow* window = MainAppWindow;
    // Nothing is drawn without a main window or renderer, or when the window is under 40 pixels on
    // either side.
    if (!window || !window->renderer || window->w < 40 || window->h < 40) return;
    SDL_Renderer* r = window->renderer;
    share = std::clamp(share, 0.0, 1.0);
    // The bar is at most 480 pixels wide and centred. For example, a 1000-by-600 window gives x
    // 260 and y 288.
    const int barW = std::min(window->w - 40, 480);
    const int barH = 24;
    const int x = (window->w - barW) / 2;
    const int y = (window->h - barH) / 2;
    SDL_SetRenderDrawColor(r, 40, 40, 40, 255);
    SDL_RenderClear(r);
    SDL_Rect frame{x, y, barW, barH};
    SDL_SetRenderDrawColor(r, 200, 200, 200, 255);
    SDL_RenderDrawRect(r, &frame);
    // The fill sits 2 pixels inside the frame. For example, share 0.5 on a 480 bar gives (480 - 4)
    // * 0.5 = 238 pixels.
    SDL_Rect fill{x + 2, y + 2, static_cast<int>((barW - 4) * share), barH - 4};
    SDL_SetRenderDrawColor(r, 60, 140, 220, 255);
    if (fill.w > 0) SDL_RenderFillRect(r, &fill);
    if (GuiDefaultFont) {
      char text[96];
      // The percentage is truncated, so 0.999 shows 99.
      std::snprintf(text, sizeof text, "Diagramm wird geladen \u2026 %d %%", static_cast<int>(share * 100));
      if (SDL_Surface* surface = TTF_RenderUTF8_Blended(GuiDefaultFont, text, SDL_Color{230, 230, 230, 255})) {
        if (SDL_Texture* texture = SDL_CreateTextureFromSurface(r, surface)) {
          SDL_Rect where{(window->w - surface->w) / 2, y - surface->h - 8, surface->w, surface->h};
          SDL_RenderCopy(r, texture, nullptr, &where);
          SDL_RenderPresent(r);
          // Drawn and presented: this texture is nobody else's, so it can go now.
          SDL_DestroyTexture(texture);
          SDL_FreeSurface(surface);
          return;
        }
        SDL_FreeSurface(surface);
      }
    }
    // Without a font or a texture, the cleared frame and the bar are still presented.
    SDL_RenderPresent(r);
  }

  Uint32 mStart;
  // This is the time of the last drawn frame, used to throttle redraws to one every 50 ms.
  Uint32 mLastDraw = 0;
  bool mShown = false;
  bool mClosed = false;
};

}  // namespace

void VelmarisPanel::forgetDiagram() {
    // A running drag commits against the old diagram before it goes away.
    endAction();
    // Pointers into the old diagram are dropped: the hover preview, the edited object and the two
    // sample shapes.
    clearSelectionPreview();
    mIsEmptyDrag = false;
    mIsDragging = false;
    mEditObject = nullptr;
    s1 = nullptr;
    s2 = nullptr;
}

void VelmarisPanel::adoptMap(Map* fresh) {
    // A null map leaves the current diagram in place.
    if (!fresh) return;
    forgetDiagram();
    // The paste offset count belongs to the old diagram, so the next paste starts again at one
    // step.
    mLastPasteText.clear();
    mPasteCount = 0;
    mMap = fresh;
    mMap->clearAllSelections();
    mMap->validate();
    centerOnShapes();
    resetBoundingBox();
    requestRedraw();
    // Until the user presses a button, presses a key or turns the wheel, each resize centres the
    // diagram again.
    mCenterOnResize = true;
}

bool VelmarisPanel::deleteSelection() {
    // Nothing is deleted while an action runs, because the action holds pointers into the
    // selection.
    if (mLca) return false;
    if (mMap->mSelectedShapes.empty() && mMap->mSelectedConnections.empty()) return false;
    // These are copies, because clearing the selections below empties the map's vectors.
    const std::vector<Shape*> shapes = mMap->mSelectedShapes;
    const std::vector<Connection*> connections = mMap->mSelectedConnections;
    clearSelectionPreview();
    mMap->clearAllSelections();
    mMap->clearNodeSelections();
    if (UndoHistory* h = history()) {
        // The objects leave the map but live on in the undo step.
        for (Shape* shape : shapes) {
            if (shape == s1) s1 = nullptr;
            if (shape == s2) s2 = nullptr;
        }
        // With a document, the undo history takes over the removal.
        h->removeObjects(shapes, connections);
        CK_INFO("Deleted %zu shapes and %zu connections", shapes.size(), connections.size());
        requestRedraw();
        return true;
    }
    for (Connection* c : connections) {
        if (mEditObject == c) mEditObject = nullptr;
        // A connection the map no longer holds is skipped.
        if (mMap->isAvailable(c)) mMap->deleteConnection(c);
    }
    for (Shape* shape : shapes) {
        if (mEditObject == shape) mEditObject = nullptr;
        if (shape == s1) s1 = nullptr;
        if (shape == s2) s2 = nullptr;
        // Connections of the shape go first; the edited object may be one of them.
        std::vector<Connection*> touching;
        mMap->getConnectionsOfShape(shape, touching);
        for (Connection* c : touching)
            if (mEditObject == c) mEditObject = nullptr;
        // The shape's connections are deleted before the shape itself.
        mMap->deleteConnectionsOfShape(shape);
        mMap->deleteShape(shape);
    }
    CK_INFO("Deleted %zu shapes and %zu connections", shapes.size(), connections.size());
    mMap->setModified(true);
    requestRedraw();
    return true;
}

bool VelmarisPanel::loadMapFile(const std::string& path) {
    // Any running action commits against the old diagram before the file replaces it.
    forgetDiagram();

    Uint64 start = SDL_GetPerformanceCounter();
    // A long load shows its progress and stays open to a close request.
    LoadProgressView progress;
    // The lambda adapts the progress view to the loader's callback, which receives the share done.
    auto report = [&progress](double share) { return progress.report(share); };
    bool ok;
    if (mDocument) {
        // The file goes into a fresh map; the open diagram stays when it
        // cannot be read.
        mMap->clearAllSelections();
        const Document::LoadResult result = mDocument->load(path, Document::PartialLoad::Accept, report);
        // If the window was closed while loading, the application is shut down once the load has
        // returned.
        if (progress.closed() && GlobalGuiEngine) GlobalGuiEngine->shutdown();
        if (PerfLog()) std::fprintf(stderr, "PERF load %.1f\n", MsSince(start));
        // A failed load keeps the open diagram and its view. A partial load adopts the new map but
        // returns false.
        if (result == Document::LoadResult::Failed) return false;
        mMap = mDocument->map();
        ok = result == Document::LoadResult::Loaded;
    } else {
        // Without a document, the current map is cleared and filled in place, so a failed read
        // leaves it empty or partial. The progress hook is set only for the duration of the load.
        mMap->clear();
        mMap->clearAllSelections();
        mMap->mLoadProgress = report;
        ok = mMap->loadMap(path.c_str());
        mMap->mLoadProgress = nullptr;
        if (progress.closed() && GlobalGuiEngine) GlobalGuiEngine->shutdown();
        mMap->validate();
        if (PerfLog()) std::fprintf(stderr, "PERF load %.1f\n", MsSince(start));
    }

    // The view centres on what was loaded, and mCenterOnResize keeps it centred through resizes
    // until the user acts.
    centerOnShapes();
    resetBoundingBox();
    mCenterOnResize = true;
    return ok;
}

// ---------------------------------------------------------------------------
// Widget operations

void VelmarisPanel::resize(SDL_Renderer* renderer, int w, int h) {
    GuiCairoPanel::resize(renderer, w, h);
    // Centring has to happen after the base class has taken the new size, because it uses mWidth
    // and mHeight.
    if (mCenterOnResize) centerOnShapes();
    resetBoundingBox();
}

void VelmarisPanel::onMouseLeave() {
    mToolGhostVisible = false;
    mCursorInside = false;
    requestRedraw();
}

void VelmarisPanel::handleEvent(GuiEvent& event) {
    // Any event requests a frame. Only raw SDL events are handled further.
    requestRedraw();
    if (event.type != GE_RawSDL || !event.raw) return;
    const SDL_Event& e = *event.raw;
    // Pressing a button, pressing a key or turning the wheel ends automatic centring on resize.
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEWHEEL)
        mCenterOnResize = false;

    switch (e.type) {
        case SDL_KEYDOWN:
            keyPressed(event);
            break;
        case SDL_MOUSEMOTION:
            mouseMoved(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Middle-button presses are not dispatched. Panning comes from motion events that
            // carry the middle button.
            if (e.button.button == SDL_BUTTON_LEFT) mouseLeftDown(event);
            else if (e.button.button == SDL_BUTTON_RIGHT) mouseRightDown(event);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) mouseLeftUp(event);
            else if (e.button.button == SDL_BUTTON_RIGHT) mouseRightUp(event);
            break;
        case SDL_MOUSEWHEEL:
            mouseWheel(event);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Mouse

Object* VelmarisPanel::getObjectUnderCursor(int x, int y, ObjectType* type) {
    Shape* shape = mMap->hitBorderTest(x, y);
    // Off any shape border, a connection is the only possible hit. On no hit, type is left
    // unchanged, so callers initialise it.
    if (!shape) {
        Connection* c = mMap->hitConnectionTest(x, y);
        if (!c) return nullptr;
        CK_INFO("Cursor auf Connection");
        if (type) *type = OBJECT_TYPE_CONNECTION;
        return c;
    }
    CK_INFO("SHAPE (Hit at %d:%d)", x, y);

    if (mViewMode == VIEW_MODE_CONNECTION) {
        // In connection mode, a connection end near the point beats the shape's connection node. A
        // connection hit away from its ends falls through to the node and then to the shape.
        if (Connection* c = mMap->hitConnectionTest(x, y)) {
            CK_INFO("   |");
            CK_INFO("   +-- CONNECTION %s", c->mName.c_str());
            CK_INFO("          |");
            if (c->getNodeNearPosition(x, y)) {
                CK_INFO("          +-- CONNECTIONARROW");
                if (type) *type = OBJECT_TYPE_CONNECTION;
                return c;
            }
            CK_INFO("          +-- NULL");
        }
        if (ConnectionNode* n = shape->getConnectionNodeNearPosition(x, y)) {
            CK_INFO("   |");
            CK_INFO("   +-- CONNECTIONNODE");
            if (type) *type = OBJECT_TYPE_CONNECTION_NODE;
            return n;
        }
    } else if (mViewMode == VIEW_MODE_SHAPE) {
        // In shape mode, a resize handle beats the shape. Connections are not tested at all.
        if (ShapeNode* n = shape->getShapeNodeNearPosition(x, y)) {
            CK_INFO("   |");
            CK_INFO("   +-- SHAPENODE");
            if (type) *type = OBJECT_TYPE_SHAPE_NODE;
            return n;
        }
    }
    if (type) *type = OBJECT_TYPE_SHAPE;
    return shape;
}

void VelmarisPanel::selectShape(Shape* s, int x, int y) {
    CK_INFO("Selected shape: %p", (void*)s);
    // Pressing on a shape that is already selected keeps the whole selection, so all selected
    // shapes move together. Otherwise the press replaces the selection.
    if (!mMap->isSelected(s)) {
        mMap->clearShapeSelections();
        mMap->addSelection(s);
    }
    mDraggingObject = 1;
    // The start offsets are recorded for LCA_MoveShape's later difference moves.
    mMap->setSelectedShapesDiffStartPosition(x, y);
}

void VelmarisPanel::selectConnection(Connection* c, int, int) {
    // Only the connection selection is replaced; selected shapes stay selected.
    mMap->clearConnectionSelections();
    mMap->addSelection(c);
}

void VelmarisPanel::selectNode(Node* n, int x, int y) {
    if (ConnectionNode* cn = dynamic_cast<ConnectionNode*>(n)) {
        mMap->mSelectedConnectionNode = cn;
        mMap->changed();
        CK_INFO("ConnectionNode %d was selected (X: %f Y: %f)", (int)cn->getId(), cn->mX, cn->mY);
        // The drag offset is taken between the press point and the picked connection node.
        mDragXDiff = x - cn->mX;
        mDragYDiff = y - cn->mY;
        mDraggingObject = 3;
    } else if (dynamic_cast<ShapeNode*>(n)) {
        // For a shape node, the offset comes from the map's first selected shape node, not from n.
        // With none selected, nothing changes.
        if (mMap->mSelectedShapeNodes.empty()) return;
        ShapeNode* sn = mMap->mSelectedShapeNodes[0];
        CK_INFO("Node %d was selected (X: %f Y: %f)", (int)sn->getId(), sn->mX, sn->mY);
        mDragXDiff = x - sn->mX;
        mDragYDiff = y - sn->mY;
        mDraggingObject = 2;
    }
}

void VelmarisPanel::clearSelectionPreview() {
    for (Object* o : mSelectionPreview)
        if (Connection* c = dynamic_cast<Connection*>(o)) c->mSelectedArrow = -1;
    mSelectionPreview.clear();
}

void VelmarisPanel::updateSelectionPreview(double x, double y) {
    clearSelectionPreview();
    ObjectType type = OBJECT_TYPE_SHAPE;
    // The hit is always tested at whole units.
    Object* o = getObjectUnderCursor((int)x, (int)y, &type);
    if (!o) return;
    mSelectionPreview.push_back(o);
    mSelectionPreviewX = (int)x;
    mSelectionPreviewY = (int)y;
    if (type == OBJECT_TYPE_CONNECTION) {
        Connection* c = static_cast<Connection*>(o);
        // For a connection, the hovered end index is stored so that the end's mark can be drawn.
        c->mSelectedArrow = c->hitConnectionNode(x, y);
    }
}

void VelmarisPanel::mouseLeftDown(GuiEvent& event) {
    CK_INFO("mouseLeftDown");
    // The pixel position is kept for the tool's 4-pixel drag threshold. The event itself is
    // rewritten to world units.
    int px = event.x, py = event.y;
    event.x = pixelToWorld(event.x, global_translate_x, global_scale_x);
    event.y = pixelToWorld(event.y, global_translate_y, global_scale_y);
    int x = event.x, y = event.y;

    // The image tool places its shape on the press itself, centred at the pointer, with no drag.
    if (mTool == Tool::Image) {
        Shape* s = createShape(Tool::Image);
        moveShapeTo(s, x, y);
        addShape(s);
        return;
    }
    if (mTool != Tool::Select) {
        mToolPressed = true;
        mToolDragging = false;
        // Other shape tools only remember the snapped press point; the shape appears on the
        // release.
        mToolPressX = snapToGrid(x, rasterX());
        mToolPressY = snapToGrid(y, rasterY());
        mToolPressPixelX = px;
        mToolPressPixelY = py;
        return;
    }

    // An action left from an earlier press commits before anything of the
    // new press changes the selection or the band it works with.
    endAction();

    ObjectType type = OBJECT_TYPE_SHAPE;
    Object* o = getObjectUnderCursor(x, y, &type);
    // A press on empty canvas clears every selection and starts a zero-size band at the press
    // point.
    if (!o) {
        mMap->clearAllSelections();
        mEmptyDragStartX = mEmptyDragEndX = x;
        mEmptyDragStartY = mEmptyDragEndY = y;
        mIsEmptyDrag = true;
        mLca = new LCA_Empty_Drag(this);
        return;
    }
    switch (type) {
        case OBJECT_TYPE_SHAPE:
            CK_INFO("SHAPE selected");
            selectShape(static_cast<Shape*>(o), x, y);
            mLca = new LCA_Move_Shape(this);
            break;
        case OBJECT_TYPE_SHAPE_NODE: {
            CK_INFO("SHAPE_NODE selected");
            ShapeNode* n = static_cast<ShapeNode*>(static_cast<Node*>(o));
            // This offset is what LCA_Move_Shape_Node::call subtracts, so the handle keeps its
            // distance to the cursor.
            mDragXDiff = x - n->mX;
            mDragYDiff = y - n->mY;
            mLca = new LCA_Move_Shape_Node(this, n);
            break;
        }
        case OBJECT_TYPE_CONNECTION_NODE: {
            ConnectionNode* n = static_cast<ConnectionNode*>(static_cast<Node*>(o));
            selectNode(n, x, y);
            CK_INFO("TODO CONNECTION NODE");
            mLca = new LCA_Move_Connection_Node(this, n);
            break;
        }
        case OBJECT_TYPE_CONNECTION: {
            CK_INFO("TODO CONNECTION");
            Connection* c = static_cast<Connection*>(o);
            // A press near one end of a connection starts re-attaching that end. Elsewhere on the
            // line it only selects the connection, with no action.
            int end = c->hitConnectionNode(x, y);
            if (end < 0) {
                selectConnection(c, x, y);
            } else {
                CK_INFO("CONNECTION NODE: %d", end);
                mLca = new LCA_Move_Connection_Arrow(this, c, end, x, y);
            }
            break;
        }
    }
}

void VelmarisPanel::mouseLeftUp(GuiEvent& event) {
    CK_INFO("mouseLeftUp");
    if (mToolPressed) {
        mToolPressed = false;
        event.x = pixelToWorld(event.x, global_translate_x, global_scale_x);
        event.y = pixelToWorld(event.y, global_translate_y, global_scale_y);
        double x = event.x, y = event.y;
        Shape* s = nullptr;
        // After a drag, the shape fills the dragged box. After a click, it gets the default size
        // centred on the release point.
        if (mToolDragging) {
            double x1, y1, x2, y2;
            toolDragRect(x, y, x1, y1, x2, y2);
            s = createShape(mTool, x1, y1, x2, y2);
        } else {
            s = createShape(mTool);
            moveShapeTo(s, x, y);
        }
        addShape(s);
        mToolDragging = false;
        // A fresh default-size ghost replaces the stretched one. The tool stays active, so more
        // shapes can be placed.
        Shape* ghost = createShape(mTool);
        moveShapeTo(ghost, x, y);
        mToolGhost.reset(ghost);
        return;
    }
    // The band flag is cleared before the action ends. The band's destructor still has the band's
    // corner fields to select with.
    mIsEmptyDrag = false;
    endAction();
}

void VelmarisPanel::mouseMoved(GuiEvent& event) {
    const SDL_Event* raw = event.raw;
    // The held buttons come from the event itself: injected motion carries
    // them as real motion does, while SDL's own state only follows real input.
    Uint32 buttons = raw && raw->type == SDL_MOUSEMOTION ? raw->motion.state : 0;
    // Panning moves in whole grid cells of pointer travel. For example, with raster 10 and scale
    // 2, going from x 18 to 43 crosses 3 cells and adds 10 * 3 / 2 = 15 to translate.
    if (buttons & SDL_BUTTON_MMASK) {
        int rx = rasterX(), ry = rasterY();
        int px = event.x, py = event.y;
        if (GlobalMoveMap) {
            int cellsX = panCells(GlobalMapX, px, rx);
            int cellsY = panCells(GlobalMapY, py, ry);
            if (px < GlobalMapX) global_translate_x -= rx * cellsX / global_scale_x;
            else if (px > GlobalMapX) global_translate_x += rx * cellsX / global_scale_x;
            if (py < GlobalMapY) global_translate_y -= ry * cellsY / global_scale_y;
            else if (py > GlobalMapY) global_translate_y += ry * cellsY / global_scale_y;
        }
        GlobalMapX = px;
        GlobalMapY = py;
        // The first middle-button motion only records the position, so a new pan never jumps.
        GlobalMoveMap = true;
        resetBoundingBox();
        return;
    }

    // Any motion without the middle button ends the pan.
    GlobalMoveMap = false;
    int px = event.x, py = event.y;
    event.x = pixelToWorld(event.x, global_translate_x, global_scale_x);
    event.y = pixelToWorld(event.y, global_translate_y, global_scale_y);
    double x = event.x, y = event.y;
    mCursorInside = true;
    mCursorX = x;
    mCursorY = y;

    if (mTool != Tool::Select) {
        // Moving more than 4 pixels from the press on either axis turns the tool's click into a
        // drag.
        if (mToolPressed && !mToolDragging &&
            (std::abs(px - mToolPressPixelX) > 4 || std::abs(py - mToolPressPixelY) > 4))
            mToolDragging = true;
        if (mToolDragging) {
            double x1, y1, x2, y2;
            toolDragRect(x, y, x1, y1, x2, y2);
            // While dragging, the ghost is rebuilt each motion with the dragged box.
            mToolGhost.reset(createShape(mTool, x1, y1, x2, y2));
        } else {
            if (!mToolGhost) mToolGhost.reset(createShape(mTool));
            moveShapeTo(mToolGhost.get(), x, y);
        }
        mToolGhostVisible = true;
        return;
    }

    // The hover preview is updated before the action gets the motion.
    updateSelectionPreview(x, y);
    if (mLca) mLca->call(x, y);
}

void VelmarisPanel::mouseWheel(GuiEvent& event) {
    const SDL_Event* raw = event.raw;
    double cx, cy;
    // With Shift the zoom centres on the pointer; otherwise it centres on the panel's middle.
    if (SDL_GetModState() & KMOD_SHIFT) {
        // The wheel event carries the pointer position (window coordinates);
        // it is the same as SDL's state for real input and also right for
        // injected events.
        int mx = raw ? raw->wheel.mouseX : 0, my = raw ? raw->wheel.mouseY : 0;
        cx = (mx - mX) / global_scale_x - global_translate_x;
        cy = (my - mY) / global_scale_y - global_translate_y;
    } else {
        getRealMiddlePosition(cx, cy);
    }
    // A positive vertical amount zooms in by 0.2. Any other value, zero included, zooms out by
    // 0.2.
    int amount = raw ? raw->wheel.y : 0;
    if (amount > 0) scaleView(0.2, 0.2);
    else scaleView(-0.2, -0.2);
    // The chosen point becomes the panel centre, and the pointer is warped there.
    centerPosition(cx, cy);
}

void VelmarisPanel::mouseRightDown(GuiEvent&) {
    CK_INFO("mouseRightDown");
}

void VelmarisPanel::mouseRightUp(GuiEvent&) {
    CK_INFO("mouseRightUp");
}

// ---------------------------------------------------------------------------
// Operations of the drag actions

void VelmarisPanel::LCA_EmptyDrag(double& x, double& y) {
    // The band only updates while nothing is selected.
    if (!mMap->mSelectedShapes.empty() || !mMap->mSelectedShapeNodes.empty() ||
        !mMap->mSelectedConnections.empty())
        return;
    mEmptyDragEndX = x;
    mEmptyDragEndY = y;
    // The preview uses the band normalised to min and max corners, so a drag up or left works the
    // same.
    double x1 = std::min(mEmptyDragStartX, mEmptyDragEndX);
    double x2 = std::max(mEmptyDragStartX, mEmptyDragEndX);
    double y1 = std::min(mEmptyDragStartY, mEmptyDragEndY);
    double y2 = std::max(mEmptyDragStartY, mEmptyDragEndY);
    clearSelectionPreview();
    for (MapLayer* layer : mMap->mMapLayer)
        for (Shape* s : layer->mShapes)
            if (s->isInside(x1, y1, x2, y2)) mSelectionPreview.push_back(s);
}

void VelmarisPanel::LCA_SelectRectangle() {
    // The stored corners are swapped into order before the map selects inside them.
    if (mEmptyDragStartX > mEmptyDragEndX) std::swap(mEmptyDragStartX, mEmptyDragEndX);
    if (mEmptyDragStartY > mEmptyDragEndY) std::swap(mEmptyDragStartY, mEmptyDragEndY);
    CK_INFO("mEmptyDragStartX: %.2f mEmptyDragStartY: %.2f mEmptyDragEndX: %.2f mEmptyDragEndY: %.2f",
           mEmptyDragStartX, mEmptyDragStartY, mEmptyDragEndX, mEmptyDragEndY);
    mMap->selectShapesInsideRect(mEmptyDragStartX, mEmptyDragStartY, mEmptyDragEndX,
                                 mEmptyDragEndY);
    mIsEmptyDrag = false;
}

void VelmarisPanel::LCA_MoveShape(double& x, double& y) {
    // The map moves the selected shapes by the difference to the start offsets recorded in
    // selectShape.
    mMap->setSelectedShapesDiffPosition(x, y);
}

void VelmarisPanel::LCA_MoveShapeNode(double&, double&) {
    // The handle has already been moved by the action; this only marks the map as modified.
    mMap->setModified(true);
}

void VelmarisPanel::LCA_MoveConnectionNode(double&, double&) {}

void VelmarisPanel::LCA_MoveConnectionArrow(double&, double&) {
    mMap->setModified(true);
}

// ---------------------------------------------------------------------------
// Keyboard, view mode, editing

void VelmarisPanel::keyPressed(GuiEvent& event) {
    // Only key-down events are handled.
    if (!event.raw || event.raw->type != SDL_KEYDOWN) return;
    switch (event.raw->key.keysym.sym) {
        case SDLK_ESCAPE:
            // Escape first leaves a shape tool. Only with the select tool does it ask to quit.
            if (mTool != Tool::Select) setTool(Tool::Select);
            else if (mOnQuitRequested) mOnQuitRequested();
            break;
        case SDLK_DELETE:
        case SDLK_BACKSPACE:
            deleteSelection();
            break;
        case SDLK_PLUS:
        case SDLK_KP_PLUS:
            // Keys zoom by 0.01 per press, while the wheel zooms by 0.2.
            scaleView(0.01, 0.01);
            break;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            scaleView(-0.01, -0.01);
            break;
        case SDLK_a:
            // Changing translate by 10 shifts the drawing by 10 * scale pixels. 'a' and 'w' move
            // the content left and up.
            global_translate_x -= 10;
            resetBoundingBox();
            break;
        case SDLK_d:
            global_translate_x += 10;
            resetBoundingBox();
            break;
        case SDLK_w:
            global_translate_y -= 10;
            resetBoundingBox();
            break;
        case SDLK_s:
            global_translate_y += 10;
            resetBoundingBox();
            break;
        case SDLK_F1:
            for (Shape* s : mMap->mSelectedShapes) s->dump();
            break;
        case SDLK_F2:
            // F2 edits the caption, Shift+F2 the name.
            editSelected((event.raw->key.keysym.mod & KMOD_SHIFT) != 0);
            break;
        case SDLK_F5:
            switchViewMode();
            break;
        case SDLK_RIGHT:
            // The arrow keys move the selection one step, recorded for undo.
            moveSelectionByStep(1, 0);
            break;
        case SDLK_LEFT:
            moveSelectionByStep(-1, 0);
            break;
        case SDLK_DOWN:
            moveSelectionByStep(0, 1);
            break;
        case SDLK_UP:
            moveSelectionByStep(0, -1);
            break;
        default:
            break;
    }
}

void VelmarisPanel::switchViewMode() {
    mViewMode = mViewMode == VIEW_MODE_CONNECTION ? VIEW_MODE_SHAPE : VIEW_MODE_CONNECTION;
    clearSelectionPreview();
    // The preview depends on the view mode, so it is rebuilt at the last cursor point. This
    // happens only when the cursor is inside, the select tool is on and no action runs.
    if (mCursorInside && mTool == Tool::Select && !mLca) updateSelectionPreview(mCursorX, mCursorY);
    requestRedraw();
    if (mOnViewModeChanged) mOnViewModeChanged();
}

void VelmarisPanel::editSelected(bool name) {
    Object* object = nullptr;
    bool isShape = false;
    // The first selected shape takes precedence over a selected connection. With nothing selected
    // there is no dialog.
    if (!mMap->mSelectedShapes.empty()) {
        object = mMap->mSelectedShapes[0];
        isShape = true;
    } else if (!mMap->mSelectedConnections.empty()) {
        object = mMap->mSelectedConnections[0];
    }
    if (!object) return;
    mEditObject = object;
    mEditName = name;
    if (name) {
        // The dialog's result comes back through takeInput. That method matches it against
        // mEditDialog and uses mEditObject and mEditName.
        mEditDialog = GuiInputBox("Name:", "Name ändern", object->getName(), GUI_INPUT_NONE);
    } else if (isShape) {
        const char* caption = static_cast<Shape*>(object)->getCaption();
        mEditDialog = GuiInputBox("Beschriftung:", "Beschriftung ändern", caption ? caption : "",
                                  GUI_INPUT_MULTILINE);
    } else {
        const char* caption = static_cast<Connection*>(object)->getCaption();
        mEditDialog = GuiInputBox("Beschriftung:", "Beschriftung ändern", caption ? caption : "", GUI_INPUT_NONE);
    }
}

void VelmarisPanel::takeInput(GuiInputDialog* dialog) {
    // Other dialogs are ignored. mEditDialog is released even when the dialog was cancelled.
    if (!dialog || dialog != mEditDialog) return;
    mEditDialog = nullptr;
    if (!dialog->wasAccepted() || !mEditObject) return;
    // The object is looked up again rather than trusted: only a shape or a
    // connection that is still in the map is changed.
    Shape* shape = nullptr;
    Connection* connection = nullptr;
    for (MapLayer* layer : mMap->mMapLayer) {
        for (Shape* s : layer->mShapes)
            if (static_cast<Object*>(s) == mEditObject) shape = s;
        for (Connection* c : layer->mConnections)
            if (static_cast<Object*>(c) == mEditObject) connection = c;
    }
    if (!shape && !connection) return;
    const std::string text = dialog->getValue();
    // The old text is captured before the change so that the undo step can restore it.
    std::string before;
    if (mEditName) {
        before = mEditObject->getName();
    } else if (shape) {
        before = shape->getCaption() ? shape->getCaption() : "";
    } else {
        before = connection->getCaption() ? connection->getCaption() : "";
    }
    if (mEditName) {
        mEditObject->setName(text.c_str());
    } else if (shape) {
        shape->setCaption(text);
    } else {
        connection->setCaption(text.c_str());
    }
    mMap->setModified(true);
    if (UndoHistory* h = history())
        h->recordText(mEditObject, mEditName ? UndoHistory::Text::Name : UndoHistory::Text::Caption, before);
    requestRedraw();
}

// ---------------------------------------------------------------------------
// Undo, redo and the clipboard

UndoHistory* VelmarisPanel::history() const {
    // An undo history exists only when the panel has a document.
    return mDocument ? mDocument->history() : nullptr;
}

void VelmarisPanel::moveSelectionByStep(int stepsX, int stepsY) {
    const std::vector<Shape*> shapes = mMap->mSelectedShapes;
    // The first shape's first node is measured before and after the move. The undo step then gets
    // the displacement the map actually applied.
    const double x0 = shapes.empty() ? 0 : shapes[0]->mShapeNodes[0]->mX;
    const double y0 = shapes.empty() ? 0 : shapes[0]->mShapeNodes[0]->mY;
    mMap->moveSelectedShapesByStep(stepsX, stepsY);
    if (shapes.empty()) return;
    if (UndoHistory* h = history())
        h->recordMove(shapes, shapes[0]->mShapeNodes[0]->mX - x0, shapes[0]->mShapeNodes[0]->mY - y0);
}

bool VelmarisPanel::undo() {
    UndoHistory* h = history();
    // Undo and redo are refused while an action runs, because it holds pointers that the step
    // could invalidate.
    if (!h || mLca) return false;
    clearSelectionPreview();
    const bool done = h->undo();
    // A step may remove the edited object, so the pending edit forgets it.
    if (done && mEditObject) mEditObject = nullptr;
    requestRedraw();
    return done;
}

bool VelmarisPanel::redo() {
    UndoHistory* h = history();
    if (!h || mLca) return false;
    clearSelectionPreview();
    const bool done = h->redo();
    if (done && mEditObject) mEditObject = nullptr;
    requestRedraw();
    return done;
}

bool VelmarisPanel::selectAll() {
    if (mLca) return false;
    mMap->clearAllSelections();
    mMap->clearNodeSelections();
    // Every shape on every layer is selected, but no connections. The result tells whether any
    // shape exists.
    for (MapLayer* layer : mMap->mMapLayer)
        for (Shape* shape : layer->mShapes) mMap->addSelection(shape);
    requestRedraw();
    return !mMap->mSelectedShapes.empty();
}

std::string VelmarisPanel::selectionText() const {
    return DiagramTextOfSelection(*mMap);
}

bool VelmarisPanel::copySelection() {
    const std::string text = selectionText();
    // An empty selection text means nothing to copy.
    if (text.empty()) return false;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        CK_ERROR("The clipboard cannot be set: %s", SDL_GetError());
        return false;
    }
    // Copying resets the paste count, so pasting what was just copied lands one step off. For
    // example, the first paste uses offset 1 * raster, the next 2 * raster.
    mLastPasteText = text;
    mPasteCount = 0;
    CK_INFO("Copied %zu shapes", mMap->mSelectedShapes.size());
    return true;
}

bool VelmarisPanel::cutSelection() {
    // A cut is a successful copy followed by the delete, and it returns the delete's result.
    if (mLca || !copySelection()) return false;
    return deleteSelection();
}

bool VelmarisPanel::pasteClipboard() {
    if (mLca) return false;
    if (!SDL_HasClipboardText()) {
        CK_INFO("Paste: the clipboard holds no text");
        return false;
    }
    char* raw = SDL_GetClipboardText();
    const std::string text = raw ? raw : "";
    // SDL allocates the clipboard string, so it is freed once copied into text.
    SDL_free(raw);
    // The same diagram pasted again lands one grid step further.
    mPasteCount = text == mLastPasteText ? mPasteCount + 1 : 1;
    mLastPasteText = text;
    // On failure the count and the remembered text are reset, so the next paste starts at one
    // step.
    if (!pasteText(text, mPasteCount)) {
        mPasteCount = 0;
        mLastPasteText.clear();
        return false;
    }
    return true;
}

bool VelmarisPanel::duplicateSelection() {
    if (mLca) return false;
    const std::string text = selectionText();
    if (text.empty()) return false;
    // Duplicating pastes one grid step off and leaves the paste count untouched.
    return pasteText(text, 1);
}

bool VelmarisPanel::pasteText(const std::string& text, int steps) {
    if (mLca) return false;
    clearSelectionPreview();
    // The offset is steps times the raster. For example, steps 2 with raster 10 gives (20, 20).
    const size_t pasted = PasteDiagramText(*mMap, history(), text, static_cast<double>(steps) * rasterX(),
                                           static_cast<double>(steps) * rasterY());
    requestRedraw();
    return pasted > 0;
}

// ---------------------------------------------------------------------------
// Automation names

Shape* VelmarisPanel::shapeByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    // A '#' name is looked up only by id. "#abc" finds nothing and does not fall back to a name
    // search.
    if (name[0] == '#') {
        long id = idOfName(name);
        return id >= 0 ? mMap->getShapeById(id) : nullptr;
    }
    // Otherwise the first shape with that name wins, layers in order.
    for (MapLayer* layer : mMap->mMapLayer)
        for (Shape* s : layer->mShapes)
            if (s->mName == name) return s;
    return nullptr;
}

Connection* VelmarisPanel::connectionByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    if (name[0] == '#') {
        long id = idOfName(name);
        return id >= 0 ? mMap->getConnectionById(id) : nullptr;
    }
    for (MapLayer* layer : mMap->mMapLayer)
        for (Connection* c : layer->mConnections)
            if (c->mName == name) return c;
    return nullptr;
}

bool VelmarisPanel::mapRectOf(const std::string& name, double& x, double& y, double& w,
                              double& h) const {
    w = 0;
    h = 0;
    // "@X,Y" is a bare point with zero width and height.
    if (!name.empty() && name[0] == '@') return parsePoint(name, x, y);

    // The name is split at its last dot. For example, "a.b.node1" names node 1 of "a.b", and a
    // plain name containing a dot is never looked up whole.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        if (Shape* s = shapeByName(name)) {
            double x1, y1, x2, y2;
            if (!shapeBox(s, x1, y1, x2, y2)) return false;
            x = x1;
            y = y1;
            w = x2 - x1;
            h = y2 - y1;
            return true;
        }
        Connection* c = connectionByName(name);
        if (!c || !c->isValid() || c->mConnectionNodes.size() < 2 || !c->mConnectionNodes[0] ||
            !c->mConnectionNodes[1])
            return false;
        // A connection names its midpoint, with zero size.
        x = (c->mConnectionNodes[0]->mX + c->mConnectionNodes[1]->mX) / 2;
        y = (c->mConnectionNodes[0]->mY + c->mConnectionNodes[1]->mY) / 2;
        return true;
    }

    std::string object = name.substr(0, dot);
    std::string part = name.substr(dot + 1);
    long index = -1;
    if (part.compare(0, 4, "node") == 0) {
        Shape* s = shapeByName(object);
        // "node" needs a non-negative index below the node count. "node" with no digits fails in
        // parseIndex.
        if (!s || !parseIndex(part.c_str() + 4, index) || index >= (long)s->mShapeNodes.size())
            return false;
        x = s->mShapeNodes[index]->mX;
        y = s->mShapeNodes[index]->mY;
        return true;
    }
    if (part.compare(0, 4, "conn") == 0) {
        Shape* s = shapeByName(object);
        if (!s || !parseIndex(part.c_str() + 4, index) ||
            index >= (long)s->mConnectionNodes.size())
            return false;
        x = s->mConnectionNodes[index]->mX;
        y = s->mConnectionNodes[index]->mY;
        return true;
    }
    if (part.compare(0, 5, "arrow") == 0) {
        Connection* c = connectionByName(object);
        // Only arrow0 and arrow1 exist. An end marked invalid has no point.
        if (!c || !parseIndex(part.c_str() + 5, index) || index > 1) return false;
        if (index == 0) {
            if (c->mInvalidArrow1) return false;
            x = c->mArrow1X[0];
            y = c->mArrow1Y[0];
        } else {
            if (c->mInvalidArrow2) return false;
            x = c->mArrow2X[0];
            y = c->mArrow2Y[0];
        }
        return true;
    }
    return false;
}

bool VelmarisPanel::partRect(const std::string& part, SDL_Rect& out) const {
    double x, y, w, h;
    // The world rectangle is converted to window pixels with the view transform and the panel's
    // origin.
    if (!mapRectOf(part, x, y, w, h)) return false;
    // A point far outside any window resolves to no rectangle rather than
    // to an overflowing one.
    const double limit = 1e9;
    double dx1 = (x + global_translate_x) * global_scale_x;
    double dy1 = (y + global_translate_y) * global_scale_y;
    double dx2 = (x + w + global_translate_x) * global_scale_x;
    double dy2 = (y + h + global_translate_y) * global_scale_y;
    if (!(std::fabs(dx1) < limit && std::fabs(dy1) < limit && std::fabs(dx2) < limit &&
          std::fabs(dy2) < limit))
        return false;
    // For example, x 100 with translate 20 and scale 1.5 gives pixel 180, which becomes window x
    // 190 when mX is 10.
    long x1 = std::lround((x + global_translate_x) * global_scale_x);
    long y1 = std::lround((y + global_translate_y) * global_scale_y);
    long x2 = std::lround((x + w + global_translate_x) * global_scale_x);
    long y2 = std::lround((y + h + global_translate_y) * global_scale_y);
    out.x = mX + (int)x1;
    out.y = mY + (int)y1;
    // A point still gives a 1-by-1 rectangle.
    out.w = (int)std::max(1L, x2 - x1);
    out.h = (int)std::max(1L, y2 - y1);
    return true;
}

bool VelmarisPanel::getValueTextOf(const std::string& key, std::string& out) const {
    if (key == "mode") {
        // "mode" reports the view mode. Any other key is resolved as an object name.
        out = mViewMode == VIEW_MODE_SHAPE ? "shape" : "connection";
        return true;
    }
    double x, y, w, h;
    if (!mapRectOf(key, x, y, w, h)) return false;
    // This is the centre of the rectangle, rounded. For example, x 10, y 20, w 31 and h 0 give
    // "26,20". Huge values give no text.
    double cx = x + w / 2, cy = y + h / 2;
    if (!(std::fabs(cx) < 1e15 && std::fabs(cy) < 1e15)) return false;
    out = std::to_string(std::lround(cx)) + "," + std::to_string(std::lround(cy));
    return true;
}

// ---------------------------------------------------------------------------
// Recording

std::string VelmarisPanel::recordTarget(int wx, int wy, bool parts, long& cellX, long& cellY) {
    const int x = pixelToWorld(wx - mX, global_translate_x, global_scale_x);
    const int y = pixelToWorld(wy - mY, global_translate_y, global_scale_y);
    // Cells use floor, so negative positions stay in their own cell. For example, world 37 and -4
    // with raster 10 give cells 3 and -1.
    cellX = (long)std::floor((double)x / rasterX());
    cellY = (long)std::floor((double)y / rasterY());
    // A quarter unit inside the unit that the handlers truncate to: where the
    // view's translation has a half unit (a window of another size centres
    // the diagram there), the point still lands in the same unit.
    const std::string point = "@" + std::to_string(x) + ".25," + std::to_string(y) + ".25";
    // A bare point is recorded when parts are not wanted, a shape tool is active or an action
    // runs.
    if (!parts || mTool != Tool::Select || mLca) return point;

    ObjectType type = OBJECT_TYPE_SHAPE;
    Object* o = getObjectUnderCursor(x, y, &type);
    if (!o) return point;
    std::string name;
    int arrowEnd = -1;
    switch (type) {
        case OBJECT_TYPE_SHAPE:
            name = "#" + std::to_string(o->getId());
            break;
        case OBJECT_TYPE_SHAPE_NODE:
        case OBJECT_TYPE_CONNECTION_NODE: {
            Node* n = static_cast<Node*>(o);
            Shape* s = n->mParentShape;
            if (!s) return point;
            if (type == OBJECT_TYPE_SHAPE_NODE) {
                // A node is named by its index among its shape's nodes, as "#id.nodeN" or
                // "#id.connN".
                for (size_t i = 0; i < s->mShapeNodes.size(); ++i)
                    if (static_cast<Node*>(s->mShapeNodes[i]) == n)
                        name = "#" + std::to_string(s->getId()) + ".node" + std::to_string(i);
            } else {
                for (size_t i = 0; i < s->mConnectionNodes.size(); ++i)
                    if (static_cast<Node*>(s->mConnectionNodes[i]) == n)
                        name = "#" + std::to_string(s->getId()) + ".conn" + std::to_string(i);
            }
            break;
        }
        case OBJECT_TYPE_CONNECTION: {
            Connection* c = static_cast<Connection*>(o);
            arrowEnd = c->hitConnectionNode(x, y);
            name = "#" + std::to_string(c->getId());
            // A connection is named by its id, plus the arrow end when the point lies on one.
            if (arrowEnd >= 0) name += ".arrow" + std::to_string(arrowEnd);
            break;
        }
    }
    // Objects without an id (-1) cannot be named.
    if (name.empty() || name.compare(0, 2, "#-") == 0) return point;

    // Where the runner will press for that name, and whether the editor
    // finds the same thing there.
    SDL_Rect rect;
    GuiLocation location;
    // The name is checked round trip: the runner's press point for that name must hit the same
    // object, of the same type and on the same arrow end. Otherwise the bare point is recorded.
    if (!partRect(name, rect) || !mWindow || !mWindow->locate(this, rect, location)) return point;
    const int rx = pixelToWorld(location.center.x - mX, global_translate_x, global_scale_x);
    const int ry = pixelToWorld(location.center.y - mY, global_translate_y, global_scale_y);
    ObjectType there = OBJECT_TYPE_SHAPE;
    if (getObjectUnderCursor(rx, ry, &there) != o || there != type) return point;
    if (type == OBJECT_TYPE_CONNECTION && static_cast<Connection*>(o)->hitConnectionNode(rx, ry) != arrowEnd)
        return point;
    return name;
}

std::vector<std::pair<std::string, std::string>> VelmarisPanel::closingChecks(size_t limit) const {
    std::vector<std::pair<std::string, std::string>> checks;
    // Checks need the panel's own name as a prefix. Without it, the result is empty.
    if (mName.empty() || !mMap) return checks;
    // (id, is connection) of every object the checks can name.
    std::vector<std::pair<long, bool>> objects;
    for (MapLayer* layer : mMap->mMapLayer) {
        for (Shape* s : layer->mShapes)
            if (s && s->getId() >= 0 && !s->mShapeNodes.empty()) objects.emplace_back(s->getId(), false);
        for (Connection* c : layer->mConnections)
            if (c && c->getId() >= 0 && c->isValid()) objects.emplace_back(c->getId(), true);
    }
    // Ids are sorted, and a shape comes before a connection with the same id, so the sample is
    // stable.
    std::sort(objects.begin(), objects.end());
    std::vector<std::pair<long, bool>> chosen;
    if (limit > 0 && objects.size() > limit) {
        // Above the limit, the objects are sampled evenly. For example, limit 3 of 10 takes
        // indices 0, 3 and 6.
        for (size_t i = 0; i < limit; ++i) chosen.push_back(objects[i * objects.size() / limit]);
    } else {
        chosen = objects;
    }
    for (const auto& object : chosen) {
        const std::string id = "#" + std::to_string(object.first);
        std::vector<std::string> parts;
        // A connection is checked at both arrow ends and a shape at its first node. A part without
        // a value is left out.
        if (object.second) parts = {id + ".arrow0", id + ".arrow1"};
        else parts = {id + ".node0"};
        for (const std::string& part : parts) {
            std::string value;
            // Each check pairs "<panel name>.#id.part" with the centre text from getValueTextOf.
            if (getValueTextOf(part, value)) checks.emplace_back(mName + "." + part, value);
        }
    }
    return checks;
}
