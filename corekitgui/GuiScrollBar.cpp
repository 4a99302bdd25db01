// GuiScrollBar: track and thumb geometry, paging and thumb dragging.
#include "GuiScrollBar.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds half away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int roundNearest(float v) { return static_cast<int>(std::lround(v)); }

bool inRect(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

void GuiScrollBar::layout(int x, int y, int w, int h, int content, int view, int pos, int maxPos) {
  mTrack = SDL_Rect{x, y, w, h};
  const int L = length();
  const float ratio = content < 1 ? 1.0f : static_cast<float>(view) / static_cast<float>(content);
  // The thumb is the track length scaled by view/content, never shorter than mMinThumb; a
  // 200-pixel track on 1000 pixels of content viewed 250 at a time gives a 50-pixel thumb, and
  // content below 1 counts as a full view.
  const int T = std::max(mMinThumb, roundNearest(static_cast<float>(L) * ratio));
  int offset = 0;
  // A thumb that fills the track has no room to move and stays at the track start.
  if (T < L) {
    const int range = maxPos >= 0 ? maxPos : content - view;
    // Maps pos from [0, range] onto [0, L - T], with range floored at 1 against division by zero:
    // pos 375 of range 750 with 150 pixels of room gives offset 75.
    offset = roundNearest(static_cast<float>(pos) / static_cast<float>(std::max(1, range)) * static_cast<float>(L - T));
  }
  // Copying the track first gives the thumb the track's size and position across the bar.
  mThumb = mTrack;
  if (mOrientation == 1) {
    mThumb.x = mTrack.x + offset;
    mThumb.w = T;
  } else {
    mThumb.y = mTrack.y + offset;
    mThumb.h = T;
  }
}

void GuiScrollBar::render(SDL_Renderer* renderer, SDL_Color track, SDL_Color thumb) const {
  if (!renderer) return;
  SDL_SetRenderDrawColor(renderer, track.r, track.g, track.b, track.a);
  SDL_RenderFillRect(renderer, &mTrack);
  SDL_SetRenderDrawColor(renderer, thumb.r, thumb.g, thumb.b, thumb.a);
  SDL_RenderFillRect(renderer, &mThumb);
}

bool GuiScrollBar::hitTestThumb(int x, int y) const { return inRect(mThumb, x, y); }

bool GuiScrollBar::hitTestTrack(int x, int y) const { return inRect(mTrack, x, y); }

void GuiScrollBar::beginDrag(int coord) {
  mDragging = true;
  mDragStartMouse = coord;
  mDragStartThumb = thumbStart();
}

int GuiScrollBar::dragTo(int coord, int content, int view, int maxPos) const {
  const int L = length();
  const int T = thumbLength();
  const int lo = trackStart();
  const int hi = lo + std::max(0, L - T);
  // The thumb keeps the pointer's offset inside it from the press, clamped to the track, so
  // dragging past either end gives 0 or the full range.
  const int start = std::clamp(coord + (mDragStartThumb - mDragStartMouse), lo, hi);
  const int range = maxPos >= 0 ? maxPos : content - view;
  // The inverse of layout's mapping: a start 75 pixels into 150 pixels of room with range 750
  // gives 375; a negative range gives 0.
  return roundNearest(static_cast<float>(start - lo) / static_cast<float>(std::max(1, L - T)) *
                      static_cast<float>(std::max(0, range)));
}

int GuiScrollBar::pageClick(int coord, int pos, int page) const {
  // Only the backward page is floored at 0; a forward page can pass the range and is left for the
  // caller to clamp.
  if (coord < thumbStart()) return std::max(0, pos - page);
  if (coord >= thumbStart() + thumbLength()) return pos + page;
  return pos;
}
