// GuiTextCtrl: layout, drawing, caret, selection, clipboard, keyboard and mouse of
// the text field.
#include "GuiTextCtrl.h"

#include "GuiEngine.h"
#include "GuiWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMargin = 5;
constexpr int kBar = 12;
constexpr int kTabWidth = 40;
constexpr int kRowLift = 3;  // glyph rows sit 3 pixels above the layout baseline
// Stored for every byte sequence that cannot be decoded.
constexpr unsigned long kReplacement = 0xFFFD;
const SDL_Color kTrackColor{230, 230, 230, 255};
const SDL_Color kThumbColor{160, 160, 160, 255};

// Continuation bytes have the bit form 10xxxxxx.
bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }

bool ctrlHeld(Uint16 mod) { return (mod & KMOD_CTRL) != 0; }
bool shiftHeld(Uint16 mod) { return (mod & KMOD_SHIFT) != 0; }

// Separators of words for double-click selection.
bool isSeparator(unsigned long cp) {
  // Control characters, the space and the listed punctuation end a word; every other code point,
  // including all non-ASCII ones, belongs to a word.
  if (cp <= 32) return true;
  switch (cp) {
    case '!': case '"': case '\'': case '(': case ')': case ',': case '-': case '.': case ':': case ';': case '?':
      return true;
    default:
      return false;
  }
}

// Encodes by the UTF-8 ranges in one to four bytes; in this file it only receives kReplacement,
// which takes three bytes.
void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// UTF-8 helpers

size_t read_utf8_char(const char* p, size_t len, unsigned long* cp) {
  // Reports no bytes consumed, so each caller advances by at least one byte itself to keep its
  // loop moving.
  if (len == 0 || !p) {
    if (cp) *cp = kReplacement;
    return 0;
  }
  const unsigned char c = static_cast<unsigned char>(p[0]);
  unsigned long v = 0;
  size_t n = 0;
  if (c < 0x80) {
    if (cp) *cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2;
    v = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    v = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    v = c & 0x07;
  } else {
    if (cp) *cp = kReplacement;
    return 1;
  }
  // A sequence cut off by the end of the buffer consumes only its lead byte; the bytes after it
  // are read again on their own.
  if (n > len) {
    if (cp) *cp = kReplacement;
    return 1;
  }
  // Stops at the first byte that is not a continuation and consumes only the lead, so that byte
  // starts the next character; overlong and surrogate forms pass here and are rejected by
  // GuiRepairUtf8.
  for (size_t i = 1; i < n; ++i) {
    const unsigned char d = static_cast<unsigned char>(p[i]);
    if (!isCont(d)) {
      if (cp) *cp = kReplacement;
      return 1;
    }
    v = (v << 6) | (d & 0x3F);
  }
  if (cp) *cp = v;
  return n;
}

// Counts characters as the layout does: each undecodable byte is one character.
size_t countCodepoints(const char* p, size_t len) {
  size_t count = 0, i = 0;
  while (i < len) {
    size_t n = read_utf8_char(p + i, len - i, nullptr);
    i += n ? n : 1;
    ++count;
  }
  return count;
}

// Character index to byte offset; an index past the end gives text.size(). In "aé" index 2 gives
// 3, since "é" takes two bytes.
size_t utf8_char_index_to_byte_offset(const std::string& text, size_t index) {
  size_t i = 0;
  const size_t len = text.size();
  while (index > 0 && i < len) {
    size_t n = read_utf8_char(text.data() + i, len - i, nullptr);
    i += n ? n : 1;
    --index;
  }
  return i;
}

// Half-open: the right and bottom edges are outside.
bool pointInRect(int px, int py, int x, int y, int w, int h) { return x <= px && px < x + w && y <= py && py < y + h; }

std::string GuiRepairUtf8(const std::string& text) {
  // Fast path: most texts are valid.
  std::string out;
  const size_t len = text.size();
  size_t i = 0;
  bool changed = false;
  while (i < len) {
    unsigned long cp = 0;
    size_t n = read_utf8_char(text.data() + i, len - i, &cp);
    bool ok = true;
    // A single byte of 0x80 or above means read_utf8_char could not decode it.
    if (n == 1 && static_cast<unsigned char>(text[i]) >= 0x80) ok = false;
    // Overlong forms are rejected; the two bytes C0 80 decode to 0 and become one replacement
    // character.
    if (n == 2 && cp < 0x80) ok = false;
    if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ok = false;
    // The copy is made at the first bad character, holding the valid prefix, so text that is
    // entirely valid is never copied here.
    if (!ok && !changed) {
      changed = true;
      out.reserve(len + 16);
      out.assign(text, 0, i);
    }
    if (changed) {
      if (ok)
        out.append(text, i, n);
      else
        appendUtf8(out, kReplacement);
    }
    // A rejected multi-byte form is replaced as one character: its bytes were all
    // well-formed continuation bytes, so nothing of it may survive on its own.
    i += n;
  }
  // Unchanged text is returned as a copy of the argument.
  return changed ? out : text;
}

// ---------------------------------------------------------------------------
// Construction

GuiTextCtrl::GuiTextCtrl(GuiObject* parent, int id, int x, int y, int w, int h, SDL_Color color, FT_Face face,
                         unsigned flags)
    : GuiObject(parent, id, x, y, w, h, color),
      mCursor(0),
      mSelStart(-1),
      mSelEnd(-1),
      mLastActivityTicks(GuiTicks()),
      mBlinkTicks(GuiTicks()),
      mCaretVisible(true),
      mCaretActive(false),
      mCaretPending(0),
      mSelStartByte(-1),
      mSelEndByte(-1),
      mLastClickTicks(0),
      mLastClickX(-1),
      mLastClickY(-1),
      mWordSelect(false),
      mScrollX(0),
      mScrollY(0),
      mVScroll(0, 20),
      mHScroll(1, 20),
      mScrollbarClick(false),
      mMultiLine((flags & TEXT_MULTILINE) != 0),
      mReadOnly((flags & TEXT_READONLY) != 0),
      mPassword((flags & TEXT_PASSWORD) != 0),
      mWordWrap((flags & TEXT_WORDWRAP) != 0),
      mFace(face) {
  // Password layout replaces every character, line feeds included, with the mask glyph, so the
  // field is forced to one unwrapped line.
  if (mPassword) {
    mMultiLine = false;
    mWordWrap = false;
  }
  // Wrapping only applies to multi-line fields.
  if (!mMultiLine) mWordWrap = false;
  if (mFace) {
    // Lists the face's character maps on standard output.
    for (int i = 0; i < mFace->num_charmaps; ++i)
      std::printf("Charmap %d: platform_id = %d, encoding_id = %d\n", i, mFace->charmaps[i]->platform_id,
                  mFace->charmaps[i]->encoding_id);
    // FreeType size metrics are 26.6 fixed point, so dividing by 64 gives whole pixels; without a
    // size the fields keep their initial values.
    if (mFace->size) {
      mAscender = static_cast<int>(mFace->size->metrics.ascender / 64);
      mDescender = static_cast<int>(mFace->size->metrics.descender / 64);
      mLineHeight = static_cast<int>(mFace->size->metrics.height / 64);
    }
    // The mask glyph becomes U+2022 only when the face maps it to a glyph.
    if (FT_Get_Char_Index(mFace, 0x2022) != 0) mMaskChar = 0x2022;
  }
  // The entries must exist before the first render, caret query or hit test.
  updateCharPositions_FT();
}

