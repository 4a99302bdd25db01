// GuiScrollBar: the geometry of one scroll bar (track and thumb) with paging and thumb
// dragging. A plain helper without virtual operations, held by value by the widget
// that scrolls (the text control); it draws into that widget's renderer.
#pragma once

#include <SDL.h>

class GuiScrollBar {
 public:
  bool mVisible = false;
  int mOrientation = 0;  // 0 vertical, 1 horizontal
  int mMinThumb = 20;
  SDL_Rect mTrack{0, 0, 0, 0};
  SDL_Rect mThumb{0, 0, 0, 0};
  bool mDragging = false;
  int mDragStartMouse = 0;  // mouse coordinate along the bar at the press
  int mDragStartThumb = 0;  // thumb start along the bar at the press

  GuiScrollBar() = default;
  GuiScrollBar(int orientation, int minThumb) : mOrientation(orientation), mMinThumb(minThumb) {}

  // Places the track at (x, y, w, h) and sizes and positions the thumb for a view of
  // `view` pixels on `content` pixels scrolled to `pos`. The scroll range is maxPos,
  // or content - view when maxPos is negative.
  void layout(int x, int y, int w, int h, int content, int view, int pos, int maxPos);
  void render(SDL_Renderer* renderer, SDL_Color track, SDL_Color thumb) const;
  bool hitTestThumb(int x, int y) const;
  bool hitTestTrack(int x, int y) const;
  void beginDrag(int coord);
  // The scroll position for the thumb dragged to the mouse coordinate `coord`.
  int dragTo(int coord, int content, int view, int maxPos) const;
  // Paging by a click at `coord` on the track: one page back before the thumb, one
  // forward after it, unchanged on the thumb.
  int pageClick(int coord, int pos, int page) const;

 private:
  int length() const { return mOrientation == 1 ? mTrack.w : mTrack.h; }
  int trackStart() const { return mOrientation == 1 ? mTrack.x : mTrack.y; }
  int thumbStart() const { return mOrientation == 1 ? mThumb.x : mThumb.y; }
  int thumbLength() const { return mOrientation == 1 ? mThumb.w : mThumb.h; }
};
