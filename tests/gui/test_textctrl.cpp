// Text control and scroll bars on real windows: editing over multi-byte UTF-8,
// selection, the SDL clipboard between two controls, scroll bars, password and
// read-only modes, repair of invalid UTF-8 and very long texts.
#include "GuiTestSupport.h"

#include "GuiScrollBar.h"
#include "GuiTextCtrl.h"

#include <string>

using namespace guitest;

namespace {

const SDL_Color kWhite{255, 255, 255, 255};

SDL_Event textInput(Uint32 wid, const char* text) {
  SDL_Event e;
  std::memset(&e, 0, sizeof(e));
  e.type = SDL_TEXTINPUT;
  e.text.windowID = wid;
  std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
  return e;
}

struct TextFixture : public ::testing::Test {
  TestApp app;
  AppWindow* win = nullptr;
  GuiWindow* root = nullptr;
  Uint32 id = 0;
  void SetUp() override {
    ASSERT_NE(GuiDefaultFace, nullptr);
    win = app.open(500, 400);
    ASSERT_NE(win, nullptr);
    root = win->main_window;
    id = win->id;
    app.runStart();
    app.settle();
  }
  GuiTextCtrl* add(int x, int y, int w, int h, unsigned flags) {
    return root->addChild(new GuiTextCtrl(nullptr, -1, x, y, w, h, kWhite, GuiDefaultFace, flags));
  }
  void focus(GuiTextCtrl* t) { root->setFocus(t); }
  void type(const char* s) { app.send(textInput(id, s)); }
  void press(SDL_Keycode k, Uint16 mod = 0) { app.send(key(id, k, mod)); }
  void click(int x, int y) {
    app.send(down(id, x, y));
    app.send(up(id, x, y));
  }
};

int darkPixels(const Frame& f, SDL_Rect r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      SDL_Color c = f.at(x, y);
      n += c.r < 100 && c.g < 100 && c.b < 100;
    }
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// UTF-8 helpers

TEST(TextUtf8, ReadsSequencesAndCountsInvalidBytesAsOne) {
  struct Case {
    const char* bytes;
    size_t len;
    size_t n;
    unsigned long cp;
  } cases[] = {
      {"A", 1, 1, 'A'},
      {"\xC3\xA4", 2, 2, 0xE4},
      {"\xE2\x82\xAC", 3, 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 4, 0x1F600},
      {"\xC3", 1, 1, 0xFFFD},          // cut sequence
      {"\xE2\x82" "A", 3, 1, 0xFFFD},  // continuation missing
      {"\x80", 1, 1, 0xFFFD},          // stray continuation byte
      {"\xFF", 1, 1, 0xFFFD},
      {"", 0, 0, 0xFFFD},
  };
  for (const Case& c : cases) {
    unsigned long cp = 0;
    EXPECT_EQ(read_utf8_char(c.bytes, c.len, &cp), c.n) << c.bytes;
    EXPECT_EQ(cp, c.cp) << c.bytes;
  }
  const std::string s = "a\xC3\xA4\xE2\x82\xAC\x80z";
  EXPECT_EQ(countCodepoints(s.data(), s.size()), 5u);
  EXPECT_EQ(utf8_char_index_to_byte_offset(s, 0), 0u);
  EXPECT_EQ(utf8_char_index_to_byte_offset(s, 2), 3u);
  EXPECT_EQ(utf8_char_index_to_byte_offset(s, 4), 7u);
  EXPECT_EQ(utf8_char_index_to_byte_offset(s, 99), s.size());
}

TEST(TextUtf8, RepairReplacesEveryMalformedSequenceWithOneReplacementCharacter) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Grüße", "Grüße"},
      {"a\xC3", "a" + R},
      {"\x80\x80x", R + R + "x"},
      {"\xC0\xAF", R},                 // overlong slash
      {"\xED\xA0\x80", R},             // surrogate
      {"\xF4\x90\x80\x80", R},         // above U+10FFFF
      {"\xE2\x82", R + R},             // cut three-byte form
      {"ok\xF0\x9F\x98\x80", "ok\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(GuiRepairUtf8(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(TextFixture, CaretMovesOverMultiByteCharactersOneCodePointAtATime) {
  GuiTextCtrl* t = add(20, 20, 300, 24, 0);
  focus(t);
  type("a");
  type("\xC3\xA4");  // ä: two bytes, one step
  type("\xE2\x82\xAC");
  EXPECT_EQ(t->getText(), "a\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(t->getCursor(), 3);
  press(SDLK_LEFT);
  press(SDLK_LEFT);
  EXPECT_EQ(t->getCursor(), 1);
  type("b");
  EXPECT_EQ(t->getText(), "ab\xC3\xA4\xE2\x82\xAC");
  press(SDLK_DELETE);  // removes the whole ä
  EXPECT_EQ(t->getText(), "ab\xE2\x82\xAC");
  press(SDLK_END);
  press(SDLK_BACKSPACE);  // removes the whole euro sign
  EXPECT_EQ(t->getText(), "ab");
  EXPECT_EQ(t->getCursor(), 2);
  press(SDLK_HOME);
  EXPECT_EQ(t->getCursor(), 0);
  press(SDLK_LEFT, KMOD_LSHIFT);  // empty selection anchored at 0
  EXPECT_EQ(t->getSelection(), std::make_pair(0, 0));
  EXPECT_EQ(t->getCursor(), 0);
}

TEST_F(TextFixture, ShiftArrowsSelectAndTypingReplacesTheSelection) {
  GuiTextCtrl* t = add(20, 20, 300, 24, 0);
  t->setText("Hallo Welt");
  focus(t);
  press(SDLK_HOME);
  for (int i = 0; i < 5; ++i) press(SDLK_RIGHT, KMOD_LSHIFT);
  EXPECT_EQ(t->getSelectedText(), "Hallo");
  type("Servus");
  EXPECT_EQ(t->getText(), "Servus Welt");
  EXPECT_EQ(t->getSelectedText(), "");
  press(SDLK_a, KMOD_LCTRL);
  EXPECT_EQ(t->getSelectedText(), "Servus Welt");
  type("x");
  EXPECT_EQ(t->getText(), "x");
}

TEST_F(TextFixture, DoubleClickSelectsTheWordUnderThePointer) {
  GuiTextCtrl* t = add(20, 20, 300, 24, 0);
  t->setText("eins zwei drei");
  app.settle();
  // The middle of the "w" of "zwei".
  const CharMetrics& w = t->mChars[6];
  const int x = w.x + 2, y = 32;
  click(x, y);
  Clock::now += 100;
  click(x, y);
  EXPECT_EQ(t->getSelectedText(), "zwei");
  EXPECT_EQ(t->getCursor(), 9);
}

TEST_F(TextFixture, ClickAboveTheFirstLinePutsTheCaretAtTheEnd) {
  GuiTextCtrl* t = add(20, 40, 300, 100, GuiTextCtrl::TEXT_MULTILINE);
  t->setText("eins\nzwei");
  EXPECT_EQ(t->getCharIndexAtMouse(30, 10), 9);
  // A point in the second line left of its first glyph gives that line's start.
  EXPECT_EQ(t->getCharIndexAtMouse(21, t->mChars[5].y - 4), 5);
}

TEST_F(TextFixture, ClipboardCarriesTextBetweenTwoControls) {
  GuiTextCtrl* a = add(20, 20, 300, 24, 0);
  GuiTextCtrl* b = add(20, 80, 300, 100, GuiTextCtrl::TEXT_MULTILINE);
  GuiTextCtrl* one = add(20, 200, 300, 24, 0);
  a->setText("Kopie \xC3\xA4\xC3\xB6");
  focus(a);
  press(SDLK_a, KMOD_LCTRL);
  press(SDLK_c, KMOD_LCTRL);
  click(30, 120);  // into b: the click focuses it
  EXPECT_TRUE(b->mFocused);
  press(SDLK_v, KMOD_LCTRL);
  EXPECT_EQ(b->getText(), "Kopie \xC3\xA4\xC3\xB6");
  // Cut removes the selection and puts it on the clipboard.
  press(SDLK_a, KMOD_LCTRL);
  type("Zeile 1\nZeile 2");
  press(SDLK_a, KMOD_LCTRL);
  press(SDLK_x, KMOD_LCTRL);
  EXPECT_EQ(b->getText(), "");
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "Zeile 1\nZeile 2");
  SDL_free(clip);
  // A single-line control receives the lines joined by blanks.
  click(30, 210);
  press(SDLK_v, KMOD_LCTRL);
  EXPECT_EQ(one->getText(), "Zeile 1 Zeile 2");
  // Invalid bytes on the clipboard are repaired on the way in.
  SDL_SetClipboardText("x\xC3");
  press(SDLK_v, KMOD_LCTRL);
  EXPECT_EQ(one->getText(), "Zeile 1 Zeile 2x\xEF\xBF\xBD");
}

TEST_F(TextFixture, ReadOnlyRefusesEveryEditButCopies) {
  GuiTextCtrl* t = add(20, 20, 300, 100, GuiTextCtrl::TEXT_MULTILINE | GuiTextCtrl::TEXT_READONLY);
  t->setText("fest");
  focus(t);
  SDL_SetClipboardText("neu");
  press(SDLK_END);
  type("x");
  press(SDLK_BACKSPACE);
  press(SDLK_RETURN);
  press(SDLK_TAB);
  press(SDLK_HOME);
  press(SDLK_DELETE);
  press(SDLK_v, KMOD_LCTRL);
  press(SDLK_a, KMOD_LCTRL);
  press(SDLK_x, KMOD_LCTRL);
  EXPECT_EQ(t->getText(), "fest");
  press(SDLK_c, KMOD_LCTRL);
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "fest");
  SDL_free(clip);
}