// Textures belong to mGlyphRenderer and are handed to GuiRetireTexture instead of being destroyed
// here.
GuiTextCtrl::~GuiTextCtrl() { releaseGlyphTextures(); }

void GuiTextCtrl::releaseGlyphTextures() {
  for (auto& entry : mGlyphTextures)
    if (entry.second.texture) GuiRetireTexture(mGlyphRenderer, entry.second.texture);
  mGlyphTextures.clear();
}

int GuiTextCtrl::lineHeight() const { return mLineHeight; }

size_t GuiTextCtrl::codepointCount() const {
  // The trailing entry after a final line feed is not a code point.
  size_t n = mChars.size();
  if (!mPassword && !mText.empty() && mText.back() == '\n' && n > 0) --n;
  return n;
}

// ---------------------------------------------------------------------------
// Glyph metrics and textures (cached per code point; the face never changes)

const GuiTextCtrl::GlyphInfo& GuiTextCtrl::glyphInfo(unsigned long cp) {
  // Metrics are loaded once per code point and then served from the cache.
  auto it = mGlyphs.find(cp);
  if (it != mGlyphs.end()) return it->second;
  // A glyph that fails to load is cached with default metrics, so it is not loaded again.
  GlyphInfo gi;
  if (mFace) {
    gi.index = FT_Get_Char_Index(mFace, cp);
    if (FT_Load_Glyph(mFace, gi.index, FT_LOAD_RENDER) == 0) {
      gi.advance = static_cast<int>(mFace->glyph->advance.x / 64);
      // The width is at least the advance, so a glyph's extent covers its whole advance.
      gi.width = std::max(static_cast<int>(mFace->glyph->bitmap.width), gi.advance);
      gi.left = mFace->glyph->bitmap_left;
    }
  }
  return mGlyphs.emplace(cp, gi).first->second;
}

int GuiTextCtrl::kerning(FT_UInt left, FT_UInt right) {
  // Both glyph indices are packed into one 64-bit key, the left one in the upper half.
  const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
  auto it = mKerning.find(key);
  if (it != mKerning.end()) return it->second;
  FT_Vector k{0, 0};
  int v = 0;
  // Kerning is 26.6 fixed point like the metrics; a failed query is cached as 0.
  if (FT_Get_Kerning(mFace, left, right, FT_KERNING_DEFAULT, &k) == 0) v = static_cast<int>(k.x / 64);
  mKerning.emplace(key, v);
  return v;
}

const GuiTextCtrl::GlyphTexture* GuiTextCtrl::glyphTexture(SDL_Renderer* renderer, unsigned long cp, bool selected) {
  // Textures can only be drawn with the renderer that made them, so a new renderer drops the whole
  // cache.
  if (renderer != mGlyphRenderer) {
    releaseGlyphTextures();
    mGlyphRenderer = renderer;
  }
  // A text of very many different characters must not pin a texture for each one.
  if (mGlyphTextures.size() > 4096) releaseGlyphTextures();
  // The colour is baked into the pixels, so selected (white) and unselected (black) glyphs of one
  // code point are two entries: bit 0 of the key is the selection.
  const uint64_t key = (static_cast<uint64_t>(cp) << 1) | (selected ? 1u : 0u);
  auto it = mGlyphTextures.find(key);
  // A cached entry without a texture yields null like a failed load.
  if (it != mGlyphTextures.end()) return it->second.texture ? &it->second : nullptr;
  GlyphTexture gt;
  const GlyphInfo& gi = glyphInfo(cp);
  if (mFace && FT_Load_Glyph(mFace, gi.index, FT_LOAD_RENDER) == 0) {
    const FT_Bitmap& bm = mFace->glyph->bitmap;
    // Only 8-bit gray bitmaps are converted; mono bitmaps and empty glyphs such as the space get
    // no texture.
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(bm.width), static_cast<int>(bm.rows), 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
      if (s) {
        const Uint32 rgb = selected ? 0x00FFFFFFu : 0x00000000u;
        for (unsigned r = 0; r < bm.rows; ++r) {
          Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + r * s->pitch);
          const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
          // Gray coverage becomes the alpha byte (the top byte in ARGB8888) over a fixed colour,
          // so blending draws anti-aliased text.
          for (unsigned c = 0; c < bm.width; ++c) row[c] = (static_cast<Uint32>(src[c]) << 24) | rgb;
        }
        gt.texture = SDL_CreateTextureFromSurface(renderer, s);
        if (gt.texture) SDL_SetTextureBlendMode(gt.texture, SDL_BLENDMODE_BLEND);
        // The bearings are kept to place the texture relative to the pen and baseline.
        gt.left = mFace->glyph->bitmap_left;
        gt.top = mFace->glyph->bitmap_top;
        gt.w = s->w;
        gt.h = s->h;
        SDL_FreeSurface(s);
      }
    }
  }
  // A failed texture is not cached, so that it is tried again next frame.
  if (!gt.texture) return nullptr;
  return &mGlyphTextures.emplace(key, gt).first->second;
}

// ---------------------------------------------------------------------------
// Layout

