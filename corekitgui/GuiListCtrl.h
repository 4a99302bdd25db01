// GuiListCtrl: a scrollable single-selection list of text items, each with an
// integer id. Vertical and horizontal scroll bars appear only when the items do
// not fit. Selecting by mouse or by value text sends no command; the owner reads
// the selection. Owned by its root window like every widget.
#pragma once

#include "GuiObject.h"
#include "GuiScrollBar.h"

#include <SDL_ttf.h>

#include <string>
#include <vector>

// One entry of a list or combo box.
struct GuiListItem {
  int id;
  std::string label;  // UTF-8
};

class GuiListCtrl : public GuiObject {
 public:
  typedef GuiListItem item;
  static constexpr int kBarThickness = 14;

  int mMaxTextWidth;     // widest label seen by addItem (pixels)
  int mContentHeight;    // item count x row height
  bool mLayoutDirty;     // recompute the scroll bars before the next drawing
  std::vector<item> mItems;
  SDL_Color mBackground;  // list background and unselected rows (same as the base's)
  SDL_Color mTextColor;
  SDL_Color mSelectionColor;
  SDL_Color mSelectedTextColor;
  TTF_Font* mFont;       // may be null: no text
  int mRowHeight;
  int mScrollX, mScrollY;
  GuiScrollBar mVScroll, mHScroll;
  int mSelected;         // -1: none

  GuiListCtrl(GuiObject* parent, int id, int x, int y, int w, int h, SDL_Color background, TTF_Font* font);

  // Row height from the font: its line skip + 4, else its height + 4, else 24.
  void updateMetrics();
  int addItem(int id, const std::string& label);
  void clear();
  item* getItem(int index) const;
  item* getSelectedItem() const;
  int getSelectedId() const;
  int getSelectedIndex() const { return mSelected; }
  int count() const { return static_cast<int>(mItems.size()); }
  // Out of range selects nothing. Scrolls the selection into view; sends no command.
  void setSelectedIndex(int index);
  void ensureSelectionVisible();
  void scrollToTop();
  // Row under a window point inside the visible area, or -1.
  int hitTestItemIndex(int x, int y) const;
  // Window rectangle of a row (it may lie outside the visible area); false for an
  // index out of range.
  bool rowRect(int index, SDL_Rect& out) const;
  // Rows that fit into the visible area (at least 1).
  int visibleRows() const;
  void updateScrollbarsLayout();

  bool getValueText(std::string& out) const override;
  bool setValueText(const std::string& value) override;
  bool wantsMouseWheel() const override;
  bool wantsRenderCache() const override;
  const char* className() const override;
  void render(SDL_Renderer* renderer) override;
  void handleEvent(GuiEvent& event) override;
  void refreshLayout() override;
  ~GuiListCtrl() override;

 protected:
  int visibleWidth() const;
  int visibleHeight() const;

 private:
  // Widest label; widths are measured once per item and font.
  int contentWidth();
  int labelWidth(const std::string& label) const;

  std::vector<int> mLabelWidths;  // measured width per item, for mWidthFont
  TTF_Font* mWidthFont = nullptr;
};