TEST_F(TextFixture, SingleLineReturnInsertsNothingMultiLineBreaksTheLine) {
  GuiTextCtrl* single = add(20, 20, 300, 24, 0);
  GuiTextCtrl* multi = add(20, 60, 300, 100, GuiTextCtrl::TEXT_MULTILINE);
  focus(single);
  type("ab");
  press(SDLK_RETURN);
  EXPECT_EQ(single->getText(), "ab");
  focus(multi);
  type("ab");
  press(SDLK_RETURN);
  type("c");
  EXPECT_EQ(multi->getText(), "ab\nc");
  // The second line starts at the left margin, one line below.
  ASSERT_EQ(multi->mChars.size(), 4u);
  EXPECT_EQ(multi->mChars[3].y, multi->mChars[0].y + multi->lineHeight());
  EXPECT_LE(multi->mChars[3].x, 20 + 5 + 2);
  press(SDLK_UP);
  EXPECT_EQ(multi->getCursor(), 1);
}

TEST_F(TextFixture, PasswordShowsMasksOnlyAndCopiesNothing) {
  GuiTextCtrl* a = add(20, 20, 200, 24, GuiTextCtrl::TEXT_PASSWORD | GuiTextCtrl::TEXT_MULTILINE);
  GuiTextCtrl* b = add(20, 60, 200, 24, GuiTextCtrl::TEXT_PASSWORD);
  EXPECT_FALSE(a->mMultiLine);
  a->setText("abcdef");
  b->setText("xyz\xC3\xA4!?");
  ASSERT_EQ(a->mChars.size(), 6u);
  for (const CharMetrics& c : a->mChars) EXPECT_EQ(c.cp, b->mChars[0].cp);
  EXPECT_TRUE(a->mChars[0].cp == 0x2022 || a->mChars[0].cp == '*');
  app.settle();
  Frame f = Frame::of(win);
  // Both rows of six masks look the same, whatever the letters.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_TRUE(sameRGB(f.at(20 + x, 20 + y), f.at(20 + x, 60 + y).r, f.at(20 + x, 60 + y).g, f.at(20 + x, 60 + y).b)) << x << "," << y;
  EXPECT_GT(darkPixels(f, SDL_Rect{20, 20, 200, 24}), 0);
  focus(a);
  SDL_SetClipboardText("vorher");
  press(SDLK_a, KMOD_LCTRL);
  EXPECT_EQ(a->getSelectedText(), "");
  press(SDLK_c, KMOD_LCTRL);
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "vorher");
  SDL_free(clip);
}