void GuiTextCtrl::updateCharPositions_FT(size_t from) {
  // Builds one entry per character holding its x, baseline y, width and code point; baselines
  // never decrease along mChars, which the binary searches in lineRange, getCharIndexAtMouse and
  // render rely on.
  const int left = mX + kMargin;
  // The wrap limit leaves 22 pixels, the same as kBar plus both margins, and stays at least one
  // pixel wide.
  const int wrapLimit = left + std::max(1, mWidth - 22);
  const int lh = mLineHeight;
  int pen = left;
  int base = mY + kMargin + mAscender;
  size_t byte = 0;
  // Resuming at `from` is only correct when entry from - 1 is a line feed, as relayoutFrom
  // ensures: layout continues on the next baseline at the left margin.
  if (from > 0 && from <= mChars.size() && !mPassword) {
    base = mChars[from - 1].y + lh;
    byte = utf8_char_index_to_byte_offset(mText, from);
  } else {
    from = 0;
  }
  mChars.resize(from);
  // At most one entry per remaining byte plus the trailing entry.
  mChars.reserve(from + (mText.size() - byte) + 1);
  size_t lineStart = from;
  // breakIdx is the last blank or tab on the current line, where it may wrap, and breakPen the pen
  // position just after it; -1 means no break yet.
  long breakIdx = -1;
  int breakPen = 0;
  bool prevGlyph = false;
  FT_UInt prevIndex = 0;
  const bool hasKerning = mFace && FT_HAS_KERNING(mFace);
  const char* data = mText.data();
  const size_t len = mText.size();
  while (byte < len) {
    unsigned long cp = 0;
    size_t n = read_utf8_char(data + byte, len - byte, &cp);
    // n is never 0 here because byte < len; the guard keeps the loop moving regardless.
    byte += n ? n : 1;
    const size_t idx = mChars.size();
    // In a password field tabs and line feeds also become mask glyphs, so the field stays on one
    // line.
    if (mPassword) {
      cp = mMaskChar;
    } else if (cp == '\t') {
      mChars.push_back({pen, base, kTabWidth, cp});
      pen += kTabWidth;
      breakIdx = static_cast<long>(idx);
      breakPen = pen;
      prevGlyph = false;
      continue;
    } else if (cp == '\n') {
      mChars.push_back({pen, base, 0, cp});
      pen = left;
      base += lh;
      lineStart = idx + 1;
      breakIdx = -1;
      prevGlyph = false;
      continue;
    }
    // A space never wraps itself, so trailing spaces may hang past the limit; it is only a break
    // opportunity.
    const bool blank = cp == ' ' && !mPassword;
    const GlyphInfo& gi = glyphInfo(cp);
    // Kerning is only applied between consecutive glyphs, never across a blank, tab or line feed.
    if (prevGlyph && !blank && hasKerning) pen += kerning(prevIndex, gi.index);
    // Moves the word after the last break to the next line, shifting its entries left by breakPen
    // - left. With left 5 and breakPen 105, entries at 110 and 118 go to 5 and 13 one baseline
    // down, and the pen goes from 126 to 26.
    if (mWordWrap && !blank && pen + gi.advance > wrapLimit) {
      if (breakIdx > static_cast<long>(lineStart) ||
          (breakIdx == static_cast<long>(lineStart) && idx > lineStart + 1)) {
        const int shift = breakPen - left;
        for (size_t k = static_cast<size_t>(breakIdx) + 1; k < idx; ++k) {
          mChars[k].x -= shift;
          mChars[k].y += lh;
        }
        pen -= shift;
        base += lh;
        lineStart = static_cast<size_t>(breakIdx) + 1;
        breakIdx = -1;
      }
      // A word still too long for the line breaks before the current glyph, unless that glyph is
      // the first on its line: a single over-wide glyph stays alone on its line.
      if (pen + gi.advance > wrapLimit && idx > lineStart) {
        pen = left;
        base += lh;
        lineStart = idx;
        breakIdx = -1;
      }
    }
    // The entry's x includes the glyph's left bearing; the pen itself advances by the plain
    // advance.
    mChars.push_back({pen + gi.left, base, gi.width, cp});
    pen += gi.advance;
    if (blank) {
      breakIdx = static_cast<long>(idx);
      breakPen = pen;
      prevGlyph = false;
    } else {
      prevGlyph = true;
      prevIndex = gi.index;
    }
  }
  // After a final line feed an extra entry at the start of the next line lets the caret stand on
  // the empty last line; codepointCount leaves it out.
  if (!mPassword && !mText.empty() && mText.back() == '\n') mChars.push_back({left, base, 0, ' '});
  // The content extent and the bars follow every layout.
  updateScrollbarsLayout();
  invalidate();
}

void GuiTextCtrl::relayoutFrom(size_t index) {
  // A paragraph (the text after a line feed) is laid out the same whatever precedes
  // it, so an edit only lays out again from the start of its paragraph.
  size_t from = 0;
  // Walks back to the entry just after the nearest line feed before index: in "ab\ncd" an edit at
  // index 4 lays out again from 3.
  size_t k = std::min(index, mChars.size());
  while (k > 0) {
    if (mChars[k - 1].cp == '\n') {
      from = k;
      break;
    }
    --k;
  }
  // A password field has no line feeds and always restarts at 0.
  updateCharPositions_FT(mPassword ? 0 : from);
}

int GuiTextCtrl::contentWidth() const { return mContentWidth; }
int GuiTextCtrl::contentHeight() const { return mContentHeight; }

int GuiTextCtrl::viewWidth() const { return mWidth - (mVScroll.mVisible ? kBar : 0); }
int GuiTextCtrl::viewHeight() const { return mHeight - (mHScroll.mVisible ? kBar : 0); }

// Rounded down to whole lines so a line always starts at the top: content 95, view 40 and lines of
// 16 give 55, then 48.
int GuiTextCtrl::maxScrollY() const {
  const int lh = std::max(1, mLineHeight);
  const int m = std::max(0, mContentHeight - viewHeight());
  return m / lh * lh;
}

int GuiTextCtrl::maxScrollX() const {
  // The caret after the last glyph of the widest line stays 20 pixels inside the view.
  if (mWordWrap) return 0;
  // Example: content 300 in a 200-pixel view allows 120 pixels of scroll.
  return mContentWidth > viewWidth() ? mContentWidth - viewWidth() + 20 : 0;
}

// Clamps first, then snaps down to a multiple of the line height.
int GuiTextCtrl::clampScrollY(int v) const {
  const int lh = std::max(1, mLineHeight);
  v = std::clamp(v, 0, maxScrollY());
  return v / lh * lh;
}

void GuiTextCtrl::updateScrollbarsLayout() {
  // Content extent.
  int right = 0;
  int lowest = 0;
  const size_t n = mChars.size();
  for (size_t i = 0; i < n; ++i) {
    const CharMetrics& c = mChars[i];
    int end;
    // An entry reaches to the next entry on the same baseline, which includes kerning and spacing;
    // the last entry of a line uses its own width, at least 1.
    if (i + 1 < n && mChars[i + 1].y == c.y)
      end = mChars[i + 1].x;
    else
      end = c.x + std::max(1, c.w);
    right = std::max(right, end);
  }
  // The FreeType descender is normally negative, so subtracting it adds the depth below the last
  // baseline, plus 10 pixels.
  if (n > 0) lowest = mChars.back().y - mDescender - mY + 10;  // baselines never decrease
  mContentWidth = std::max(0, right - mX);
  mContentHeight = std::max(0, lowest);

  // A single-line field has no bars and no vertical scroll; only the horizontal scroll is clamped.
  if (!mMultiLine) {
    mVScroll.mVisible = mHScroll.mVisible = false;
    mVScroll.mDragging = mHScroll.mDragging = false;
    mScrollY = 0;
    mScrollX = std::clamp(mScrollX, 0, maxScrollX());
    return;
  }
  // Each bar takes room from the other, so the vertical bar is tested against the full height and
  // the horizontal against the width left beside it, then each is tested again once the other
  // appears. Example: height 100, content 95 high and too wide: the horizontal bar appears, then
  // the vertical one because 95 > 88.
  bool needV = mContentHeight > mHeight;
  bool needH = !mWordWrap && mContentWidth > mWidth - (needV ? kBar : 0);
  if (needH && !needV) needV = mContentHeight > mHeight - kBar;
  if (needV && !needH) needH = !mWordWrap && mContentWidth > mWidth - kBar;
  // A bar that disappears stops its drag, so later motion is no longer taken as thumb dragging.
  if (mVScroll.mVisible && !needV) mVScroll.mDragging = false;
  if (mHScroll.mVisible && !needH) mHScroll.mDragging = false;
  mVScroll.mVisible = needV;
  mHScroll.mVisible = needH;
  const int vw = viewWidth(), vh = viewHeight();
  // Clamping comes after visibility is set because the view sizes depend on it.
  mScrollX = mWordWrap ? 0 : std::clamp(mScrollX, 0, maxScrollX());
  mScrollY = clampScrollY(mScrollY);
  // The vertical bar gets maxScrollY so its thumb reaches the end at the last reachable line; the
  // horizontal one passes -1 for content - view.
  if (needV) mVScroll.layout(mX + vw, mY, kBar, vh, mContentHeight, vh, mScrollY, maxScrollY());
  if (needH) mHScroll.layout(mX, mY + vh, vw, kBar, mContentWidth, vw, mScrollX, -1);
}

