// Buttons, button groups, image buttons, label, status bar, Cairo panel and the
// render cache, driven through the real loop and checked by reading pixels back.
#include "GuiTestSupport.h"

#include "GuiButton.h"
#include "GuiCairoPanel.h"
#include "GuiImageButton.h"
#include "GuiLabel.h"
#include "GuiStatusBar.h"

#include <cairo.h>
#include <unistd.h>

#include <filesystem>

using namespace guitest;

namespace {

// kWindow is the clear colour given to app.open, so a pixel reading 200, 200, 200 in the checks
// below means nothing was drawn there.
const SDL_Color kGrey{192, 192, 192, 255};
const SDL_Color kWindow{200, 200, 200, 255};

// Each test gets a fresh 400 x 300 window whose loop is already started and settled. Widgets added
// in the test body are then drawn and fed events by that same loop.
struct WidgetFixture : public ::testing::Test {
  TestApp app;
  AppWindow* win = nullptr;
  GuiWindow* root = nullptr;
  Uint32 id = 0;
  void SetUp() override {
    win = app.open(400, 300, kWindow);
    ASSERT_NE(win, nullptr);
    root = win->main_window;
    id = win->id;
    app.runStart();
    app.settle();
  }
  // The press and release points are separate so tests can release somewhere other than where they
  // pressed, for example to check exactly which release positions count as a click.
  void click(int x, int y, int rx, int ry) {
    app.send(down(id, x, y));
    app.send(up(id, rx, ry));
  }
  // Counts only button commands whose source_id matches. Commands from other widgets or of other
  // kinds are ignored. Each comparison adds 0 or 1 to the sum.
  int buttonCommands(int sourceId) const {
    int n = 0;
    for (const auto& c : app.commands) n += c.cmd_id == GUI_CMD_BUTTON && c.source_id == sourceId;
    return n;
  }
};

// Number of pixels in a rectangle darker than the given level (text pixels).
int darkPixels(const Frame& f, SDL_Rect r, int below = 100) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      SDL_Color c = f.at(x, y);
      // A pixel counts only when all three channels are below the level. With the default of 100,
      // the 128 grey bevel edge and the 192 face are never counted as text.
      n += c.r < below && c.g < below && c.b < below;
    }
  return n;
}

