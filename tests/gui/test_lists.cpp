// List controls, combo boxes and their drop-downs on real windows: scroll-bar
// layout, mouse and wheel input through the root's routing, value texts, commands,
// drawing checked by pixels, and the per-renderer arrow picture.
#include "GuiTestSupport.h"

#include "GuiButton.h"
#include "GuiComboBox.h"
#include "GuiComboBoxDropDown.h"
#include "GuiListCtrl.h"
#include "GuiScrollBar.h"

#include <SDL_ttf.h>

using namespace guitest;

namespace {

const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kWindow{200, 200, 200, 255};
const SDL_Color kFace{240, 240, 240, 255};
const SDL_Color kBlack{0, 0, 0, 255};

struct ListFixture : public ::testing::Test {
  TestApp app;
  AppWindow* win = nullptr;
  GuiWindow* root = nullptr;
  Uint32 id = 0;
  void SetUp() override {
    ASSERT_NE(GuiDefaultFont, nullptr) << "the tests run beside data/fonts/Vera.ttf";
    win = app.open(400, 300, kWindow);
    ASSERT_NE(win, nullptr);
    root = win->main_window;
    id = win->id;
    app.runStart();
    app.settle();
  }
  void click(int x, int y) {
    app.send(down(id, x, y));
    app.send(up(id, x, y));
  }
  GuiListCtrl* numberedList(int x, int y, int w, int h, int n, TTF_Font* font = nullptr) {
    auto* list = root->addChild(new GuiListCtrl(nullptr, 5, x, y, w, h, kWhite, font));
    for (int i = 0; i < n; ++i) list->addItem(100 + i, "Eintrag " + std::to_string(i));
    list->refreshLayout();
    return list;
  }
  GuiComboBox* colourBox(int x = 20, int y = 20) {
    auto* box = root->addChild(new GuiComboBox(nullptr, 7, x, y, 150, 24, kFace, kBlack, GuiDefaultFont, 100));
    box->setName("farbe");
    box->addItem(11, "Rot");
    box->addItem(12, "Grün");
    box->addItem(13, "Blau");
    return box;
  }
  std::vector<GuiCommandPayload> comboCommands() const {
    std::vector<GuiCommandPayload> out;
    for (const auto& c : app.commands)
      if (c.cmd_id == GUI_CMD_COMBOBOX_CHANGED) out.push_back(c);
    return out;
  }
};

int labelWidth(const std::string& text) {
  int w = 0, h = 0;
  TTF_SizeUTF8(GuiDefaultFont, text.c_str(), &w, &h);
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scroll bars of the list

TEST(GuiScrollBarTest, ThumbFollowsPositionAndDragMapsBack) {
  GuiScrollBar bar(0, 20);
  // 100-pixel track, content 400 seen through 100: a 25-pixel thumb.
  bar.layout(0, 0, 14, 100, 400, 100, 0, -1);
  EXPECT_EQ(bar.mThumb.y, 0);
  EXPECT_EQ(bar.mThumb.h, 25);
  bar.layout(0, 0, 14, 100, 400, 100, 300, -1);
  EXPECT_EQ(bar.mThumb.y, 75);
  // Dragging the thumb to the track's end reaches the last position, beyond it clamps.
  bar.layout(0, 0, 14, 100, 400, 100, 0, -1);
  bar.beginDrag(10);
  EXPECT_EQ(bar.dragTo(85, 400, 100, -1), 300);
  EXPECT_EQ(bar.dragTo(500, 400, 100, -1), 300);
  EXPECT_EQ(bar.dragTo(-50, 400, 100, -1), 0);
  // A tiny view keeps the minimum thumb; paging is relative to the thumb.
  bar.layout(0, 0, 14, 100, 100000, 100, 0, -1);
  EXPECT_EQ(bar.mThumb.h, 20);
  EXPECT_EQ(bar.pageClick(50, 0, 80), 80);
  EXPECT_EQ(bar.pageClick(5, 0, 80), 0);
}

TEST_F(ListFixture, TenRowsOfTwentyInAHundredPixelBoxShowAVerticalBar) {
  GuiListCtrl* list = numberedList(10, 10, 150, 100, 10);
  ASSERT_EQ(list->mRowHeight, 20);  // no font: the row height stays at 20
  EXPECT_TRUE(list->mVScroll.mVisible);
  EXPECT_FALSE(list->mHScroll.mVisible);
  EXPECT_EQ(list->mVScroll.mTrack.x, 10 + 150 - 14);

  // Scrolled to the end, then the list is cut down to items that fit: the bar goes
  // and the offset returns to 0.
  list->setSelectedIndex(9);
  EXPECT_EQ(list->mScrollY, 200 - 100);
  list->mItems.resize(4);
  list->refreshLayout();
  EXPECT_FALSE(list->mVScroll.mVisible);
  EXPECT_EQ(list->mScrollY, 0);
}

TEST_F(ListFixture, BarsAppearOnlyWhenNeededAndTheHorizontalBarCanForceTheVertical) {
  const int W = 200;
  GuiListCtrl probe(nullptr, -1, 0, 0, W, 100, kWhite, GuiDefaultFont);
  const int row = probe.mRowHeight;
  std::string wide = "W";
  while (labelWidth(wide) <= W) wide += "W";
  struct Case {
    const char* what;
    int rows;
    int height;  // list height
    bool wideLabel;
    bool vertical, horizontal;
  } cases[] = {
      {"fits", 3, 3 * row + 20, false, false, false},
      {"too many rows", 10, 3 * row, false, true, false},
      {"too wide, rows fit under the bar", 3, 3 * row + 20, true, false, true},
      {"too wide, the bar would hide the last row", 3, 3 * row + 5, true, true, true},
  };
  for (const Case& c : cases) {
    auto* list = root->addChild(new GuiListCtrl(nullptr, -1, 0, 0, W, c.height, kWhite, GuiDefaultFont));
    for (int i = 0; i < c.rows; ++i) list->addItem(i, i == 0 && c.wideLabel ? wide : "kurz");
    list->refreshLayout();
    EXPECT_EQ(list->mVScroll.mVisible, c.vertical) << c.what;
    EXPECT_EQ(list->mHScroll.mVisible, c.horizontal) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Mouse and wheel

TEST_F(ListFixture, ClickSelectsTheRowUnderThePointerWithoutACommand) {
  GuiListCtrl* list = numberedList(10, 10, 150, 100, 10);
  click(50, 10 + 2 * 20 + 5);
  EXPECT_EQ(list->mSelected, 2);
  EXPECT_EQ(list->getSelectedId(), 102);
  EXPECT_TRUE(list->mFocused);
  // Scrolled by one row, the same point is the next item.
  app.send(wheel(id, 50, 50, -1));
  EXPECT_EQ(list->mScrollY, 20);
  click(50, 10 + 2 * 20 + 5);
  EXPECT_EQ(list->mSelected, 3);
  // Below the last row and on the bar nothing is selected.
  EXPECT_EQ(list->hitTestItemIndex(10 + 150 - 5, 50), -1);
  EXPECT_TRUE(app.commands.empty());
}

TEST_F(ListFixture, WheelScrollsTheListEvenWhenAnotherWidgetHasFocus) {
  GuiListCtrl* list = numberedList(10, 10, 150, 100, 30);
  auto* other = root->addChild(new GuiButton(nullptr, 1, 200, 10, 80, 30, kFace, "OK", GuiDefaultFont, 0));
  click(240, 25);
  ASSERT_EQ(root->mFocus, other);
  app.send(wheel(id, 60, 60, -3));
  EXPECT_EQ(list->mScrollY, 60);
  // Beyond the ends it clamps.
  app.send(wheel(id, 60, 60, -100));
  EXPECT_EQ(list->mScrollY, 30 * 20 - 100);
  app.send(wheel(id, 60, 60, 100));
  EXPECT_EQ(list->mScrollY, 0);
  EXPECT_EQ(root->mFocus, other);
}

TEST_F(ListFixture, TrackPagesAndThumbDragScrollsToTheEnd) {
  GuiListCtrl* list = numberedList(10, 10, 150, 100, 30);
  const SDL_Rect track = list->mVScroll.mTrack;
  // Below the thumb: one page (visible height - one row) further.
  click(track.x + 5, track.y + track.h - 3);
  EXPECT_EQ(list->mScrollY, 100 - 20);
  // Drag the thumb to the bottom and beyond: the last row becomes visible; the drag
  // ends with the release, so later motion does nothing.
  const SDL_Rect thumb = list->mVScroll.mThumb;
  app.send(down(id, thumb.x + 5, thumb.y + 2));
  app.send(motion(id, thumb.x + 5, thumb.y + 400));
  EXPECT_EQ(list->mScrollY, 30 * 20 - 100);
  app.send(up(id, thumb.x + 5, thumb.y + 400));
  app.send(motion(id, thumb.x + 5, track.y));
  EXPECT_EQ(list->mScrollY, 30 * 20 - 100);
  EXPECT_EQ(list->mSelected, -1);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(ListFixture, DrawsTheSelectedRowAndTheBarsWhereTheyAre) {
  GuiListCtrl* list = numberedList(10, 10, 150, 100, 30, GuiDefaultFont);
  const int row = list->mRowHeight;
  list->setSelectedIndex(1);
  Frame f = Frame::of(win);
  // Right part of the rows carries no text: row colour only.
  EXPECT_TRUE(sameRGB(f.at(120, 10 + row + row / 2), 0, 120, 215)) << rgb(f.at(120, 10 + row + row / 2));
  EXPECT_TRUE(sameRGB(f.at(120, 10 + row / 2), 255, 255, 255));
  EXPECT_TRUE(sameRGB(f.at(10 + 150 - 7, 10 + 3), 160, 160, 160));      // thumb at the top
  EXPECT_TRUE(sameRGB(f.at(10 + 150 - 7, 10 + 100 - 3), 230, 230, 230));  // track below it
  // The label of row 0 is drawn: dark pixels in its left part.
  int dark = 0;
  for (int y = 10; y < 10 + row; ++y)
    for (int x = 14; x < 80; ++x) dark += f.at(x, y).r < 100;
  EXPECT_GT(dark, 10);

  // Scrolled by half a row, the selected row moves up by half a row, and rows are
  // clipped to the list: nothing is drawn above it.
  list->mScrollY = row / 2;
  list->invalidate();
  Frame g = Frame::of(win);
  EXPECT_TRUE(sameRGB(g.at(120, 10 + row / 2 + 2), 0, 120, 215)) << rgb(g.at(120, 10 + row / 2 + 2));
  EXPECT_TRUE(sameRGB(g.at(120, 8), 200, 200, 200));
}

// ---------------------------------------------------------------------------
// Value texts

TEST_F(ListFixture, ListValueTextSelectsByExactLabel) {
  GuiListCtrl* list = numberedList(10, 10, 150, 100, 5);
  std::string v = "x";
  EXPECT_TRUE(list->getValueText(v));
  EXPECT_EQ(v, "");
  EXPECT_TRUE(list->setValueText("Eintrag 3"));
  EXPECT_EQ(list->mSelected, 3);
  EXPECT_FALSE(list->setValueText("eintrag 4"));
  EXPECT_EQ(list->mSelected, 3);
  list->getValueText(v);
  EXPECT_EQ(v, "Eintrag 3");
  EXPECT_TRUE(list->setValueText(""));
  EXPECT_EQ(list->mSelected, -1);
  list->setSelectedIndex(99);
  EXPECT_EQ(list->mSelected, -1);
  EXPECT_EQ(list->getSelectedItem(), nullptr);
  EXPECT_TRUE(app.commands.empty());
}

TEST_F(ListFixture, ComboValueTextSelectsAndNotifies) {
  GuiComboBox* box = root->addChild(new GuiComboBox(nullptr, 7, 20, 20, 150, 24, kFace, kBlack, GuiDefaultFont, 100));
  std::string v;
  EXPECT_TRUE(box->getValueText(v));
  EXPECT_EQ(v, "");
  box->addItem(11, "Rot");
  box->getValueText(v);
  EXPECT_EQ(v, "Rot");  // the first item is selected at once
  box->addItem(12, "Grün");
  EXPECT_EQ(box->mSelected, 0);

  EXPECT_FALSE(box->setValueText("Gelb"));
  EXPECT_EQ(box->getSelectedLabel(), "Rot");
  EXPECT_TRUE(comboCommands().empty());

  EXPECT_TRUE(box->setValueText("Grün"));
  ASSERT_EQ(comboCommands().size(), 1u);
  EXPECT_EQ(comboCommands()[0].source_id, 7);
  EXPECT_EQ(comboCommands()[0].param, 12);
  EXPECT_EQ(comboCommands()[0].source, box);

  EXPECT_TRUE(box->setValueText(""));
  EXPECT_EQ(box->getSelectedId(), -1);
  EXPECT_EQ(comboCommands().size(), 1u);  // clearing sends nothing

  box->setSelectedId(11, false);
  EXPECT_EQ(box->getSelectedLabel(), "Rot");
  box->setSelectedId(99, true);
  EXPECT_EQ(box->getSelectedLabel(), "Rot");
  EXPECT_EQ(comboCommands().size(), 1u);
}

// ---------------------------------------------------------------------------
// Combo box and drop-down

TEST_F(ListFixture, PressOpensTheDropDownBelowAndAClickChoosesAnEntry) {
  GuiComboBox* box = colourBox();
  click(60, 30);
  ASSERT_TRUE(box->mDropDownOpen);
  GuiComboBoxDropDown* dd = box->getDropDown();
  ASSERT_NE(dd, nullptr);
  EXPECT_STREQ(dd->className(), "GuiComboBoxDropDown");
  EXPECT_EQ(root->mActivePopup, dd);
  EXPECT_EQ(dd->mX, 20);
  EXPECT_EQ(dd->mY, 44);
  EXPECT_EQ(dd->mWidth, 150);
  EXPECT_EQ(dd->mHeight, 100);
  EXPECT_EQ(dd->mSelected, 0);
  EXPECT_EQ(dd->count(), 3);

  // The already selected entry does not close the list.
  click(60, 44 + dd->mRowHeight / 2);
  EXPECT_TRUE(box->mDropDownOpen);
  EXPECT_TRUE(comboCommands().empty());

  click(60, 44 + 2 * dd->mRowHeight + dd->mRowHeight / 2);
  EXPECT_FALSE(box->mDropDownOpen);
  EXPECT_EQ(box->getDropDown(), nullptr);
  EXPECT_TRUE(root->mPopups.empty());
  EXPECT_EQ(box->getSelectedLabel(), "Blau");
  ASSERT_EQ(comboCommands().size(), 1u);
  EXPECT_EQ(comboCommands()[0].param, 13);
}

TEST_F(ListFixture, DropDownKeysChooseOrCloseAndReturnOnTheSameEntryStillNotifies) {
  GuiComboBox* box = colourBox();
  struct Case {
    SDL_Keycode key;
    size_t commands;  // combo commands after the key
  } cases[] = {{SDLK_RETURN, 1}, {SDLK_KP_ENTER, 2}, {SDLK_ESCAPE, 2}};
  for (const Case& c : cases) {
    click(60, 30);
    ASSERT_TRUE(box->mDropDownOpen);
    app.send(key(id, c.key));
    EXPECT_FALSE(box->mDropDownOpen) << SDL_GetKeyName(c.key);
    EXPECT_TRUE(root->mPopups.empty());
    EXPECT_EQ(comboCommands().size(), c.commands) << SDL_GetKeyName(c.key);
    EXPECT_EQ(box->getSelectedLabel(), "Rot");
  }
}

TEST_F(ListFixture, PressOutsideClosesTheDropDownAndPressOnTheBoxTogglesIt) {
  GuiComboBox* box = colourBox();
  auto* other = root->addChild(new GuiButton(nullptr, 1, 250, 200, 80, 30, kFace, "OK", GuiDefaultFont, 0));
  click(60, 30);
  ASSERT_TRUE(box->mDropDownOpen);
  click(290, 215);  // outside every popup: the root closes and deletes the list
  EXPECT_FALSE(box->mDropDownOpen);
  EXPECT_EQ(box->getDropDown(), nullptr);
  EXPECT_EQ(root->mFocus, other);
  EXPECT_FALSE(box->mFocused);

  // A press on the box opens the list, the next press on the box closes it.
  click(60, 30);
  EXPECT_TRUE(box->mDropDownOpen);
  click(60, 30);
  EXPECT_FALSE(box->mDropDownOpen);
  EXPECT_TRUE(root->mPopups.empty());
  click(60, 30);
  EXPECT_TRUE(box->mDropDownOpen);

  // Losing the window focus closes it as well.
  app.send(windowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(box->mDropDownOpen);
  EXPECT_TRUE(comboCommands().empty());
}

TEST_F(ListFixture, ComboKeysOpenTheListOrStepBack) {
  GuiComboBox* box = colourBox();
  box->setSelectedIndex(2, false);
  click(60, 30);
  app.send(key(id, SDLK_ESCAPE));
  ASSERT_FALSE(box->mDropDownOpen);
  ASSERT_TRUE(box->mFocused);

  app.send(key(id, SDLK_UP));
  EXPECT_EQ(box->mSelected, 1);
  app.send(key(id, SDLK_UP));
  app.send(key(id, SDLK_UP));  // at the first entry: nothing
  EXPECT_EQ(box->mSelected, 0);
  EXPECT_EQ(comboCommands().size(), 2u);

  for (SDL_Keycode k : {SDLK_RETURN, SDLK_SPACE, SDLK_DOWN}) {
    app.send(key(id, k));
    EXPECT_TRUE(box->mDropDownOpen) << SDL_GetKeyName(k);
    app.send(key(id, SDLK_ESCAPE));
  }
  // An empty box opens nothing.
  box->clear();
  app.send(key(id, SDLK_DOWN));
  EXPECT_FALSE(box->mDropDownOpen);
}

TEST_F(ListFixture, BoxDeletedWhileItsListIsOpenLeavesAListThatClosesItself) {
  GuiComboBox* box = colourBox();
  click(60, 30);
  GuiComboBoxDropDown* dd = box->getDropDown();
  ASSERT_NE(dd, nullptr);
  box->requestDestroy();
  root->processDestroyQueue();
  EXPECT_EQ(dd->mOwner, nullptr);
  app.send(key(id, SDLK_RETURN));
  EXPECT_TRUE(root->mPopups.empty());
  EXPECT_TRUE(comboCommands().empty());
}

TEST_F(ListFixture, ComboDrawsLabelArrowAndKeepsOneArrowPerRenderer) {
  colourBox(20, 20);
  Frame f = Frame::of(win);
  // Arrow box darkened by 15; the 9 x 9 arrow centred in it: its second row is black.
  const int ax = 20 + 150 - 18 + 9 - 4, ay = 20 + 12 - 4;
  EXPECT_TRUE(sameRGB(f.at(20 + 150 - 3, 22), 225, 225, 225)) << rgb(f.at(20 + 150 - 3, 22));
  EXPECT_TRUE(sameRGB(f.at(ax + 4, ay + 1), 0, 0, 0)) << rgb(f.at(ax + 4, ay + 1));
  EXPECT_TRUE(sameRGB(f.at(ax + 4, ay + 6), 225, 225, 225));
  EXPECT_TRUE(sameRGB(f.at(20 + 150 - 18, 30), 80, 80, 80));  // separator line
  int dark = 0;
  for (int y = 21; y < 43; ++y)
    for (int x = 22; x < 60; ++x) dark += f.at(x, y).r < 100;
  EXPECT_GT(dark, 10);  // "Rot"
  EXPECT_TRUE(GuiComboBox::HasArrowTexture(win->renderer));

  // A second window draws its own arrow; destroying it releases only its entry.
  AppWindow* second = app.open(200, 100, kWindow, "Zweites");
  ASSERT_NE(second, nullptr);
  second->main_window->addChild(new GuiComboBox(nullptr, 1, 5, 5, 100, 24, kFace, kBlack, GuiDefaultFont, 60));
  Frame::of(second);
  SDL_Renderer* secondRenderer = second->renderer;
  EXPECT_TRUE(GuiComboBox::HasArrowTexture(secondRenderer));
  ASSERT_TRUE(app.destroyWindow(second->id));
  EXPECT_FALSE(GuiComboBox::HasArrowTexture(secondRenderer));
  EXPECT_TRUE(GuiComboBox::HasArrowTexture(win->renderer));
}

TEST_F(ListFixture, LongLabelIsCutBeforeTheArrowBox) {
  GuiComboBox* box = colourBox(20, 20);
  box->clear();
  box->addItem(1, std::string(60, 'M'));
  Frame f = Frame::of(win);
  // The arrow box keeps its face; the text stops 6 pixels before it.
  int darkInGap = 0;
  for (int y = 22; y < 42; ++y)
    for (int x = 20 + 150 - 18 - 3; x < 20 + 150 - 18; ++x) darkInGap += f.at(x, y).r < 100;
  EXPECT_EQ(darkInGap, 0);
  EXPECT_TRUE(sameRGB(f.at(20 + 150 - 3, 22), 225, 225, 225));
}