void GuiTextCtrl::refreshLayout() { updateCharPositions_FT(); }

// ---------------------------------------------------------------------------
// Text operations

void GuiTextCtrl::setText(const std::string& text) {
  // The old text is kept to fire mOnChange only on a real change; layout starts from scratch, the
  // caret is clamped into the new text and the selection is cleared.
  const std::string old = mText;
  mText = GuiRepairUtf8(text);
  updateCharPositions_FT();
  mCursor = std::min<int64_t>(mCursor, static_cast<int64_t>(codepointCount()));
  mSelStart = mSelEnd = mSelStartByte = mSelEndByte = -1;
  updateScrollbarsLayout();
  invalidate();
  if (mOnChange && mText != old) mOnChange();
}

void GuiTextCtrl::appendText(const std::string& text) {
  if (text.empty()) return;
  // Only the last paragraph is laid out again; the caret goes to the end, and mOnChange fires for
  // every non-empty append without a comparison.
  const size_t oldCount = codepointCount();
  mText += GuiRepairUtf8(text);
  relayoutFrom(oldCount);
  mCursor = static_cast<int64_t>(codepointCount());
  mSelStart = mSelEnd = mSelStartByte = mSelEndByte = -1;
  ensureCursorVisible();
  invalidate();
  if (mOnChange) mOnChange();
}

std::string GuiTextCtrl::getSelectedText() const {
  // A password field never yields selected text, so copy and cut put nothing on the clipboard.
  if (mPassword || mSelStart < 0) return std::string();
  // The selection may be in either order; a negative end counts as 0.
  int a = mSelStart, b = mSelEnd < 0 ? 0 : mSelEnd;
  if (a > b) std::swap(a, b);
  const size_t ba = utf8_char_index_to_byte_offset(mText, static_cast<size_t>(a));
  const size_t bb = utf8_char_index_to_byte_offset(mText, static_cast<size_t>(b));
  return mText.substr(ba, bb - ba);
}

void GuiTextCtrl::eraseRange(int from, int to) {
  // Takes indexes in either order and lays out again from the lower one.
  if (from > to) std::swap(from, to);
  const size_t ba = utf8_char_index_to_byte_offset(mText, static_cast<size_t>(from));
  const size_t bb = utf8_char_index_to_byte_offset(mText, static_cast<size_t>(to));
  mText.erase(ba, bb - ba);
  relayoutFrom(static_cast<size_t>(from));
}

// True only when characters were removed; an empty selection stays in place, only ordered.
bool GuiTextCtrl::deleteSelectionIfAny() {
  if (mSelStart < 0) return false;
  normalizeSelection();
  if (mSelStart == mSelEnd) return false;
  const int a = mSelStart, b = mSelEnd;
  eraseRange(a, b);
  // The caret lands at the lower end of the removed range.
  mCursor = a;
  mSelStart = mSelEnd = mSelStartByte = mSelEndByte = -1;
  invalidate();
  return true;
}

void GuiTextCtrl::resetSelection() {
  mSelStart = mSelEnd = mSelStartByte = mSelEndByte = -1;
  invalidate();
}

void GuiTextCtrl::loseFocus() { resetSelection(); }

// Byte mirrors of the selection, kept in step for debugString; a negative end counts as 0.
void GuiTextCtrl::updateSelectionBytes() {
  if (mSelStart < 0) {
    mSelStartByte = mSelEndByte = -1;
    return;
  }
  mSelStartByte = static_cast<int>(utf8_char_index_to_byte_offset(mText, static_cast<size_t>(mSelStart)));
  mSelEndByte = static_cast<int>(utf8_char_index_to_byte_offset(mText, static_cast<size_t>(std::max(0, mSelEnd))));
}

// Fills a missing end with 0 and orders the ends so start <= end.
void GuiTextCtrl::normalizeSelection() {
  if (mSelStart < 0 && mSelEnd < 0) return;
  if (mSelStart < 0) mSelStart = 0;
  if (mSelEnd < 0) mSelEnd = 0;
  if (mSelStart > mSelEnd) std::swap(mSelStart, mSelEnd);
  updateSelectionBytes();
  invalidate();
}

// Half-open: the entry at the higher end is not selected.
bool GuiTextCtrl::isIndexSelected(int i) const {
  if (mSelStart < 0 || mSelEnd < 0) return false;
  return std::min(mSelStart, mSelEnd) <= i && i < std::max(mSelStart, mSelEnd);
}

// The anchor stays put and the moving end follows the caret; the ends are not ordered here.
void GuiTextCtrl::setSelectionIndexes(int anchor, int moving) {
  mSelStart = anchor;
  mSelEnd = moving;
  updateSelectionBytes();
  invalidate();
}

// Clamps the caret, inserts at its byte offset and places the caret after the inserted characters:
// caret 2 in "abcd" with "é" inserted gives byte offset 2 and caret 3.
void GuiTextCtrl::insertAtCaret(const std::string& raw) {
  const std::string text = GuiRepairUtf8(raw);
  if (text.empty()) return;
  const int64_t at = std::clamp<int64_t>(mCursor, 0, static_cast<int64_t>(codepointCount()));
  const size_t b = utf8_char_index_to_byte_offset(mText, static_cast<size_t>(at));
  mText.insert(b, text);
  mCursor = at + static_cast<int64_t>(countCodepoints(text.data(), text.size()));
  relayoutFrom(static_cast<size_t>(at));
  mSelStart = mSelEnd = mSelStartByte = mSelEndByte = -1;
  ensureCursorVisible();
}

const char* GuiTextCtrl::debugString() {
  // The result lives in static buffers that the next call overwrites.
  static char buffer[2][160];
  static char joined[2 * 160 + 2];
  std::snprintf(buffer[0], sizeof(buffer[0]), "CursorIndex %ld   SelIndex %d:%d   SelByte %d:%d",
                static_cast<long>(mCursor), mSelStart, mSelEnd, mSelStartByte, mSelEndByte);
  if (mCursor >= 0 && static_cast<size_t>(mCursor) < codepointCount())
    std::snprintf(buffer[1], sizeof(buffer[1]), "Scroll %d:%d   CP %lu", mScrollX, mScrollY, mChars[mCursor].cp);
  else
    std::snprintf(buffer[1], sizeof(buffer[1]), "Scroll %d:%d   CP invalid", mScrollX, mScrollY);
  std::snprintf(joined, sizeof(joined), "%s\n%s", buffer[0], buffer[1]);
  return joined;
}

