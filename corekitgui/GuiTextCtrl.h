// GuiTextCtrl: the toolkit's editable text field, single-line or multi-line, optionally
// read-only, a password field or word-wrapped. The text is UTF-8, laid out glyph by
// glyph with a FreeType face and drawn onto the SDL renderer by the control itself,
// with caret, selection, clipboard, keyboard and mouse handling and two scroll bars
// for multi-line text. Owned by its root window like every widget; the face is not
// owned.
#pragma once

#include "GuiObject.h"
#include "GuiScrollBar.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One laid-out code point: left edge and baseline in window pixels, drawn width and
// the code point (the mask character in password mode).
struct CharMetrics {
  int x;
  int y;
  int w;
  unsigned long cp;
};

// Byte length of the UTF-8 sequence at p (1 to 4), its code point in *cp. A byte that
// does not start a complete sequence counts as one byte with U+FFFD; len 0 gives 0.
size_t read_utf8_char(const char* p, size_t len, unsigned long* cp);
size_t countCodepoints(const char* p, size_t len);
// Byte offset of the code point with that index; the text length past the end.
size_t utf8_char_index_to_byte_offset(const std::string& text, size_t index);
bool pointInRect(int px, int py, int x, int y, int w, int h);
// The text with every byte sequence that is not well-formed UTF-8 (stray continuation
// bytes, cut sequences, overlong forms, surrogates, values above U+10FFFF) replaced by
// U+FFFD, so that no half character is ever stored.
std::string GuiRepairUtf8(const std::string& text);

class GuiTextCtrl : public GuiObject, public IEditable {
 public:
  // Constructor flags.
  enum : unsigned {
    TEXT_MULTILINE = 1,
    TEXT_READONLY = 2,
    TEXT_PASSWORD = 4,  // forces single-line, no wrap
    TEXT_WORDWRAP = 8,  // only together with TEXT_MULTILINE
  };

  std::vector<CharMetrics> mChars;  // one entry per code point, plus one after a final line feed
  int64_t mCursor;                  // caret as a code-point index
  int mSelStart, mSelEnd;           // anchor and moving end; -1: no selection
  Uint32 mLastActivityTicks;
  Uint32 mBlinkTicks;
  bool mCaretVisible;
  bool mCaretActive;
  Uint32 mCaretPending;
  int mSelStartByte, mSelEndByte;
  Uint32 mLastClickTicks;
  int mLastClickX, mLastClickY;
  bool mWordSelect;
  int mScrollX, mScrollY;
  GuiScrollBar mVScroll;
  GuiScrollBar mHScroll;
  bool mScrollbarClick;
  bool mMultiLine;
  bool mReadOnly;
  bool mPassword;
  bool mWordWrap;
  std::string mText;
  std::function<void()> mOnChange;  // called after the text changed, if set
  FT_Face mFace;

  GuiTextCtrl(GuiObject* parent, int id, int x, int y, int w, int h, SDL_Color color, FT_Face face,
              unsigned flags);

  // Replaces the text (invalid UTF-8 repaired); the caret stays where it was as far as
  // the new text allows; the selection is cleared.
  void setText(const std::string& text);
  const std::string& getText() const { return mText; }
  // Appends, moves the caret to the end and scrolls it into view.
  void appendText(const std::string& text);
  // Empty without selection and always empty in password mode.
  std::string getSelectedText() const;
  bool deleteSelectionIfAny();
  void resetSelection();
  void normalizeSelection();
  int64_t getCursor() const { return mCursor; }
  std::pair<int, int> getSelection() const { return {mSelStart, mSelEnd}; }
  bool isIndexSelected(int i) const;
  void setOnChange(std::function<void()> f) { mOnChange = std::move(f); }
  // Two lines describing caret, selection and scrolling (a static buffer).
  const char* debugString();

  // Index under a window point and the word around an index (end exclusive).
  int getCharIndexAtMouse(int mx, int my) const;
  std::pair<int, int> getWordBounds(int i) const;
  void ensureCursorVisible();
  int lineHeight() const;
  // The visible text area: the control without the shown scroll bars.
  int viewWidth() const;
  int viewHeight() const;
  int maxScrollY() const;
  int maxScrollX() const;

  bool getValueText(std::string& out) const override;
  bool setValueText(const std::string& value) override;
  bool wantsMouseWheel() const override;
  bool wantsRenderCache() const override;
  const char* className() const override;
  void update(Uint32 now) override;
  void render(SDL_Renderer* renderer) override;
  void handleEvent(GuiEvent& event) override;
  void loseFocus() override;
  void refreshLayout() override;
  ~GuiTextCtrl() override;

 private:
  struct GlyphInfo {
    FT_UInt index = 0;
    int advance = 0;
    int width = 0;
    int left = 0;
  };
  struct GlyphTexture {
    SDL_Texture* texture = nullptr;
    int left = 0, top = 0, w = 0, h = 0;
  };

  // Lays the text out again from the entry `from` on; `from` must be 0 or the index
  // just after a line feed entry (a paragraph start, whose position does not depend
  // on what follows).
  void updateCharPositions_FT(size_t from = 0);
  // Relayout after an edit whose first changed code point is `index`.
  void relayoutFrom(size_t index);
  void updateScrollbarsLayout();
  const GlyphInfo& glyphInfo(unsigned long cp);
  int kerning(FT_UInt left, FT_UInt right);
  const GlyphTexture* glyphTexture(SDL_Renderer* renderer, unsigned long cp, bool selected);
  void releaseGlyphTextures();

  size_t codepointCount() const;
  void insertAtCaret(const std::string& text);
  void eraseRange(int from, int to);
  void setSelectionIndexes(int anchor, int moving);
  void updateSelectionBytes();
  void moveCaret(int64_t to, bool extend);
  // Line helpers: entry ranges [first, last] of the line with a baseline.
  bool lineRange(int baseline, int& first, int& last) const;
  int caretBaseline() const;
  int caretX() const;
  int lineEndIndex(int first, int last) const;
  int lineStartIndexAt(int64_t index) const;
  int clampScrollY(int v) const;
  int contentWidth() const;
  int contentHeight() const;
  bool handleKey(const SDL_Event& e);
  void handleTextInput(const char* text);
  void paste();
  void handleButtonDown(const SDL_Event& e);
  void handleMotion(const SDL_Event& e);
  void handleButtonUp(const SDL_Event& e);
  void handleWheel(const SDL_Event& e);
  void verticalStep(int lines, bool extend);
  void restartCaretSecond();

  int mAscender = 0, mDescender = 0, mLineHeight = 0;
  unsigned long mMaskChar = '*';
  int mContentWidth = 0, mContentHeight = 0;
  std::unordered_map<unsigned long, GlyphInfo> mGlyphs;
  std::unordered_map<uint64_t, int> mKerning;
  std::unordered_map<uint64_t, GlyphTexture> mGlyphTextures;
  SDL_Renderer* mGlyphRenderer = nullptr;
};