// Scans whole columns from left to right and returns the first x that holds a pixel with every
// channel below 100. Returns -1 when the rectangle has no such pixel. It locates where text starts
// horizontally.
int leftmostDarkColumn(const Frame& f, SDL_Rect r) {
  for (int x = r.x; x < r.x + r.w; ++x)
    for (int y = r.y; y < r.y + r.h; ++y) {
      SDL_Color c = f.at(x, y);
      if (c.r < 100 && c.g < 100 && c.b < 100) return x;
    }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Push and toggle buttons

TEST_F(WidgetFixture, PushButtonClicksOnlyWhenReleasedStrictlyInside) {
  // The button covers x 100..179 and y 100..129, and every case presses at its centre, 140,115.
  // The table shows the asymmetry being locked in: a release on the leftmost column (100) or the
  // top row (100) is not a click, while the rightmost column (179) and the bottom row (129) still
  // are.
  auto* b = root->addChild(new GuiButton(nullptr, 17, 100, 100, 80, 30, kGrey, "OK", GuiDefaultFont, 0));
  struct Case {
    const char* what;
    int rx, ry;
    int clicks;
  } cases[] = {
      {"inside", 140, 115, 1},        {"one inside left edge", 101, 115, 1},
      {"left column", 100, 115, 0},   {"right column", 179, 115, 1},
      {"top row", 140, 100, 0},       {"outside", 250, 250, 0},
      {"bottom row", 140, 129, 1},    {"one below", 140, 130, 0},
  };
  // Commands are cleared for each case. mPressed must read false after every release, whether or
  // not that release produced a click.
  for (const Case& c : cases) {
    app.commands.clear();
    click(140, 115, c.rx, c.ry);
    EXPECT_EQ(buttonCommands(17), c.clicks) << c.what;
    EXPECT_FALSE(b->mPressed) << c.what;
  }
  // The last case released outside the button, so nothing is left over. One plain click must then
  // yield exactly one command, carrying the button pointer and param 0.
  ASSERT_EQ(app.commands.size(), 0u);
  click(140, 115, 140, 115);
  ASSERT_EQ(app.commands.size(), 1u);
  EXPECT_EQ(app.commands[0].source, b);
  EXPECT_EQ(app.commands[0].param, 0);
  std::string v;
  EXPECT_FALSE(b->getValueText(v)) << "push buttons have no value";
  EXPECT_FALSE(b->setValueText("1"));
}

// The press lands where no widget is, so nothing captures it. The release is routed to the focused
// button, and it must not click because the button never saw the press.
TEST_F(WidgetFixture, ReleaseWithoutAPressOnTheButtonIsNoClick) {
  auto* b = root->addChild(new GuiButton(nullptr, 5, 100, 100, 80, 30, kGrey, "OK", GuiDefaultFont, 0));
  root->setFocus(b);
  app.send(down(id, 10, 10));    // on no widget: no capture
  app.send(up(id, 140, 115));    // reaches the focused button
  EXPECT_EQ(buttonCommands(5), 0);
}

// Time advances in 16 ms loop turns. The first repeat comes at 400 ms, then one every 64 ms: the
// 60 ms interval rounded up to the next turn. Repeats land at 400, 464, …, 976, which is ten. The
// next one, at 1040, lies past the last turn at 1008.
TEST_F(WidgetFixture, AutoRepeatFiresAfter400msThenAtTheIntervalAndNotOnRelease) {
  root->addChild(new GuiButton(nullptr, 9, 10, 10, 40, 20, kGrey, "+", GuiDefaultFont, GuiButton::BUTTON_AUTOREPEAT));
  const Uint32 pressed = Clock::now;
  app.send(down(id, 20, 20));
  std::vector<Uint32> times;
  // The hook is installed after the press, so it records only the repeats, each as milliseconds
  // since the press.
  app.commandHook = [&](AppWindow*, GuiEvent& e) {
    if (e.cmd.cmd_id == GUI_CMD_BUTTON) times.push_back(Clock::now - pressed);
  };
  while (Clock::now - pressed < 1000) {
    Clock::now += 16;  // one loop period
    app.runTurn();
  }
  app.send(up(id, 20, 20));
  ASSERT_GE(times.size(), 2u);
  EXPECT_EQ(times[0], 400u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 64u) << "60 ms at 16 ms granularity";
  EXPECT_EQ(times.size(), 10u);
  EXPECT_EQ(buttonCommands(9), 10) << "the release after repeats sends nothing";

  // A short press of the same button is an ordinary click.
  app.commands.clear();
  // Held for 100 ms, well under the 400 ms delay, so no repeat fires and the release counts as the
  // only click.
  app.send(down(id, 20, 20));
  Clock::now += 100;
  app.runTurn();
  app.send(up(id, 20, 20));
  EXPECT_EQ(buttonCommands(9), 1);
}

// Each click flips the toggle and calls every listener with the new state. A toggle button
// dispatches no command at all.
TEST_F(WidgetFixture, ToggleButtonTellsListenersAndSendsNoCommand) {
  auto* t = root->addChild(new GuiButton(nullptr, 3, 10, 10, 40, 20, kGrey, "B", GuiDefaultFont, GuiButton::BUTTON_TOGGLE));
  std::vector<bool> heard;
  t->mListeners.push_back([&](GuiButton* b, bool on) {
    EXPECT_EQ(b, t);
    heard.push_back(on);
  });
  click(20, 20, 20, 20);
  click(20, 20, 20, 20);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_TRUE(app.commands.empty());

  heard.clear();
  // Only the exact texts "true", "1", "0" and "false" are accepted; "yes" and "False" fail and
  // leave the state as it was. The heard counts show that listeners fire only on a real change:
  // "1" after "true", and "false" after "0", add nothing.
  struct Step {
    const char* text;
    bool ok;
    bool pressed;
    size_t heardCount;
  } steps[] = {{"true", true, true, 1}, {"1", true, true, 1},   {"yes", false, true, 1},
               {"0", true, false, 2},   {"False", false, false, 2}, {"false", true, false, 2}};
  for (const Step& s : steps) {
    EXPECT_EQ(t->setValueText(s.text), s.ok) << s.text;
    EXPECT_EQ(t->mPressed, s.pressed) << s.text;
    EXPECT_EQ(heard.size(), s.heardCount) << s.text;
  }
  // A released toggle reports its value as "0".
  std::string v;
  ASSERT_TRUE(t->getValueText(v));
  EXPECT_EQ(v, "0");
}

TEST_F(WidgetFixture, GroupedToggleButtonsBehaveLikeRadioButtons) {
  GuiButtonGroup group;
  GuiButton* b[3];
  for (int i = 0; i < 3; ++i) {
    // Each button spans 30 pixels starting at x = 10 + 40 * i, so b[1] covers x 50..79. The click
    // at 65,25 below lands on it.
    b[i] = root->addChild(new GuiButton(nullptr, i, 10 + 40 * i, 10, 30, 30, kGrey, "", nullptr, GuiButton::BUTTON_TOGGLE));
    group.add(b[i]);
  }
  // The application's listener, appended after the group's, sees the others released.
  bool othersReleasedFirst = false;
  // group.add has already attached the group's own listener, so this one runs after it. By then
  // the group should have released the other two buttons.
  b[1]->mListeners.push_back([&](GuiButton*, bool) { othersReleasedFirst = !b[0]->mPressed && !b[2]->mPressed; });
  b[0]->setValueText("1");
  // Setting mPressed directly bypasses the group. The click must still release b[2], showing that
  // the group checks the actual state of its members rather than only the one it last selected.
  b[2]->mPressed = true;
  click(65, 25, 65, 25);
  EXPECT_TRUE(othersReleasedFirst);
  EXPECT_FALSE(b[0]->mPressed);
  EXPECT_TRUE(b[1]->mPressed);
  EXPECT_FALSE(b[2]->mPressed);
  EXPECT_EQ(group.getSelected(), b[1]);
  // A second click on the selected toggle turns it off, which leaves the group with no selection.
  click(65, 25, 65, 25);
  EXPECT_EQ(group.getSelected(), nullptr) << "pressing the selected button turns it off";
}

// The button spans 20..99 by 20..49. The outline is at 21,21 while the corner 20,20 keeps the
// window colour. The light edge is at 22,22, the dark edge at 98,35. A button without a background
// colour shows the window through its face. A button with a background colour paints a flat face
// and keeps its outline.
TEST_F(WidgetFixture, ButtonBevelFollowsThePressedState) {
  root->addChild(new GuiButton(nullptr, 1, 20, 20, 80, 30, kGrey, "", nullptr, 0));
  auto* flat = root->addChild(new GuiButton(nullptr, 2, 150, 20, 80, 30, kGrey, "", nullptr, 0));
  flat->setBackgroundColor(SDL_Color{150, 190, 240, 255});
  Frame f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(21, 21), 0, 0, 0)) << "outline";
  EXPECT_TRUE(sameRGB(f.at(20, 20), 200, 200, 200)) << "clipped corner";
  EXPECT_TRUE(sameRGB(f.at(22, 22), 255, 255, 255)) << "light edge";
  EXPECT_TRUE(sameRGB(f.at(98, 35), 128, 128, 128)) << "dark edge " << rgb(f.at(98, 35));
  EXPECT_TRUE(sameRGB(f.at(50, 35), 200, 200, 200)) << "the face shows the window";
  EXPECT_TRUE(sameRGB(f.at(160, 30), 150, 190, 240)) << "flat face";
  EXPECT_TRUE(sameRGB(f.at(151, 30), 0, 0, 0));

  // While pressed, both the light and the dark edge take the 192 face grey. After release they
  // must return to white, which requires the release to redraw the button.
  app.send(down(id, 50, 35));
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(22, 22), 192, 192, 192)) << rgb(f.at(22, 22));
  EXPECT_TRUE(sameRGB(f.at(98, 35), 192, 192, 192));
  app.send(up(id, 50, 35));
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(22, 22), 255, 255, 255)) << "released buttons redraw (invalidate)";
}