// ---------------------------------------------------------------------------
// Automation

bool GuiTextCtrl::getValueText(std::string& out) const {
  // Automation reads the raw text; setting goes through setText, so repair and mOnChange apply.
  out = mText;
  return true;
}

bool GuiTextCtrl::setValueText(const std::string& value) {
  setText(value);
  return true;
}

// Matches handleWheel, which ignores single-line fields.
bool GuiTextCtrl::wantsMouseWheel() const { return mMultiLine; }
bool GuiTextCtrl::wantsRenderCache() const { return true; }
const char* GuiTextCtrl::className() const { return "GuiTextCtrl"; }

// ---------------------------------------------------------------------------
// Caret and lines

bool GuiTextCtrl::lineRange(int baseline, int& first, int& last) const {
  // Baselines never decrease along the text, so the line is one contiguous run.
  auto lo = std::lower_bound(mChars.begin(), mChars.end(), baseline - 1,
                             [](const CharMetrics& c, int v) { return c.y < v; });
  // No entry within one pixel of the baseline means no such line.
  if (lo == mChars.end() || std::abs(lo->y - baseline) > 1) return false;
  auto hi = std::upper_bound(lo, mChars.end(), baseline + 1, [](int v, const CharMetrics& c) { return v < c.y; });
  first = static_cast<int>(lo - mChars.begin());
  last = static_cast<int>(hi - mChars.begin()) - 1;
  return true;
}

// Empty text puts the caret on the first line's baseline; a caret past the last entry uses the
// last entry's line.
int GuiTextCtrl::caretBaseline() const {
  if (mChars.empty()) return mY + kMargin + mAscender;
  if (mCursor >= 0 && static_cast<size_t>(mCursor) < mChars.size()) return mChars[mCursor].y;
  return mChars.back().y;
}

// The caret at index i stands at the left of entry i; past the entries it stands after the last
// one.
int GuiTextCtrl::caretX() const {
  if (mChars.empty()) return mX + kMargin;
  if (mCursor >= 0 && static_cast<size_t>(mCursor) < mChars.size()) return mChars[mCursor].x;
  const CharMetrics& c = mChars.back();
  return c.x + c.w;
}

int GuiTextCtrl::lineEndIndex(int first, int last) const {
  const int count = static_cast<int>(codepointCount());
  const CharMetrics& l = mChars[last];
  int end;
  if (l.cp == '\n' && last < count)
    end = last;
  else if (mWordWrap && last < count - 1)
    end = last;
  else
    end = last + 1;
  (void)first;
  // The clamp keeps the trailing entry after a final line feed out of reach.
  return std::min(end, count);
}

int GuiTextCtrl::lineStartIndexAt(int64_t index) const {
  int first = 0, last = 0;
  // An index past the entries uses the caret's baseline.
  const int base = (index >= 0 && static_cast<size_t>(index) < mChars.size()) ? mChars[index].y : caretBaseline();
  if (!lineRange(base, first, last)) return 0;
  return first;
}

void GuiTextCtrl::restartCaretSecond() {
  // update keeps the caret solid for one second after this.
  mLastActivityTicks = GuiTicks();
  mCaretVisible = true;
}

// Extending keeps the anchor, taking the caret as anchor when there is none; moving without
// extending drops the selection.
void GuiTextCtrl::moveCaret(int64_t to, bool extend) {
  const int64_t count = static_cast<int64_t>(codepointCount());
  to = std::clamp<int64_t>(to, 0, count);
  if (extend) {
    if (mSelStart < 0) mSelStart = static_cast<int>(mCursor);
    mCursor = to;
    setSelectionIndexes(mSelStart, static_cast<int>(to));
  } else {
    mCursor = to;
    resetSelection();
  }
}

void GuiTextCtrl::ensureCursorVisible() {
  const int vw = viewWidth(), vh = viewHeight();
  const int cx = caretX() - mScrollX;
  // Keeps the caret 20 pixels inside both edges: with mX 0, view 200 and the caret at 250
  // unscrolled, cx 250 > 180 gives a scroll of 70.
  if (cx < mX + 20 || cx > mX + vw - 20) {
    const int edge = cx < mX + 20 ? mX + 20 : mX + vw - 20;
    mScrollX = std::max(0, caretX() - edge);
  }
  if (mMultiLine) {
    // The caret's line band must stay 20 pixels inside the top and bottom; updateScrollbarsLayout
    // then clamps and snaps the result to whole lines.
    const int top = (mChars.empty() ? mY + kMargin : caretBaseline() - mAscender - kRowLift) - mScrollY;
    const int bottom = top + mLineHeight;
    if (top < mY + 20) mScrollY -= (mY + 20) - top;
    else if (bottom > mY + vh - 20) mScrollY += bottom - (mY + vh - 20);
  }
  updateScrollbarsLayout();
  invalidate();
}

// ---------------------------------------------------------------------------
// Index under the mouse and word bounds

int GuiTextCtrl::getCharIndexAtMouse(int mx, int my) const {
  const int count = static_cast<int>(codepointCount());
  if (mChars.empty()) return 0;
  // Converts the window point to content coordinates.
  const int x = mx + mScrollX;
  const int y = my + mScrollY;
  const int lh = mLineHeight;
  // The first line whose band [baseline - ascender - 3, + line height] contains y.
  const int minBase = y + mAscender + kRowLift - lh;
  auto it = std::lower_bound(mChars.begin(), mChars.end(), minBase,
                             [](const CharMetrics& c, int v) { return c.y < v; });
  if (it == mChars.end()) return count;
  const int top = it->y - mAscender - kRowLift;
  // A point below the last line or between bands gives the end of the text.
  if (!(top <= y && y <= top + lh)) return count;
  int first = 0, last = 0;
  if (!lineRange(it->y, first, last)) return count;
  for (int i = first; i <= last; ++i) {
    const CharMetrics& c = mChars[i];
    int mid;
    // The boundary is the midpoint between this entry and the next; the last entry of the line
    // uses half its width.
    if (i < last)
      mid = c.x + (mChars[i + 1].x - c.x) / 2;
    else
      mid = c.x + c.w / 2;
    if (mid > x) return std::min(i, count);
  }
  // A point right of every midpoint gives the line's end.
  return std::min(lineEndIndex(first, last), count);
}

