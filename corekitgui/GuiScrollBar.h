// GuiScrollBar: the geometry and drag state of one scroll bar (vertical or
// horizontal). It is a plain helper without base class; the widget that embeds it
// decides when it shows, lays it out from its content and view sizes, forwards
// presses and drags to it and draws it.
#pragma once

#include <SDL.h>

class GuiScrollBar {
 public:
  bool mVisible;
  int mOrientation;  // 0 vertical, 1 horizontal
  int mMinThumb;     // shortest thumb in pixels
  SDL_Rect mTrack;
  SDL_Rect mThumb;
  bool mDragging;
  int mDragStartMouse;  // pointer coordinate along the bar at the start of a drag
  int mDragStartThumb;  // thumb start along the bar at the start of a drag

  explicit GuiScrollBar(int orientation = 0, int minThumb = 20);

  // Places the track at (x, y, w, h) and sizes and positions the thumb for a
  // content of `content` pixels seen through a view of `view` pixels at `pos`.
  // maxPos < 0 takes content - view as the scroll range.
  void layout(int x, int y, int w, int h, int content, int view, int pos, int maxPos);
  // Fills the track in the first colour, then the thumb in the second.
  void render(SDL_Renderer* renderer, SDL_Color track, SDL_Color thumb) const;

  bool hitTestThumb(int x, int y) const;
  bool hitTestTrack(int x, int y) const;

  void beginDrag(int coord);
  // Scroll position for the pointer at `coord` during a thumb drag.
  int dragTo(int coord, int content, int view, int maxPos) const;
  // New position for a press on the track: one page back before the thumb, one
  // page forward after it, unchanged on the thumb.
  int pageClick(int coord, int pos, int page) const;

 private:
  int trackStart() const { return mOrientation == 1 ? mTrack.x : mTrack.y; }
  int trackLength() const { return mOrientation == 1 ? mTrack.w : mTrack.h; }
  int thumbStart() const { return mOrientation == 1 ? mThumb.x : mThumb.y; }
  int thumbLength() const { return mOrientation == 1 ? mThumb.w : mThumb.h; }
};