// The face rectangle is the button inset by 4 pixels, so bevel and outline pixels never count as
// text. With a text width of 40, for example, the text should start near 20 + (120 - 40) / 2 = 60.
TEST_F(WidgetFixture, ButtonLabelIsCentredAndMovesDownWhilePressed) {
  ASSERT_NE(GuiDefaultFont, nullptr) << "the default font (data/fonts/Vera.ttf beside the test) did not load";
  root->addChild(new GuiButton(nullptr, 1, 20, 20, 120, 40, kGrey, "Hallo", GuiDefaultFont, 0));
  int tw = 0, th = 0;
  TTF_SizeUTF8(GuiDefaultFont, "Hallo", &tw, &th);
  const SDL_Rect face{24, 24, 112, 32};
  Frame f = Frame::of(win);
  ASSERT_GT(darkPixels(f, face), 10);
  const int left = leftmostDarkColumn(f, face);
  EXPECT_NEAR(left, 20 + (120 - tw) / 2, 2);
  int topUp = -1, topDown = -1;
  for (int y = face.y; y < face.y + face.h && topUp < 0; ++y)
    if (darkPixels(f, SDL_Rect{face.x, y, face.w, 1}) > 0) topUp = y;
  // Pressing shifts the label's topmost dark row down by exactly one pixel.
  app.send(down(id, 80, 40));
  Frame g = Frame::of(win);
  for (int y = face.y; y < face.y + face.h && topDown < 0; ++y)
    if (darkPixels(g, SDL_Rect{face.x, y, face.w, 1}) > 0) topDown = y;
  EXPECT_EQ(topDown, topUp + 1);
}