std::pair<int, int> GuiTextCtrl::getWordBounds(int i) const {
  if (mChars.empty() || i < 0) return {0, 0};
  const int lastIdx = static_cast<int>(mChars.size()) - 1;
  // Past the end means the last entry; on a separator the search steps back to the word before it.
  // In "ab, cd" index 2 (",") gives {0, 2}.
  i = std::min(i, lastIdx);
  int w = i;
  while (w >= 0 && isSeparator(mChars[w].cp)) --w;
  // No word before i gives an empty range at i.
  if (w < 0) return {i, i};
  int s = w;
  while (s > 0 && !isSeparator(mChars[s - 1].cp)) --s;
  int e = w;
  while (e <= lastIdx && !isSeparator(mChars[e].cp)) ++e;
  // The end is clamped so the trailing entry is never included.
  return {s, std::min(e, static_cast<int>(codepointCount()))};
}

// ---------------------------------------------------------------------------
// Frame update and drawing

void GuiTextCtrl::update(Uint32 now) {
  // The engine of the control's window, else the global one.
  GuiEngine* engine = mWindow ? mWindow->mEngine : GlobalGuiEngine;
  const bool want = engine && engine->mActiveEditable == static_cast<IEditable*>(this) && engine->mWindowFocused;
  // Focus changes are applied only after they have lasted 50 ms; a pending time of 0 means none,
  // so a start at tick 0 is stored as 1.
  if (want != mCaretActive) {
    if (mCaretPending == 0) {
      mCaretPending = now ? now : 1;
    } else if (now - mCaretPending >= 50) {
      mCaretActive = want;
      mCaretPending = 0;
      if (want) {
        mCaretVisible = true;
        mBlinkTicks = now;
        // Setting the activity one second back skips the solid second, so the first blink comes
        // 500 ms later.
        mLastActivityTicks = now - 1000;
        if (!SDL_IsTextInputActive()) SDL_StartTextInput();
      }
      invalidate();
    }
  } else {
    mCaretPending = 0;
  }
  // Blinks only without a selection: solid within one second of activity, otherwise toggling every
  // 500 ms.
  if (mCaretActive && mSelStart < 0) {
    if (now - mLastActivityTicks < 1000) {
      if (!mCaretVisible) {
        mCaretVisible = true;
        invalidate();
      }
    } else if (now - mBlinkTicks > 499) {
      mCaretVisible = !mCaretVisible;
      mBlinkTicks = now;
      invalidate();
    }
  }
}

void GuiTextCtrl::render(SDL_Renderer* renderer) {
  if (!renderer) return;
  const SDL_Rect whole{mX, mY, mWidth, mHeight};
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderFillRect(renderer, &whole);

  const int vw = viewWidth(), vh = viewHeight();
  SDL_Rect oldClip{0, 0, 0, 0};
  // Clips drawing to the view, intersected with any clip already set; that clip is restored after
  // the text and caret.
  const bool hadClip = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
  if (hadClip) SDL_RenderGetClipRect(renderer, &oldClip);
  SDL_Rect view{mX, mY, std::max(0, vw), std::max(0, vh)};
  if (hadClip) SDL_IntersectRect(&view, &oldClip, &view);
  SDL_RenderSetClipRect(renderer, &view);

  const int lh = mLineHeight;
  // Entries whose line top falls into the view: [first, end).
  const int minBase = mY - lh + mAscender + kRowLift + mScrollY + 1;
  const int maxBase = mY + vh + mAscender + kRowLift + mScrollY;
  auto lo = std::lower_bound(mChars.begin(), mChars.end(), minBase,
                             [](const CharMetrics& c, int v) { return c.y < v; });
  auto hi = std::upper_bound(lo, mChars.end(), maxBase, [](int v, const CharMetrics& c) { return v < c.y; });
  const size_t first = static_cast<size_t>(lo - mChars.begin());
  const size_t end = static_cast<size_t>(hi - mChars.begin());

  // The highlight shows only when focused and non-empty.
  const bool showSelection = mFocused && mSelStart >= 0 && mSelEnd >= 0 && mSelStart != mSelEnd;
  if (showSelection) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
    for (size_t i = first; i < end; ++i) {
      if (!isIndexSelected(static_cast<int>(i))) continue;
      const CharMetrics& c = mChars[i];
      // Highlight width follows the same rule as the content extent.
      int w = (i + 1 < mChars.size() && mChars[i + 1].y == c.y) ? mChars[i + 1].x - c.x : std::max(1, c.w);
      SDL_Rect r{c.x - mScrollX, c.y - mScrollY - mAscender - kRowLift, w, lh};
      SDL_RenderFillRect(renderer, &r);
    }
  }
  for (size_t i = first; i < end; ++i) {
    const CharMetrics& c = mChars[i];
    // Blanks, tabs and line feeds have no glyph; in a password field every entry is a mask glyph.
    if (!mPassword && (c.cp == '\t' || c.cp == '\n' || c.cp == ' ')) continue;
    const bool sel = showSelection && isIndexSelected(static_cast<int>(i));
    const GlyphTexture* gt = glyphTexture(renderer, c.cp, sel);
    if (!gt) continue;
    // The entry's x already holds the left bearing.
    SDL_Rect dst{c.x - mScrollX, c.y - mScrollY - gt->top - kRowLift, gt->w, gt->h};
    SDL_RenderCopy(renderer, gt->texture, nullptr, &dst);
  }
  const bool noSelection = mSelStart < 0 || mSelStart == mSelEnd;
  if (mCaretActive && mCaretVisible && noSelection) {
    int cx = caretX() - mScrollX;
    int top = (mChars.empty() ? mY + kMargin : caretBaseline() - mAscender - kRowLift) - mScrollY;
    // The caret is drawn only when its line overlaps the view height.
    if (top + lh > mY && top < mY + vh) {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_Rect r{cx, top, 2, lh};
      SDL_RenderFillRect(renderer, &r);
    }
  }
  if (hadClip)
    SDL_RenderSetClipRect(renderer, &oldClip);
  else
    SDL_RenderSetClipRect(renderer, nullptr);

  // The bars are drawn after the clip is restored; when both show, the corner square between them
  // is filled in the track colour.
  if (mMultiLine) {
    if (mVScroll.mVisible) mVScroll.render(renderer, kTrackColor, kThumbColor);
    if (mHScroll.mVisible) mHScroll.render(renderer, kTrackColor, kThumbColor);
    if (mVScroll.mVisible && mHScroll.mVisible) {
      SDL_SetRenderDrawColor(renderer, kTrackColor.r, kTrackColor.g, kTrackColor.b, 255);
      SDL_Rect corner{mX + vw, mY + vh, kBar, kBar};
      SDL_RenderFillRect(renderer, &corner);
    }
  }
}

// ---------------------------------------------------------------------------
// Events