// ---------------------------------------------------------------------------
// Scroll bars

TEST_F(TextFixture, VerticalBarAppearsExactlyWhenTheLinesOverflow) {
  GuiTextCtrl* t = add(20, 20, 200, 100, GuiTextCtrl::TEXT_MULTILINE);
  std::string text = "Zeile";
  bool seen = false;
  for (int lines = 1; lines < 20; ++lines) {
    t->setText(text);
    const int content = t->mChars.back().y - t->mChars.front().y + t->mChars.front().y - t->mY -
                        static_cast<int>(GuiDefaultFace->size->metrics.descender / 64) + 10;
    EXPECT_EQ(t->mVScroll.mVisible, content > 100) << lines;
    EXPECT_FALSE(t->mHScroll.mVisible);
    seen |= t->mVScroll.mVisible;
    text += "\nZeile";
  }
  EXPECT_TRUE(seen);
  app.settle();
  Frame f = Frame::of(win);
  // The bar's track or thumb at the right edge, the text area white at its left.
  SDL_Color bar = f.at(20 + 200 - 6, 20 + 99);
  EXPECT_TRUE(sameRGB(bar, 230, 230, 230) || sameRGB(bar, 160, 160, 160)) << rgb(bar);
  t->setText("kurz");
  app.settle();
  Frame g = Frame::of(win);
  EXPECT_TRUE(sameRGB(g.at(20 + 200 - 6, 20 + 99), 255, 255, 255)) << rgb(g.at(214, 119));
}