// ---------------------------------------------------------------------------
// Image buttons

TEST_F(WidgetFixture, ImageButtonShowsBuiltInPictureAndLoadedFiles) {
  // Given a renderer, the button starts with a 48 x 48 built-in picture, no path, and does not use
  // the render cache.
  auto* ib = root->addChild(new GuiImageButton(nullptr, -1, 10, 30, 28, 28, kGrey, win->renderer, GuiButton::BUTTON_TOGGLE));
  EXPECT_EQ(ib->mImageWidth, 48);
  EXPECT_EQ(ib->mImageHeight, 48);
  EXPECT_TRUE(ib->mImagePath.empty());
  EXPECT_FALSE(ib->wantsRenderCache());
  Frame f = Frame::of(win);
  // The built-in picture (blue tile) fills the 20 x 20 inner area.
  SDL_Color c = f.at(10 + 14, 30 + 9);
  EXPECT_FALSE(sameRGB(c, 200, 200, 200, 10)) << rgb(c);

  // A missing file fails, clears mImage, and leaves only the frame, so the inner point 24,44 shows
  // the window colour.
  EXPECT_FALSE(ib->loadPNG(win->renderer, "data/icons/does-not-exist.png"));
  EXPECT_EQ(ib->mImage, nullptr);
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(24, 44), 200, 200, 200)) << "a failed load leaves only the frame";

  namespace fs = std::filesystem;
  // Writes a 20 x 20 opaque red PNG with Cairo into the temp directory. The process id keeps
  // parallel test runs from sharing one file.
  const fs::path png = fs::temp_directory_path() / ("velmaris-icon-" + std::to_string(::getpid()) + ".png");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(s, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  ASSERT_TRUE(ib->loadPNG(win->renderer, png.string()));
  EXPECT_EQ(ib->mImagePath, png.string());
  f = Frame::of(win);
  // A 20 x 20 icon on a 28 x 28 button is drawn unscaled at offset 4, 4.
  EXPECT_TRUE(sameRGB(f.at(14, 34), 255, 0, 0)) << rgb(f.at(14, 34));
  EXPECT_TRUE(sameRGB(f.at(33, 53), 255, 0, 0));
  EXPECT_FALSE(sameRGB(f.at(13, 33), 255, 0, 0));
  EXPECT_FALSE(sameRGB(f.at(34, 54), 255, 0, 0));
  // Pressed: one pixel lower.
  click(20, 40, 20, 40);
  f = Frame::of(win);
  EXPECT_FALSE(sameRGB(f.at(14, 34), 255, 0, 0));
  EXPECT_TRUE(sameRGB(f.at(14, 35), 255, 0, 0));
  fs::remove(png);

  // clearImage empties both the picture and the remembered path.
  ib->clearImage();
  EXPECT_EQ(ib->mImage, nullptr);
  EXPECT_TRUE(ib->mImagePath.empty());
}

TEST_F(WidgetFixture, ImageButtonWithoutRendererHasNoPicture) {
  // With no renderer, not even the built-in picture exists, and loadPNG fails.
  GuiImageButton ib(nullptr, -1, 0, 0, 28, 28, kGrey, nullptr, 0);
  EXPECT_EQ(ib.mImage, nullptr);
  EXPECT_FALSE(ib.loadPNG(nullptr, "data/icons/x.png"));
}

// ---------------------------------------------------------------------------
// Label