void GuiTextCtrl::handleEvent(GuiEvent& event) {
  // Only raw SDL events are handled; the text before is compared after, so mOnChange fires at most
  // once per event that changed it.
  if (event.type != GE_RawSDL || !event.raw) return;
  const SDL_Event& e = *event.raw;
  std::string before;
  if (mOnChange) before = mText;
  switch (e.type) {
    case SDL_KEYDOWN:
      if (mFocused) handleKey(e);
      break;
    case SDL_TEXTINPUT:
      handleTextInput(e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
      handleButtonDown(e);
      break;
    case SDL_MOUSEMOTION:
      handleMotion(e);
      break;
    case SDL_MOUSEBUTTONUP:
      handleButtonUp(e);
      break;
    case SDL_MOUSEWHEEL:
      handleWheel(e);
      break;
    default:
      break;
  }
  if (mOnChange && before != mText) mOnChange();
}

void GuiTextCtrl::handleTextInput(const char* text) {
  // Ignored while Ctrl is held, so the letters of shortcuts are not inserted; strnlen stays within
  // the event's fixed text array.
  if (mReadOnly || !mFocused || ctrlHeld(static_cast<Uint16>(SDL_GetModState()))) return;
  const size_t n = strnlen(text, sizeof(SDL_TextInputEvent::text));
  std::string s(text, n);
  if (!mMultiLine) std::replace(s.begin(), s.end(), '\n', ' ');
  deleteSelectionIfAny();
  insertAtCaret(s);
  restartCaretSecond();
  invalidate();
}

void GuiTextCtrl::paste() {
  // The clipboard string is allocated by SDL and freed with SDL_free.
  char* clip = SDL_GetClipboardText();
  std::string s = clip ? clip : "";
  SDL_free(clip);
  if (s.empty()) return;
  // A single-line field turns carriage returns and line feeds into spaces.
  if (!mMultiLine) {
    for (char& c : s)
      if (c == '\n' || c == '\r') c = ' ';
  }
  deleteSelectionIfAny();
  insertAtCaret(s);
}

void GuiTextCtrl::verticalStep(int lines, bool extend) {
  const int lh = mLineHeight;
  const int base = caretBaseline();
  // Targets the baseline `lines` lines away and picks the entry there nearest the caret's x.
  const int target = base + lines * lh;
  int first = 0, last = 0;
  if (!lineRange(target, first, last)) {
    // A single-line step outside the text does nothing; a page step goes to the start or end.
    if (std::abs(lines) > 1) moveCaret(lines < 0 ? 0 : static_cast<int64_t>(codepointCount()), extend);
    return;
  }
  const int cx = caretX();
  int best = first, bestDist = std::abs(mChars[first].x - cx);
  for (int i = first + 1; i <= last; ++i) {
    const int d = std::abs(mChars[i].x - cx);
    if (d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  moveCaret(best, extend);
}

bool GuiTextCtrl::handleKey(const SDL_Event& e) {
  const SDL_Keycode sym = e.key.keysym.sym;
  const Uint16 mod = e.key.keysym.mod;
  const bool ctrl = ctrlHeld(mod);
  const bool shift = shiftHeld(mod);
  const int lh = std::max(1, mLineHeight);
  invalidate();
  // Ctrl combinations neither restart the solid caret second nor move the caret; unhandled keys
  // return false.
  if (!ctrl) restartCaretSecond();
  bool scroll = true;
  if (ctrl) {
    switch (sym) {
      case SDLK_a:
        // Select all on empty text leaves the selection unchanged.
        if (!mText.empty()) {
          mCursor = static_cast<int64_t>(codepointCount());
          setSelectionIndexes(0, static_cast<int>(mCursor));
        }
        return true;
      case SDLK_c: {
        std::string s = getSelectedText();
        if (!s.empty()) SDL_SetClipboardText(s.c_str());
        return true;
      }
      case SDLK_x:
        if (!mReadOnly) {
          std::string s = getSelectedText();
          if (!s.empty()) SDL_SetClipboardText(s.c_str());
          deleteSelectionIfAny();
        }
        return true;
      case SDLK_v:
        if (!mReadOnly) paste();
        return true;
      case SDLK_HOME:
        ensureCursorVisible();
        return true;
      case SDLK_END:
        mScrollX = mScrollY = 0;
        updateScrollbarsLayout();
        return true;
      case SDLK_LEFT:
        mScrollX = std::max(0, mScrollX - 1);
        updateScrollbarsLayout();
        return true;
      case SDLK_RIGHT:
        // Not clamped here; updateScrollbarsLayout clamps it to maxScrollX.
        mScrollX += 1;
        updateScrollbarsLayout();
        return true;
      case SDLK_UP:
        mScrollY = clampScrollY(mScrollY - lh);
        updateScrollbarsLayout();
        return true;
      case SDLK_DOWN:
        mScrollY = clampScrollY(mScrollY + lh);
        updateScrollbarsLayout();
        return true;
      default:
        return false;
    }
  }
  const int64_t count = static_cast<int64_t>(codepointCount());
  switch (sym) {
    case SDLK_BACKSPACE:
      if (mReadOnly) return true;
      if (deleteSelectionIfAny()) {
        // Deleting a selection skips the scroll to the caret.
        scroll = false;
      } else if (mCursor > 0) {
        eraseRange(static_cast<int>(mCursor) - 1, static_cast<int>(mCursor));
        --mCursor;
      }
      break;
    case SDLK_TAB:
      if (mReadOnly) return true;
      deleteSelectionIfAny();
      insertAtCaret("\t");
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // In a single-line or read-only field Return is consumed without effect.
      if (!mMultiLine || mReadOnly) return true;
      deleteSelectionIfAny();
      insertAtCaret("\n");
      break;
    case SDLK_DELETE:
      if (mReadOnly) return true;
      if (!deleteSelectionIfAny() && mCursor < count) eraseRange(static_cast<int>(mCursor), static_cast<int>(mCursor) + 1);
      break;
    case SDLK_HOME: {
      int first = 0, last = 0;
      moveCaret(lineRange(caretBaseline(), first, last) ? first : 0, shift);
      break;
    }
    case SDLK_END: {
      int first = 0, last = 0;
      moveCaret(lineRange(caretBaseline(), first, last) ? lineEndIndex(first, last) : count, shift);
      break;
    }
    case SDLK_LEFT:
      moveCaret(std::max<int64_t>(0, mCursor - 1), shift);
      break;
    case SDLK_RIGHT:
      // At the end without Shift nothing happens; with Shift the selection starts at the caret.
      if (mCursor < count || shift) moveCaret(std::min(count, mCursor + 1), shift);
      break;
    case SDLK_UP:
    case SDLK_DOWN: {
      const bool down = sym == SDLK_DOWN;
      // Scrolls one line first when the caret's line is within 19 pixels of the edge it moves
      // toward, then moves the caret.
      const int top = caretBaseline() - mAscender - kRowLift - mScrollY;
      if (down && top + lh >= mY + mHeight - 19) mScrollY = clampScrollY(mScrollY + lh);
      if (!down && top <= mY + 19) mScrollY = clampScrollY(mScrollY - lh);
      updateScrollbarsLayout();
      verticalStep(down ? 1 : -1, shift);
      break;
    }
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN: {
      const bool down = sym == SDLK_PAGEDOWN;
      // A page is the whole lines in the height minus 40, at least 1: height 200 with lines of 16
      // gives 10; caret and scroll both move by it.
      const int n = std::max(1, (mHeight - 40) / lh);
      verticalStep(down ? n : -n, shift);
      mScrollY = clampScrollY(mScrollY + (down ? n : -n) * lh);
      updateScrollbarsLayout();
      break;
    }
    default:
      return false;
  }
  if (scroll) ensureCursorVisible();
  return true;
}

void GuiTextCtrl::handleButtonDown(const SDL_Event& e) {
  // Only the left button; the control takes editing focus and starts text input.
  if (e.button.button != SDL_BUTTON_LEFT) return;
  GuiEngine* engine = mWindow ? mWindow->mEngine : GlobalGuiEngine;
  if (engine) engine->mActiveEditable = this;
  mFocused = true;
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
  const int mx = e.button.x, my = e.button.y;
  // A click on a bar's track sets mScrollbarClick so the following motion and release do not
  // select text.
  if (mVScroll.mVisible && mVScroll.hitTestTrack(mx, my)) {
    mScrollbarClick = true;
    if (mVScroll.hitTestThumb(mx, my))
      mVScroll.beginDrag(my);
    else
      mScrollY = clampScrollY(mVScroll.pageClick(my, mScrollY, std::max(1, viewHeight() - mLineHeight)));
    updateScrollbarsLayout();
    invalidate();
    return;
  }
  if (mHScroll.mVisible && mHScroll.hitTestTrack(mx, my)) {
    mScrollbarClick = true;
    if (mHScroll.hitTestThumb(mx, my))
      mHScroll.beginDrag(mx);
    else
      mScrollX = mHScroll.pageClick(mx, mScrollX, std::max(1, viewWidth() - 40));
    updateScrollbarsLayout();
    invalidate();
    return;
  }
  const Uint32 now = GuiTicks();
  // A second click within 399 ms and 3 pixels is a double click; a click time of 0 means none, so
  // tick 0 is stored as 1.
  const bool dbl = mLastClickTicks != 0 && now - mLastClickTicks <= 399 && std::abs(mx - mLastClickX) <= 3 &&
                   std::abs(my - mLastClickY) <= 3;
  mLastClickTicks = now ? now : 1;
  mLastClickX = mx;
  mLastClickY = my;
  const int idx = getCharIndexAtMouse(mx, my);
  // A double click selects the word with the caret at its end; mWordSelect then blocks drag
  // selection and the release.
  if (dbl) {
    auto wb = getWordBounds(idx);
    mCursor = wb.second;
    setSelectionIndexes(wb.first, wb.second);
    mWordSelect = true;
    normalizeSelection();
  } else {
    mCursor = idx;
    setSelectionIndexes(idx, idx);
    mWordSelect = false;
  }
  restartCaretSecond();
  invalidate();
}

void GuiTextCtrl::handleMotion(const SDL_Event& e) {
  const int mx = e.motion.x, my = e.motion.y;
  if (mVScroll.mDragging) {
    // clampScrollY snaps the dragged position to whole lines.
    mScrollY = clampScrollY(mVScroll.dragTo(my, mContentHeight, mVScroll.mTrack.h, maxScrollY()));
    updateScrollbarsLayout();
    invalidate();
    return;
  }
  if (mHScroll.mDragging) {
    mScrollX = mHScroll.dragTo(mx, mContentWidth, mHScroll.mTrack.w, -1);
    updateScrollbarsLayout();
    invalidate();
    return;
  }
  // Selection follows the pointer only while focused with the left button held, and not after a
  // bar click or a double click.
  if (!mFocused || !(e.motion.state & SDL_BUTTON_LMASK) || mScrollbarClick || mWordSelect) return;
  // Auto-scroll near the edges while selecting.
  const int lh = std::max(1, mLineHeight);
  const int oldX = mScrollX, oldY = mScrollY;
  const int vh = viewHeight(), vw = viewWidth();
  // The +24 makes d at least 24, so the edge zone scrolls at least 3 lines and at most 4: at mY +
  // 23, d is 24 and gives 3.
  auto lines = [](int d) { return d >= 8 ? std::min(4, d / 8) : 1; };
  if (mMultiLine) {
    if (my <= mY + 23) {
      const int d = (mY + 23) - my + 24;
      mScrollY = clampScrollY(mScrollY - lines(d) * lh);
    } else if (my >= mY + vh - 23) {
      const int d = my - (mY + vh - 23) + 24;
      mScrollY = clampScrollY(mScrollY + lines(d) * lh);
    }
  }
  if (!mWordWrap) {
    const int maxX = maxScrollX();
    if (mx <= mX + 23) {
      const int d = (mX + 23) - mx;
      // Horizontal edge scrolling moves 4 pixels within 15 pixels of the zone, otherwise d/4 up to
      // 40.
      mScrollX = std::clamp(mScrollX - (d > 15 ? std::min(40, d / 4) : 4), 0, maxX);
    } else if (mx >= mX + vw - 23) {
      const int d = mx - (mX + vw - 23);
      mScrollX = std::clamp(mScrollX + (d > 15 ? std::min(40, d / 4) : 4), 0, maxX);
    }
  }
  if (oldX != mScrollX || oldY != mScrollY) updateScrollbarsLayout();
  const int idx = getCharIndexAtMouse(mx, my);
  // Without a selection the caret is the anchor.
  if (mSelStart < 0) mSelStart = static_cast<int>(mCursor);
  // Scrolling alone also re-sets the selection and redraws it.
  if (idx != mSelEnd || oldX != mScrollX || oldY != mScrollY) setSelectionIndexes(mSelStart, idx);
}

void GuiTextCtrl::handleButtonUp(const SDL_Event& e) {
  if (e.button.button == SDL_BUTTON_LEFT) {
    mVScroll.mDragging = false;
    mHScroll.mDragging = false;
    // A release after a bar click ends there.
    if (mScrollbarClick) {
      mScrollbarClick = false;
      return;
    }
  }
  // The release after a double click keeps the word selection.
  if (mWordSelect) {
    mWordSelect = false;
    return;
  }
  const int idx = getCharIndexAtMouse(e.button.x, e.button.y);
  if (mSelStart < 0) mSelStart = idx;
  mSelEnd = idx;
  // The ends are ordered, so the caret lands at the later end whichever way the drag went.
  normalizeSelection();
  mCursor = mSelEnd;
  invalidate();
}

void GuiTextCtrl::handleWheel(const SDL_Event& e) {
  if (!mMultiLine) return;
  const int lh = mLineHeight > 0 ? mLineHeight : 16;
  const int y = e.wheel.y, x = e.wheel.x;
  // Positive wheel y scrolls up by lines; wheel x scrolls 40 pixels per notch, as does vertical
  // wheel with Shift.
  mScrollY -= y * lh;
  mScrollX -= x * 40;
  if (shiftHeld(static_cast<Uint16>(SDL_GetModState())) && x == 0) mScrollX -= y * 40;
  mScrollY = clampScrollY(mScrollY);
  // updateScrollbarsLayout clamps the horizontal scroll.
  updateScrollbarsLayout();
  invalidate();
}
