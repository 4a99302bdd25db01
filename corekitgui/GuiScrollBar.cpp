// GuiScrollBar: thumb geometry, paging and dragging.
#include "GuiScrollBar.h"

#include <algorithm>
#include <cmath>

namespace {

bool inRect(int px, int py, const SDL_Rect& r) {
  return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
}

int roundNearest(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

GuiScrollBar::GuiScrollBar(int orientation, int minThumb)
    : mVisible(false),
      mOrientation(orientation),
      mMinThumb(minThumb),
      mTrack{0, 0, 0, 0},
      mThumb{0, 0, 0, 0},
      mDragging(false),
      mDragStartMouse(0),
      mDragStartThumb(0) {}

void GuiScrollBar::layout(int x, int y, int w, int h, int content, int view, int pos, int maxPos) {
  mTrack = SDL_Rect{x, y, w, h};
  const int length = mOrientation == 1 ? w : h;
  const float ratio = content < 1 ? 1.0f : static_cast<float>(view) / static_cast<float>(content);
  const int thumb = std::max(mMinThumb, roundNearest(static_cast<float>(length) * ratio));
  int offset = 0;
  if (thumb < length) {
    const int range = maxPos >= 0 ? maxPos : content - view;
    offset = roundNearest(static_cast<float>(pos) / static_cast<float>(std::max(1, range)) *
                          static_cast<float>(length - thumb));
  }
  mThumb = mTrack;
  if (mOrientation == 1) {
    mThumb.x = x + offset;
    mThumb.w = thumb;
  } else {
    mThumb.y = y + offset;
    mThumb.h = thumb;
  }
}

void GuiScrollBar::render(SDL_Renderer* renderer, SDL_Color track, SDL_Color thumb) const {
  SDL_SetRenderDrawColor(renderer, track.r, track.g, track.b, track.a);
  SDL_RenderFillRect(renderer, &mTrack);
  SDL_SetRenderDrawColor(renderer, thumb.r, thumb.g, thumb.b, thumb.a);
  SDL_RenderFillRect(renderer, &mThumb);
}

bool GuiScrollBar::hitTestThumb(int x, int y) const { return inRect(x, y, mThumb); }

bool GuiScrollBar::hitTestTrack(int x, int y) const { return inRect(x, y, mTrack); }

void GuiScrollBar::beginDrag(int coord) {
  mDragging = true;
  mDragStartMouse = coord;
  mDragStartThumb = thumbStart();
}

int GuiScrollBar::dragTo(int coord, int content, int view, int maxPos) const {
  const int free = trackLength() - thumbLength();
  int start = coord + (mDragStartThumb - mDragStartMouse);
  start = std::clamp(start, trackStart(), trackStart() + std::max(0, free));
  const int range = maxPos >= 0 ? maxPos : content - view;
  return roundNearest(static_cast<float>(start - trackStart()) / static_cast<float>(std::max(1, free)) *
                      static_cast<float>(std::max(0, range)));
}

int GuiScrollBar::pageClick(int coord, int pos, int page) const {
  if (coord < thumbStart()) return std::max(0, pos - page);
  if (coord >= thumbStart() + thumbLength()) return pos + page;
  return pos;
}