TEST_F(TextFixture, HorizontalBarForALongLineUnlessWordWrapped) {
  GuiTextCtrl* plain = add(20, 20, 200, 100, GuiTextCtrl::TEXT_MULTILINE);
  GuiTextCtrl* wrapped = add(20, 140, 200, 100, GuiTextCtrl::TEXT_MULTILINE | GuiTextCtrl::TEXT_WORDWRAP);
  const std::string line = "ein langer Satz, der nicht in die schmale Zeile passt";
  plain->setText(line);
  wrapped->setText(line);
  EXPECT_TRUE(plain->mHScroll.mVisible);
  EXPECT_FALSE(wrapped->mHScroll.mVisible);
  // Wrapped lines break at blanks: every line starts with the first letter of a word
  // at the left margin and no glyph passes the wrap limit.
  int lines = 0;
  for (size_t i = 0; i < wrapped->mChars.size(); ++i) {
    const CharMetrics& c = wrapped->mChars[i];
    EXPECT_LE(c.x, 20 + 5 + (200 - 22));
    if (i > 0 && c.y != wrapped->mChars[i - 1].y) {
      ++lines;
      EXPECT_NE(c.cp, static_cast<unsigned long>(' '));
      EXPECT_EQ(wrapped->mChars[i - 1].cp, static_cast<unsigned long>(' '));
    }
  }
  EXPECT_GE(lines, 1);
  // A click on the horizontal track right of the thumb pages to the right.
  const SDL_Rect track = plain->mHScroll.mTrack;
  click(track.x + track.w - 2, track.y + 5);
  EXPECT_GT(plain->mScrollX, 0);
}