TEST_F(WidgetFixture, LabelShortensLongPathsAtASeparator) {
  ASSERT_NE(GuiDefaultFont, nullptr) << "the default font (data/fonts/Vera.ttf beside the test) did not load";
  const std::string path = "/home/user/projects/diagram/final.vlm";
  // The shortened text must start with the three-byte ellipsis the test names, followed by a
  // separator. It must fit in 100 pixels and end with a true tail of the path. The value text
  // still returns the full path.
  auto* l = root->addChild(new GuiLabel(nullptr, -1, 10, 10, 100, 20, kWindow, path, GuiDefaultFont, GuiLabel::LABEL_ELIDE));
  const std::string shown = l->displayText();
  ASSERT_EQ(shown.rfind("\xE2\x80\xA6/", 0), 0u) << shown;
  int w = 0, h = 0;
  TTF_SizeUTF8(GuiDefaultFont, shown.c_str(), &w, &h);
  EXPECT_LE(w, 100);
  EXPECT_EQ(path.substr(path.size() - (shown.size() - 3)), shown.substr(3)) << "a tail of the path";
  std::string v;
  ASSERT_TRUE(l->getValueText(v));
  EXPECT_EQ(v, path);

  // A wider label shows a longer tail; the cache follows the width.
  l->mWidth = 200;
  EXPECT_GT(l->displayText().size(), shown.size());

  // Text that fits is left alone. "/a/b" in 5 pixels collapses to the ellipsis alone.
  struct Case {
    std::string text;
    int width;
    bool unchanged;
  } cases[] = {
      {"kurz", 100, true},
      {"/a/b", 5, false},
  };
  for (const Case& c : cases) {
    GuiLabel x(nullptr, -1, 0, 0, c.width, 20, kWindow, c.text, GuiDefaultFont, GuiLabel::LABEL_ELIDE);
    if (c.unchanged)
      EXPECT_EQ(x.displayText(), c.text);
    else
      EXPECT_EQ(x.displayText(), "\xE2\x80\xA6") << "narrower than the ellipsis and the last character";
  }
  // Without the flag nothing is shortened.
  GuiLabel plain(nullptr, -1, 0, 0, 10, 20, kWindow, path, GuiDefaultFont, 0);
  EXPECT_EQ(plain.displayText(), path);
}

TEST_F(WidgetFixture, LabelNeverCutsAMultiByteCharacter) {
  ASSERT_NE(GuiDefaultFont, nullptr) << "the default font (data/fonts/Vera.ttf beside the test) did not load";
  std::string text;
  // Each repetition is 5 bytes (2 + 3), so many cut points fall inside a character.
  for (int i = 0; i < 30; ++i) text += "\xC3\xA4\xE2\x82\xAC";  // ä€ repeated
  GuiLabel l(nullptr, -1, 0, 0, 70, 20, kWindow, text, GuiDefaultFont, GuiLabel::LABEL_ELIDE);
  const std::string shown = l.displayText();
  ASSERT_GT(shown.size(), 3u);
  // substr(3) skips the three-byte ellipsis. The tail's first byte must not be a UTF-8
  // continuation byte (0x80..0xBF).
  const std::string tail = shown.substr(3);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  const unsigned char first = static_cast<unsigned char>(tail[0]);
  EXPECT_FALSE(first >= 0x80 && first <= 0xBF) << "the tail starts at a character boundary";
}

TEST_F(WidgetFixture, LabelDrawsLeftAlignedOrCentredAndFollowsItsValue) {
  ASSERT_NE(GuiDefaultFont, nullptr) << "the default font (data/fonts/Vera.ttf beside the test) did not load";
  // LABEL_LEFT starts the text within 2 pixels of x = 10. Flags 0 centre it at 10 + (300 - tw) /
  // 2.
  auto* left = root->addChild(new GuiLabel(nullptr, -1, 10, 10, 300, 20, kWindow, "Links", GuiDefaultFont, GuiLabel::LABEL_LEFT));
  auto* mid = root->addChild(new GuiLabel(nullptr, -1, 10, 40, 300, 20, kWindow, "Mitte", GuiDefaultFont, 0));
  int tw = 0, th = 0;
  TTF_SizeUTF8(GuiDefaultFont, "Mitte", &tw, &th);
  Frame f = Frame::of(win);
  EXPECT_NEAR(leftmostDarkColumn(f, SDL_Rect{10, 10, 300, 20}), 10, 2);
  EXPECT_NEAR(leftmostDarkColumn(f, SDL_Rect{10, 40, 300, 20}), 10 + (300 - tw) / 2, 2);
  // An empty text is accepted and leaves the first label without any dark pixel. The second label
  // is set to the text it already has.
  EXPECT_TRUE(left->setValueText(""));
  mid->setValueText("Mitte");
  f = Frame::of(win);
  EXPECT_EQ(darkPixels(f, SDL_Rect{10, 10, 300, 20}), 0) << "an empty text draws nothing";
  EXPECT_FALSE(left->wantsRenderCache());
}

// ---------------------------------------------------------------------------
// Status bar

