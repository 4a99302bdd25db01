// GuiListCtrl: items, scroll-bar layout, drawing and mouse input.
#include "GuiListCtrl.h"

#include "GuiEngine.h"

#include <algorithm>

namespace {

// Colours for both scroll bars and for the corner square where they meet.
const SDL_Color kTrackColor{230, 230, 230, 255};
const SDL_Color kThumbColor{160, 160, 160, 255};

void fill(SDL_Renderer* r, const SDL_Rect& rect, SDL_Color c) {
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(r, &rect);
}

// Restores the renderer's clip state when it goes out of scope.
class ClipGuard {
 public:
  // The new clip is intersected with any clip already set, so the list never draws outside a
  // region a parent limited; the destructor restores that rectangle or turns clipping off.
  ClipGuard(SDL_Renderer* r, const SDL_Rect& clip) : mRenderer(r), mWasEnabled(SDL_RenderIsClipEnabled(r)) {
    SDL_RenderGetClipRect(r, &mOld);
    SDL_Rect c = clip;
    if (mWasEnabled) SDL_IntersectRect(&mOld, &clip, &c);
    SDL_RenderSetClipRect(r, &c);
  }
  ~ClipGuard() { SDL_RenderSetClipRect(mRenderer, mWasEnabled ? &mOld : nullptr); }
  ClipGuard(const ClipGuard&) = delete;
  ClipGuard& operator=(const ClipGuard&) = delete;

 private:
  SDL_Renderer* mRenderer;
  bool mWasEnabled;
  SDL_Rect mOld{0, 0, 0, 0};
};

}  // namespace

GuiListCtrl::GuiListCtrl(GuiObject* parent, int id, int x, int y, int w, int h, SDL_Color background,
                         TTF_Font* font)
    : GuiObject(parent, id, x, y, w, h, background),
      mMaxTextWidth(0),
      mContentHeight(0),
      mLayoutDirty(true),
      mBackground(background),
      mTextColor{0, 0, 0, 255},
      mSelectionColor{0, 120, 215, 255},
      mSelectedTextColor{255, 255, 255, 255},
      mFont(font),
      mRowHeight(20),
      mScrollX(0),
      mScrollY(0),
      mVScroll(0, 20),
      mHScroll(1, 20),
      mSelected(-1) {
  updateMetrics();
  updateScrollbarsLayout();
}

GuiListCtrl::~GuiListCtrl() {}

// A row is the font's line skip plus 4 pixels, e.g. a line skip of 17 gives rows of 21; when that
// is not positive the font height is tried, then 24.
void GuiListCtrl::updateMetrics() {
  if (!mFont) return;
  int h = TTF_FontLineSkip(mFont) + 4;
  if (h <= 0) h = TTF_FontHeight(mFont) + 4;
  if (h <= 0) h = 24;
  mRowHeight = h;
}