TEST(ScrollBar, ThumbGeometryPagingAndDragging) {
  GuiScrollBar bar(0, 20);
  bar.layout(100, 0, 12, 200, 800, 200, 0, 600);
  EXPECT_EQ(bar.mThumb.h, 50);
  EXPECT_EQ(bar.mThumb.y, 0);
  bar.layout(100, 0, 12, 200, 800, 200, 600, 600);
  EXPECT_EQ(bar.mThumb.y, 150);
  EXPECT_EQ(bar.pageClick(10, 600, 180), 420);
  EXPECT_EQ(bar.pageClick(160, 600, 180), 600);
  bar.layout(100, 0, 12, 200, 8000, 200, 0, 7800);
  EXPECT_EQ(bar.mThumb.h, 20);  // minimum thumb
  bar.beginDrag(10);
  EXPECT_EQ(bar.dragTo(10 + 90, 8000, 200, 7800), 3900);
  EXPECT_EQ(bar.dragTo(5000, 8000, 200, 7800), 7800);
  EXPECT_EQ(bar.dragTo(-50, 8000, 200, 7800), 0);
}

// ---------------------------------------------------------------------------
// Drawing, caret, long and bad input

TEST_F(TextFixture, TypedTextIsDrawnAndTheCaretFollowsWindowFocus) {
  GuiTextCtrl* t = add(20, 20, 300, 24, 0);
  focus(t);
  app.mWindowFocused = true;
  app.settle();
  Clock::now += 60;
  app.turns(2);
  EXPECT_TRUE(t->mCaretActive);
  Frame empty = Frame::of(win);
  // The caret stands at (x + 5, y + 5) in an empty control.
  EXPECT_TRUE(sameRGB(empty.at(25, 26), 0, 0, 0)) << rgb(empty.at(25, 26));
  type("Wxyz");
  Frame f = Frame::of(win);
  EXPECT_GT(darkPixels(f, SDL_Rect{22, 20, 60, 24}), 20);
  // Losing the window focus hides the caret once the change lasted 50 ms.
  app.mWindowFocused = false;
  app.turns(1);
  Clock::now += 30;
  app.turns(1);
  EXPECT_TRUE(t->mCaretActive);
  Clock::now += 30;
  app.turns(1);
  EXPECT_FALSE(t->mCaretActive);
}

TEST_F(TextFixture, SetValueTextRepairsInvalidUtf8) {
  GuiTextCtrl* t = add(20, 20, 300, 100, GuiTextCtrl::TEXT_MULTILINE);
  EXPECT_TRUE(t->setValueText("Gr\xC3\xBC\xC3"));
  std::string v;
  EXPECT_TRUE(t->getValueText(v));
  EXPECT_EQ(v, "Gr\xC3\xBC\xEF\xBF\xBD");
  EXPECT_EQ(t->mChars.size(), 4u);
  focus(t);
  press(SDLK_END);
  type("\xE2\x82");  // a half character typed is replaced too
  EXPECT_EQ(t->getText(), "Gr\xC3\xBC\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(TextFixture, SeveralMegabytesAreAcceptedAndStayEditable) {
  GuiTextCtrl* t = add(20, 20, 300, 200, GuiTextCtrl::TEXT_MULTILINE | GuiTextCtrl::TEXT_WORDWRAP);
  std::string big;
  const std::string line = "Eine Zeile mit etwas Text und Umlauten \xC3\xA4\xC3\xB6\xC3\xBC\n";
  while (big.size() < 2u * 1024 * 1024) big += line;
  t->setText(big);
  EXPECT_EQ(t->getText().size(), big.size());
  focus(t);
  press(SDLK_END, KMOD_LCTRL);  // scroll to the top-left corner
  t->mCursor = static_cast<int64_t>(t->mChars.size()) - 1;
  type("!");
  EXPECT_EQ(t->getText().back(), '!');
  EXPECT_GT(t->mScrollY, 0);  // the caret at the end was scrolled into view
  Frame f = Frame::of(win);
  EXPECT_GT(darkPixels(f, SDL_Rect{20, 20, 288, 200}), 50);
}