TEST(StatusBarLayout, FieldWidthsAreSharedAsSpecified) {
  // Fixed widths are placed first and -1 fields share what remains, with the last shared field
  // taking the leftover pixels. Width 301 leaves 201 for two fields, giving 100 and 101. Width 10
  // split three ways gives 3, 3 and 4. When fixed widths exceed the bar (80 + 50 > 100), the
  // shared field gets 0 at 130. Without -1 fields, widths are used as given and nothing stretches.
  // Each mLeft is the sum of the widths before it.
  struct Case {
    int width;
    std::vector<int> requested;
    std::vector<std::pair<int, int>> fields;  // left, width
  } cases[] = {
      {300, {100, -1, -1}, {{0, 100}, {100, 100}, {200, 100}}},
      {301, {100, -1, -1}, {{0, 100}, {100, 100}, {200, 101}}},
      {100, {80, 50, -1}, {{0, 80}, {80, 50}, {130, 0}}},
      {10, {-1, -1, -1}, {{0, 3}, {3, 3}, {6, 4}}},
      {200, {50, 60}, {{0, 50}, {50, 60}}},
  };
  for (const Case& c : cases) {
    GuiStatusBar bar(nullptr, -1, kWindow, nullptr);
    bar.mWidth = c.width;
    bar.setFieldWidths(c.requested);
    ASSERT_EQ(bar.mFields.size(), c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(bar.mFields[i].mLeft, c.fields[i].first) << c.width << " field " << i;
      EXPECT_EQ(bar.mFields[i].mActualWidth, c.fields[i].second) << c.width << " field " << i;
    }
  }
}

TEST(StatusBarLayout, TextsAndFieldCount) {
  // A new bar is 100 x 22 with one field. setText and getText on index 5, beyond the field count,
  // do nothing and return "". Shrinking to two fields keeps field 0's text, but new widths clear
  // all texts.
  GuiStatusBar bar(nullptr, -1, kWindow, nullptr);
  EXPECT_EQ(bar.mWidth, 100);
  EXPECT_EQ(bar.mHeight, 22);
  ASSERT_EQ(bar.mFields.size(), 1u);
  bar.setFieldCount(3);
  bar.setText("eins", 0);
  bar.setText("drei", 2);
  bar.setText("fuenf", 5);
  EXPECT_EQ(bar.getText(0), "eins");
  EXPECT_EQ(bar.getText(1), "");
  EXPECT_EQ(bar.getText(2), "drei");
  EXPECT_EQ(bar.getText(5), "");
  bar.setFieldCount(2);
  EXPECT_EQ(bar.mFields.size(), 2u);
  EXPECT_EQ(bar.getText(0), "eins");
  bar.setFieldWidths({40, -1});
  EXPECT_EQ(bar.getText(0), "") << "new widths drop the texts";
}

TEST_F(WidgetFixture, StatusBarDrawsFieldsAndFollowsTheWindow) {
  // Added to the root, the bar takes the window's width. root->resize places it at 300 - 22 = 278.
  auto* bar = root->addChild(new GuiStatusBar(nullptr, -1, SDL_Color{230, 230, 230, 255}, GuiDefaultFont));
  EXPECT_EQ(bar->mWidth, 400) << "takes the window's width when added";
  bar->setFieldWidths({100, -1});
  bar->setText("Bereit", 0);
  root->resize(win->renderer, 400, 300);  // places the bar at the bottom
  EXPECT_EQ(bar->mY, 278);
  Frame f = Frame::of(win);
  // Black top line, a 160 grey separator at x = 99 (the end of the 100-wide first field), and the
  // bar's own 230 grey elsewhere. Text starts about 6 pixels in.
  EXPECT_TRUE(sameRGB(f.at(50, 278), 0, 0, 0)) << "top line";
  EXPECT_TRUE(sameRGB(f.at(99, 285), 160, 160, 160)) << "separator " << rgb(f.at(99, 285));
  EXPECT_TRUE(sameRGB(f.at(250, 290), 230, 230, 230));
  if (GuiDefaultFont) {
    EXPECT_GT(darkPixels(f, SDL_Rect{0, 280, 99, 18}), 10);
    EXPECT_NEAR(leftmostDarkColumn(f, SDL_Rect{0, 280, 99, 18}), 6, 2);
  }
  // Text wider than its field is clipped to the field.
  bar->setText(std::string(60, 'W'), 0);
  f = Frame::of(win);
  EXPECT_EQ(darkPixels(f, SDL_Rect{100, 280, 300, 18}), 0);

  // A window resize keeps the bar at the bottom with the new width.
  ASSERT_TRUE(app.resizeWindow(win, 500, 350));
  EXPECT_EQ(bar->mY, 328);
  EXPECT_EQ(bar->mWidth, 500);
  EXPECT_EQ(bar->mFields[1].mActualWidth, 400);
}