int GuiListCtrl::labelWidth(const std::string& label) const {
  if (!mFont) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(mFont, label.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Widths are cached per font and rebuilt when the font changed or the cache size no longer matches
// the item count.
int GuiListCtrl::contentWidth() {
  if (!mFont) return 0;
  if (mWidthFont != mFont || mLabelWidths.size() != mItems.size()) {
    mLabelWidths.clear();
    mLabelWidths.reserve(mItems.size());
    for (const item& it : mItems) mLabelWidths.push_back(labelWidth(it.label));
    mWidthFont = mFont;
  }
  // Recomputes the widest label each call; unlike mMaxTextWidth it shrinks when items go.
  int widest = 0;
  for (int w : mLabelWidths) widest = std::max(widest, w);
  return widest;
}

int GuiListCtrl::addItem(int id, const std::string& label) {
  mItems.push_back(item{id, label});
  // The height is updated at once, but the bar layout is only marked dirty; render or the next
  // mouse press recomputes it.
  mContentHeight = static_cast<int>(mItems.size()) * mRowHeight;
  if (mFont) {
    const int w = labelWidth(label);
    mMaxTextWidth = std::max(mMaxTextWidth, w);
    // Keep the width cache in step when it was complete before this item.
    if (mWidthFont == mFont && mLabelWidths.size() + 1 == mItems.size()) mLabelWidths.push_back(w);
  }
  mLayoutDirty = true;
  invalidate();
  // Returns the new item's index, not its id.
  return static_cast<int>(mItems.size()) - 1;
}

void GuiListCtrl::clear() {
  mItems.clear();
  mLabelWidths.clear();
  // Selection and scroll offsets refer to rows that no longer exist, so they are reset with the
  // items.
  mSelected = -1;
  mScrollX = 0;
  mScrollY = 0;
  mMaxTextWidth = 0;
  mContentHeight = 0;
  updateScrollbarsLayout();
  invalidate();
}

GuiListCtrl::item* GuiListCtrl::getItem(int index) const {
  if (index < 0 || index >= static_cast<int>(mItems.size())) return nullptr;
  // The pointer lets const callers change the item; addItem and clear change mItems, and push_back
  // may reallocate, so it must not be kept across either.
  return const_cast<item*>(&mItems[static_cast<size_t>(index)]);
}

GuiListCtrl::item* GuiListCtrl::getSelectedItem() const { return getItem(mSelected); }

int GuiListCtrl::getSelectedId() const {
  const item* it = getSelectedItem();
  return it ? it->id : -1;
}

// An out-of-range index, -1 included, clears the selection instead of being ignored.
void GuiListCtrl::setSelectedIndex(int index) {
  if (index < 0 || index >= static_cast<int>(mItems.size())) {
    mSelected = -1;
  } else {
    mSelected = index;
    ensureSelectionVisible();
  }
  invalidate();
}

// The visible area shrinks by kBarThickness only on the side where the other bar sits.
int GuiListCtrl::visibleWidth() const { return mWidth - (mVScroll.mVisible ? kBarThickness : 0); }

int GuiListCtrl::visibleHeight() const { return mHeight - (mHScroll.mVisible ? kBarThickness : 0); }

// At least one row, even when the list is shorter than a row.
int GuiListCtrl::visibleRows() const { return std::max(1, visibleHeight() / std::max(1, mRowHeight)); }

// Scrolls as little as possible: with rows of 20, a visible height of 100 and mScrollY 0,
// selecting row 7 gives top 140 and bottom 160, so mScrollY becomes 60 and row 7 is the last row
// shown.
void GuiListCtrl::ensureSelectionVisible() {
  const int visible = visibleHeight();
  if (mSelected < 0 || visible < 1) return;
  const int top = mSelected * mRowHeight;
  const int bottom = top + mRowHeight;
  if (top < mScrollY) mScrollY = top;
  if (bottom > mScrollY + visible) mScrollY = bottom - visible;
  updateScrollbarsLayout();
  invalidate();
}

void GuiListCtrl::scrollToTop() {
  mScrollY = 0;
  updateScrollbarsLayout();
  invalidate();
}

// Points over a scroll bar or below the last row give -1.
int GuiListCtrl::hitTestItemIndex(int x, int y) const {
  if (x < mX || x >= mX + visibleWidth() || y < mY || y >= mY + visibleHeight()) return -1;
  if (mRowHeight < 1) return -1;
  const int row = (y - mY + mScrollY) / mRowHeight;
  return row >= static_cast<int>(mItems.size()) ? -1 : row;
}

bool GuiListCtrl::rowRect(int index, SDL_Rect& out) const {
  if (index < 0 || index >= static_cast<int>(mItems.size())) return false;
  // The rectangle is not clipped; a row scrolled out of view gets a y above or below the visible
  // area.
  out = SDL_Rect{mX, mY + index * mRowHeight - mScrollY, visibleWidth(), mRowHeight};
  return true;
}

void GuiListCtrl::updateScrollbarsLayout() {
  const int W = mWidth, H = mHeight;
  const int CW = contentWidth();
  const int CH = static_cast<int>(mItems.size()) * mRowHeight;
  mContentHeight = CH;
  // The bars depend on each other: when content is wider than W, the horizontal bar takes
  // kBarThickness of height, so a vertical bar is needed once the rows exceed H minus that; the
  // horizontal test then uses the width left beside the vertical bar.
  const bool vertical = CH > H || (CW > W && CH > H - kBarThickness);
  const bool horizontal = vertical ? CW > W - kBarThickness : CW > W;
  mVScroll.mVisible = vertical;
  mHScroll.mVisible = horizontal;
  if (!vertical) mVScroll.mDragging = false;
  if (!horizontal) mHScroll.mDragging = false;
  const int vw = visibleWidth();
  const int vh = visibleHeight();
  // Clamping follows the bar decisions, so shrinking content pulls the offset back in range; e.g.
  // 10 rows of 20 in a visible height of 150 allow mScrollY up to 50.
  mScrollY = std::clamp(mScrollY, 0, std::max(0, CH - vh));
  mScrollX = std::clamp(mScrollX, 0, std::max(0, CW - vw));
  mVScroll.layout(mX + vw, mY, kBarThickness, vh, CH, vh, mScrollY, -1);
  mHScroll.layout(mX, mY + vh, vw, kBarThickness, CW, vw, mScrollX, -1);
  mLayoutDirty = false;
}

void GuiListCtrl::refreshLayout() {
  updateScrollbarsLayout();
  invalidate();
}

// Always succeeds; the text is empty when nothing is selected.
bool GuiListCtrl::getValueText(std::string& out) const {
  const item* it = getSelectedItem();
  out = it ? it->label : std::string();
  return true;
}

// Empty text clears the selection; otherwise the first item whose label matches exactly is
// selected, and with no match the selection stays as it was.
bool GuiListCtrl::setValueText(const std::string& value) {
  if (value.empty()) {
    setSelectedIndex(-1);
    return true;
  }
  for (size_t i = 0; i < mItems.size(); ++i) {
    if (mItems[i].label == value) {
      setSelectedIndex(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

bool GuiListCtrl::wantsMouseWheel() const { return true; }

bool GuiListCtrl::wantsRenderCache() const { return true; }

const char* GuiListCtrl::className() const { return "GuiListCtrl"; }

void GuiListCtrl::render(SDL_Renderer* renderer) {
  fill(renderer, SDL_Rect{mX, mY, mWidth, mHeight}, mBackground);
  // Layout is brought up to date before the visible sizes are read, since a pending bar change
  // alters them.
  if (mLayoutDirty) updateScrollbarsLayout();
  const int vw = visibleWidth();
  const int vh = visibleHeight();
  const int count = static_cast<int>(mItems.size());
  if (vw > 0 && vh > 0 && count > 0 && mRowHeight > 0) {
    ClipGuard clip(renderer, SDL_Rect{mX, mY, vw, vh});
    // Only rows meeting the view are drawn: with rows of 20, mScrollY 30 and a visible height of
    // 100, rows 1 to 6 (or the last item) are drawn, the first at mY - 10, and the clip cuts the
    // partial ones.
    const int first = mScrollY / mRowHeight;
    const int last = std::min((vh + mScrollY) / mRowHeight, count - 1);
    int rowY = mY - (mScrollY % mRowHeight);
    for (int i = first; i <= last; ++i, rowY += mRowHeight) {
      const bool selected = i == mSelected;
      fill(renderer, SDL_Rect{mX, rowY, vw, mRowHeight}, selected ? mSelectionColor : mBackground);
      const std::string& label = mItems[static_cast<size_t>(i)].label;
      if (!mFont || label.empty()) continue;
      // Each shown label is rendered to a fresh surface and texture every frame, and both are
      // freed at once; the text sits 4 pixels in from the left, centred in the row and shifted by
      // mScrollX.
      SDL_Surface* s = TTF_RenderUTF8_Blended(mFont, label.c_str(), selected ? mSelectedTextColor : mTextColor);
      if (!s) continue;
      SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
      if (t) {
        SDL_Rect dst{mX - mScrollX + 4, rowY + (mRowHeight - s->h) / 2, s->w, s->h};
        SDL_RenderCopy(renderer, t, nullptr, &dst);
        SDL_DestroyTexture(t);
      }
      SDL_FreeSurface(s);
    }
  }
  // Drawn after the clip guard has ended, so the bars outside the row area are not cut off.
  if (mVScroll.mVisible) mVScroll.render(renderer, kTrackColor, kThumbColor);
  if (mHScroll.mVisible) mHScroll.render(renderer, kTrackColor, kThumbColor);
  if (mVScroll.mVisible && mHScroll.mVisible)
    fill(renderer, SDL_Rect{mX + vw, mY + vh, kBarThickness, kBarThickness}, kTrackColor);
}

void GuiListCtrl::handleEvent(GuiEvent& event) {
  // Only raw SDL mouse events are acted on; everything else is ignored.
  if (event.type != GE_RawSDL || !event.raw) return;
  const SDL_Event& e = *event.raw;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN: {
      mFocused = true;
      const int x = e.button.x, y = e.button.y;
      // Layout is refreshed first so the hit tests below see the current bars.
      if (mLayoutDirty) updateScrollbarsLayout();
      // Thumb, then track, then rows: a press on either bar never selects a row.
      if (mVScroll.mVisible && mVScroll.hitTestThumb(x, y)) {
        mVScroll.beginDrag(y);
      } else if (mVScroll.mVisible && mVScroll.hitTestTrack(x, y)) {
        // A page is the visible height less one row, so one row stays in view across the jump; the
        // horizontal page is the visible width less 40, and both are at least 1.
        mScrollY = mVScroll.pageClick(y, mScrollY, std::max(1, visibleHeight() - mRowHeight));
        updateScrollbarsLayout();
      } else if (mHScroll.mVisible && mHScroll.hitTestThumb(x, y)) {
        mHScroll.beginDrag(x);
      } else if (mHScroll.mVisible && mHScroll.hitTestTrack(x, y)) {
        mScrollX = mHScroll.pageClick(x, mScrollX, std::max(1, visibleWidth() - 40));
        updateScrollbarsLayout();
      } else {
        const int index = hitTestItemIndex(x, y);
        if (index >= 0) setSelectedIndex(index);
      }
      invalidate();
      break;
    }
    // Motion only matters while a thumb is dragged; plain motion breaks out before any layout
    // work.
    case SDL_MOUSEMOTION:
      if (mVScroll.mDragging) {
        mScrollY = mVScroll.dragTo(e.motion.y, mContentHeight, visibleHeight(), -1);
      } else if (mHScroll.mDragging) {
        mScrollX = mHScroll.dragTo(e.motion.x, contentWidth(), visibleWidth(), -1);
      } else {
        break;
      }
      updateScrollbarsLayout();
      invalidate();
      break;
    // A release anywhere ends any drag.
    case SDL_MOUSEBUTTONUP:
      mVScroll.mDragging = false;
      mHScroll.mDragging = false;
      break;
    case SDL_MOUSEWHEEL: {
      // One row per wheel notch, e.g. wheel.y = 1 with rows of 20 lowers mScrollY by 20; a
      // sideways wheel, or Shift with the vertical wheel, moves 40 pixels per notch, and the
      // layout call clamps both offsets.
      const int step = mRowHeight < 1 ? 16 : mRowHeight;
      mScrollY -= e.wheel.y * step;
      if (e.wheel.x != 0)
        mScrollX -= e.wheel.x * 40;
      else if (SDL_GetModState() & KMOD_SHIFT)
        mScrollX -= e.wheel.y * 40;
      updateScrollbarsLayout();
      invalidate();
      break;
    }
    default:
      break;
  }
}