// ---------------------------------------------------------------------------
// Cairo panel

namespace {

// Fills the panel's whole Cairo surface with one colour. Only the panel's upload puts it on
// screen.
void paint(GuiCairoPanel* p, double r, double g, double b) {
  cairo_set_source_rgb(p->mCairo, r, g, b);
  cairo_paint(p->mCairo);
}

}  // namespace

// The interval is 1000 / fps in whole milliseconds: 30 gives 33, 60 gives 16, 2000 gives 0. Zero
// or negative rates also give 0, meaning no limit.
TEST(CairoPanelRate, TargetFpsGivesTheUploadInterval) {
  struct Case {
    int fps;
    Uint32 interval;
  } cases[] = {{30, 33}, {60, 16}, {1, 1000}, {1000, 1}, {2000, 0}, {0, 0}, {-5, 0}};
  for (const Case& c : cases) {
    GuiCairoPanel p(nullptr, -1, 0, 0, 4, 4, kWindow, nullptr);
    p.setTargetFPS(c.fps);
    EXPECT_EQ(p.mFrameInterval, c.interval) << c.fps;
  }
}

TEST_F(WidgetFixture, CairoPanelUploadsOnlyChangedContentAtItsRate) {
  // Cairo panels do not use the render cache. At 30 fps the interval is 33 ms. The first frame
  // after contentChanged uploads and records the current clock as mLastUpload.
  auto* p = root->addChild(new GuiCairoPanel(nullptr, -1, 10, 10, 100, 80, kWindow, win->renderer));
  EXPECT_FALSE(p->wantsRenderCache());
  p->setUploadOnlyWhenChanged(true);
  p->setTargetFPS(30);
  paint(p, 1, 0, 0);
  p->contentChanged();
  Frame f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(50, 50), 255, 0, 0)) << rgb(f.at(50, 50));
  const Uint32 uploaded = p->mLastUpload;
  EXPECT_EQ(uploaded, Clock::now);

  // Drawn but not declared changed: frames only copy the old texture.
  paint(p, 0, 0, 1);
  Clock::now += 100;
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(50, 50), 255, 0, 0));

  // Declared changed, but within the interval: still the old picture.
  p->contentChanged();
  Clock::now = p->mLastUpload + 32;
  EXPECT_FALSE(p->needsRedraw());
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(50, 50), 255, 0, 0));
  Clock::now = p->mLastUpload + 33;
  EXPECT_TRUE(p->needsRedraw());
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(50, 50), 0, 0, 255));

  // Without the limit every frame may upload; without the mode every allowed frame does.
  p->setTargetFPS(0);
  p->setUploadOnlyWhenChanged(false);
  paint(p, 0, 1, 0);
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(50, 50), 0, 255, 0));
  EXPECT_TRUE(sameRGB(f.at(5, 5), 200, 200, 200)) << "the panel stays in its rectangle";
}

// Nothing was declared changed, so mContentChanged is false after the frame. The resize rebuilds
// the surface at 150 x 120 with Cairo's stride for that width.
TEST_F(WidgetFixture, CairoPanelUploadsAfterResizeWithoutBeingTold) {
  auto* p = root->addChild(new GuiCairoPanel(nullptr, -1, 10, 10, 100, 80, kWindow, win->renderer));
  p->setUploadOnlyWhenChanged(true);
  paint(p, 1, 0, 0);
  Frame f = Frame::of(win);
  EXPECT_FALSE(p->mContentChanged);
  p->resize(win->renderer, 150, 120);
  EXPECT_EQ(cairo_image_surface_get_width(p->mSurface), 150);
  EXPECT_EQ(cairo_image_surface_get_height(p->mSurface), 120);
  EXPECT_EQ(p->mStride, cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, 150));
  f = Frame::of(win);
  // 155,125 lies inside the enlarged panel (10..159 by 10..129). Until the owner paints, the panel
  // shows background there.
  EXPECT_TRUE(sameRGB(f.at(155, 125), 200, 200, 200)) << "background until the owner draws: " << rgb(f.at(155, 125));
  // One millisecond later a second resize to the same size is followed by painting. The next frame
  // shows green at 155,125, while 165,135, outside the panel, keeps the window colour.
  Clock::now += 1;
  p->resize(win->renderer, 150, 120);
  paint(p, 0, 1, 0);  // the owner redraws; contentChanged() is not needed after a resize
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(155, 125), 0, 255, 0)) << rgb(f.at(155, 125));
  EXPECT_TRUE(sameRGB(f.at(165, 135), 200, 200, 200));
}

// At 10,10 with 370 x 270 in a 400 x 300 window, the panel keeps 20-pixel right and bottom
// margins. At 500 x 400 that gives 470 x 370, and the surface is rebuilt to match.
TEST_F(WidgetFixture, CairoPanelFollowsTheWindowKeepingItsMargins) {
  auto* p = root->addChild(new GuiCairoPanel(nullptr, -1, 10, 10, 370, 270, kWindow, win->renderer));
  ASSERT_TRUE(app.resizeWindow(win, 500, 400));
  EXPECT_EQ(p->mWidth, 470);
  EXPECT_EQ(p->mHeight, 370);
  EXPECT_EQ(cairo_image_surface_get_width(p->mSurface), 470);
  EXPECT_EQ(p->mX, 10) << "the position stays";

  // Narrower than its left offset plus margin: one pixel wide, never less.
  root->resize(win->renderer, 15, 15);
  EXPECT_EQ(p->mWidth, 1);
  EXPECT_EQ(p->mHeight, 1);
  EXPECT_EQ(cairo_image_surface_get_width(p->mSurface), 1);
  // A panel that does not follow the height keeps it.
  p->mFollowHeight = false;
  root->resize(win->renderer, 115, 215);
  EXPECT_EQ(p->mWidth, 101);
  EXPECT_EQ(p->mHeight, 1);
  // Unchanged sizes do not remake the buffers.
  cairo_surface_t* s = p->mSurface;
  p->mFollowWidth = false;
  root->resize(win->renderer, 300, 300);
  EXPECT_EQ(p->mSurface, s);
}

// ---------------------------------------------------------------------------
// Render cache

TEST_F(WidgetFixture, CachedWidgetIsRedrawnOnlyAfterInvalidate) {
  // On a renderer without cache support, no cache texture exists and every frame draws the widget.
  // A direct field change then shows at once, and the rest of the test is skipped.
  auto* b = root->addChild(new GuiButton(nullptr, 1, 20, 20, 80, 30, kGrey, "", nullptr, 0));
  Frame f = Frame::of(win);
  if (!root->mCacheSupported) {
    // Software renderer: no cache, every frame draws the widget.
    EXPECT_EQ(b->mCacheTexture, nullptr);
    b->mPressed = true;
    f = Frame::of(win);
    EXPECT_TRUE(sameRGB(f.at(22, 22), 192, 192, 192));
    GTEST_SKIP() << "the render cache is off on the software renderer";
  }
  // After the first frame the cache holds the button and is clean. x = 100 is just right of the
  // 80-wide button, so the outline pixel there is cut off and the window colour shows.
  ASSERT_NE(b->mCacheTexture, nullptr);
  EXPECT_FALSE(b->mDirty);
  EXPECT_TRUE(sameRGB(f.at(22, 22), 255, 255, 255));
  EXPECT_TRUE(sameRGB(f.at(20 + 80, 35), 200, 200, 200)) << "the outline beyond the rectangle is cut by the cache";
  // Changing the look behind the widget's back: the cached picture stays.
  b->mPressed = true;
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(22, 22), 255, 255, 255));
  b->invalidate();
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(22, 22), 192, 192, 192));

  // After a resize the next 15 frames draw without the cache.
  root->resize(win->renderer, 400, 300);
  b->mPressed = false;
  for (int i = 0; i < 15; ++i) {
    f = Frame::of(win);
    EXPECT_TRUE(sameRGB(f.at(22, 22), 255, 255, 255)) << "frame " << i;
  }
  EXPECT_EQ(root->mCacheCooldown, 0);
  // Then the cache is used again: it still holds the pressed look, because the change
  // above was never announced with invalidate().
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(22, 22), 192, 192, 192)) << rgb(f.at(22, 22));

  // A widget reaching outside the window is drawn directly.
  auto* edge = root->addChild(new GuiButton(nullptr, 2, 370, 20, 80, 30, kGrey, "", nullptr, 0));
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(372, 22), 255, 255, 255));
  edge->mPressed = true;
  f = Frame::of(win);
  EXPECT_TRUE(sameRGB(f.at(372, 22), 192, 192, 192));

  // Cache textures of deleted widgets go through the retire ring.
  const size_t before = GuiRetiredTextureCount(win->renderer);
  b->requestDestroy();
  root->processDestroyQueue();
  EXPECT_EQ(GuiRetiredTextureCount(win->renderer), before + 1);
}
