// GuiComboBox: selection, drop-down handling, drawing and the per-renderer arrow.
#include "GuiComboBox.h"

#include "GuiComboBoxDropDown.h"
#include "GuiEngine.h"
#include "GuiWindow.h"

#include <SDL_image.h>

#include <algorithm>
#include <unordered_map>

namespace {

// The drop-down arrow, 9 x 9 pixels, transparent and black.
const char* g_combo_arrow_down_xpm[] = {
    "9 9 2 1",   ". c None",  "# c #000000", ".........", "#########", ".#######.",
    "..#####..", "...###...", "....#....", ".........", ".........", ".........",
};

// One cache for all combo boxes, keyed by renderer, because a texture belongs to the renderer that
// created it. Each entry and its texture stay here until ReleaseArrowTexture erases them.
std::unordered_map<SDL_Renderer*, ComboArrowTexture>& ComboArrowCache() {
  static std::unordered_map<SDL_Renderer*, ComboArrowTexture> cache;
  return cache;
}

// The arrow of this renderer, decoded on first use. A failure is logged once and
// remembered as an entry without texture.
const ComboArrowTexture& arrowFor(SDL_Renderer* renderer) {
  auto& cache = ComboArrowCache();
  auto it = cache.find(renderer);
  if (it != cache.end()) return it->second;
  ComboArrowTexture entry;
  SDL_Surface* s = IMG_ReadXPMFromArray(const_cast<char**>(g_combo_arrow_down_xpm));
  if (!s) {
    SDL_Log("IMG_ReadXPMFromArray failed: %s", SDL_GetError());
  } else {
    entry.texture = SDL_CreateTextureFromSurface(renderer, s);
    if (!entry.texture) {
      SDL_Log("SDL_CreateTextureFromSurface failed: %s", SDL_GetError());
    } else {
      entry.w = s->w;
      entry.h = s->h;
    }
    SDL_FreeSurface(s);
  }
  // The failed entry is stored as well, so a renderer that cannot decode the arrow logs once and
  // is not retried on every frame. The returned reference stays usable across later insertions,
  // since unordered_map does not move its elements on rehash; only an erase ends it.
  return cache.emplace(renderer, entry).first->second;
}

// Shades one channel for the arrow column by subtracting 15 and clamping at zero, e.g. 200 -> 185
// and 10 -> 0.
Uint8 darker(Uint8 v) { return static_cast<Uint8>(std::max(0, static_cast<int>(v) - 15)); }

}  // namespace

// mSelected -1 means no selection. The 18-pixel arrow column is cut from the right of the box in
// both drawing and label clipping.
GuiComboBox::GuiComboBox(GuiObject* parent, int id, int x, int y, int w, int h, SDL_Color face, SDL_Color text,
                         TTF_Font* font, int dropDownHeight)
    : GuiObject(parent, id, x, y, w, h, face),
      mSelected(-1),
      mFont(font),
      mColor(face),
      mTextColor(text),
      mBorderColor{80, 80, 80, 255},
      mDropDownOpen(false),
      mDropDown(nullptr),
      mDropDownHeight(dropDownHeight),
      mArrowWidth(18) {}

GuiComboBox::~GuiComboBox() {
  // The root deletes its children in order, so an open drop-down may outlive the
  // box for a moment; it must not report back to it.
  if (mDropDown) mDropDown->mOwner = nullptr;
}

// Erases the entry, including one that holds no texture, so the next arrowFor on this renderer
// decodes the arrow again.
void GuiComboBox::ReleaseArrowTexture(SDL_Renderer* renderer) {
  auto& cache = ComboArrowCache();
  auto it = cache.find(renderer);
  if (it == cache.end()) return;
  if (it->second.texture) SDL_DestroyTexture(it->second.texture);
  cache.erase(it);
}

// Counts entries, so this is also true after a failed decode that left no texture.
bool GuiComboBox::HasArrowTexture(SDL_Renderer* renderer) {
  return ComboArrowCache().count(renderer) != 0;
}

// The first item added becomes selected without notification. Later items leave the selection
// alone. Returns the new item's index. Ids are not checked for duplicates.
int GuiComboBox::addItem(int id, const std::string& label) {
  mItems.push_back(item{id, label});
  if (mSelected < 0) mSelected = 0;
  invalidate();
  return static_cast<int>(mItems.size()) - 1;
}

void GuiComboBox::clear() {
  mItems.clear();
  mSelected = -1;
  invalidate();
}

int GuiComboBox::getSelectedId() const {
  // -1 doubles as "no selection", so it cannot be told apart from an item whose id is -1.
  if (mSelected < 0 || mSelected >= static_cast<int>(mItems.size())) return -1;
  return mItems[static_cast<size_t>(mSelected)].id;
}

std::string GuiComboBox::getSelectedLabel() const {
  if (mSelected < 0 || mSelected >= static_cast<int>(mItems.size())) return std::string();
  return mItems[static_cast<size_t>(mSelected)].label;
}

// An out-of-range index clears the selection and never notifies, even with notify set. A valid
// index notifies even when it equals the current one.
void GuiComboBox::setSelectedIndex(int index, bool notify) {
  if (index < 0 || index >= static_cast<int>(mItems.size())) {
    mSelected = -1;
    invalidate();
    return;
  }
  mSelected = index;
  invalidate();
  if (notify && mWindow)
    mWindow->dispatchCommand(GUI_CMD_COMBOBOX_CHANGED, mId, mItems[static_cast<size_t>(index)].id, this);
}

// Takes the first item with this id. An unknown id leaves the selection unchanged, unlike an
// out-of-range index.
void GuiComboBox::setSelectedId(int id, bool notify) {
  for (size_t i = 0; i < mItems.size(); ++i) {
    if (mItems[i].id == id) {
      setSelectedIndex(static_cast<int>(i), notify);
      return;
    }
  }
}

// Never fails; with nothing selected the text is empty.
bool GuiComboBox::getValueText(std::string& out) const {
  out = getSelectedLabel();
  return true;
}

bool GuiComboBox::setValueText(const std::string& value) {
  // Empty text always clears the selection. An item whose label is empty therefore cannot be
  // selected by text.
  if (value.empty()) {
    setSelectedIndex(-1, false);
    return true;
  }
  for (size_t i = 0; i < mItems.size(); ++i) {
    if (mItems[i].label == value) {
      setSelectedIndex(static_cast<int>(i), true);
      return true;
    }
  }
  return false;
}

bool GuiComboBox::wantsRenderCache() const { return true; }

const char* GuiComboBox::className() const { return "GuiComboBox"; }

void GuiComboBox::refreshLayout() {}

// mClosedByRoot lives only until the next update. It marks just the press whose handling deleted
// the list, not later presses on the box.
void GuiComboBox::update(Uint32) { mClosedByRoot = false; }

void GuiComboBox::openDropDown() {
  // Positions the list relative to the window, directly under the box. With mX 130 and window mX
  // 100, the list's x is 30. Items are copied before the scrollbar layout so it sees the full
  // count. The window owns the list through openPopup; mDropDown only points at it.
  if (mDropDownOpen || !mWindow || mItems.empty()) return;
  auto* dd = new GuiComboBoxDropDown(mParent, mId, mX - mWindow->mX, mY + mHeight - mWindow->mY, mWidth,
                                     mDropDownHeight, mColor, mFont);
  dd->mOwner = this;
  for (const item& it : mItems) dd->addItem(it.id, it.label);
  dd->updateScrollbarsLayout();
  dd->setSelectedIndex(mSelected);
  mWindow->openPopup(dd);
  dd->mFocused = true;
  mDropDownOpen = true;
  mDropDown = dd;
  invalidate();
}

void GuiComboBox::closeDropDown(bool) {
  // State is cleared and mOwner detached before the popup closes, so the list cannot call back
  // into this box while being destroyed. Popups above it are closed first so that it is the top
  // popup when closeTopPopup runs.
  if (!mDropDownOpen || !mWindow) return;
  GuiComboBoxDropDown* dd = mDropDown;
  mDropDownOpen = false;
  mDropDown = nullptr;
  if (dd) {
    dd->mOwner = nullptr;
    // Popups opened on top of the list close with it.
    mWindow->closePopupsAfter(dd);
  }
  mWindow->closeTopPopup(false);
  // Opening the list stopped text input; give it back to the window's text fields.
  if (mWindow->mPopups.empty()) SDL_StartTextInput();
  invalidate();
}

void GuiComboBox::dropDownDeleted(GuiComboBoxDropDown* dropDown) {
  // A stale or foreign pointer is ignored. The flag tells handleEvent that the current press
  // already closed the list.
  if (mDropDown != dropDown) return;
  mDropDown = nullptr;
  mDropDownOpen = false;
  mClosedByRoot = true;
  invalidate();
}

void GuiComboBox::onDropDownSelected(int index) {
  // The change is dispatched while the list is still open; closing follows.
  setSelectedIndex(index, true);
  closeDropDown(false);
}

void GuiComboBox::loseFocus() {
  if (mDropDownOpen) closeDropDown(false);
}

void GuiComboBox::handleEvent(GuiEvent& event) {
  // Only raw SDL events are handled. A press outside the box drops focus but does not close an
  // open list here.
  if (event.type != GE_RawSDL || !event.raw) return;
  const SDL_Event& e = *event.raw;
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
    const int x = e.button.x, y = e.button.y;
    const bool inside = x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
    if (!inside) {
      mFocused = false;
      return;
    }
    mFocused = true;
    if (mDropDownOpen) {
      closeDropDown(false);
    } else if (mClosedByRoot) {
      // This very press closed the list (it lay outside every popup): a press on the
      // box closes an open list, it does not open a new one.
      mClosedByRoot = false;
    } else {
      openDropDown();
    }
    invalidate();
    return;
  }
  // Keys act only while focused and closed. Up moves one item toward the top and stops at index 0;
  // with no selection it does nothing.
  if (e.type == SDL_KEYDOWN && mFocused && !mDropDownOpen) {
    switch (e.key.keysym.sym) {
      case SDLK_RETURN:
      case SDLK_SPACE:
      case SDLK_DOWN:
        openDropDown();
        break;
      case SDLK_UP:
        if (mSelected > 0) setSelectedIndex(mSelected - 1, true);
        break;
      default:
        break;
    }
  }
}

void GuiComboBox::render(SDL_Renderer* renderer) {
  const int x = mX, y = mY, w = mWidth, h = mHeight;
  SDL_Rect box{x, y, w, h};
  SDL_SetRenderDrawColor(renderer, mColor.r, mColor.g, mColor.b, mColor.a);
  SDL_RenderFillRect(renderer, &box);
  SDL_SetRenderDrawColor(renderer, mBorderColor.r, mBorderColor.g, mBorderColor.b, mBorderColor.a);
  SDL_RenderDrawRect(renderer, &box);

  const std::string label = getSelectedLabel();
  if (mFont && !label.empty()) {
    if (SDL_Surface* s = TTF_RenderUTF8_Blended(mFont, label.c_str(), mTextColor)) {
      if (SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s)) {
        // The label is clipped before the arrow column with 3 pixels of margin on each side. For w
        // 120 and arrow 18, at most 96 pixels show, starting at x + 3.
        const int cut = std::min(s->w, std::max(0, w - mArrowWidth - 6));
        SDL_Rect src{0, 0, cut, s->h};
        SDL_Rect dst{x + 3, y + (h - s->h) / 2, cut, s->h};
        if (cut > 0) SDL_RenderCopy(renderer, t, &src, &dst);
        SDL_DestroyTexture(t);
      }
      SDL_FreeSurface(s);
    }
  }

  // The arrow column gets the darkened face colour and a one-pixel separator on its left edge.
  SDL_Rect arrowBox{x + w - mArrowWidth, y, mArrowWidth, h};
  SDL_SetRenderDrawColor(renderer, darker(mColor.r), darker(mColor.g), darker(mColor.b), mColor.a);
  SDL_RenderFillRect(renderer, &arrowBox);
  SDL_SetRenderDrawColor(renderer, mBorderColor.r, mBorderColor.g, mBorderColor.b, mBorderColor.a);
  SDL_RenderDrawLine(renderer, arrowBox.x, y, arrowBox.x, y + h - 1);

  const ComboArrowTexture& arrow = arrowFor(renderer);
  if (arrow.texture && arrow.w > 0 && arrow.h > 0 && mArrowWidth >= 5 && h >= 5) {
    // Fits the arrow inside a 2-pixel inset and never enlarges it. For h 12 and a 9x9 arrow the
    // scale is min(8/9, 14/9, 1) = 0.889, giving 8x8. For h 24 the scale is 1 and the arrow stays
    // 9x9.
    const float scale = std::min({static_cast<float>(h - 4) / static_cast<float>(arrow.h),
                                  static_cast<float>(mArrowWidth - 4) / static_cast<float>(arrow.w), 1.0f});
    const int dw = static_cast<int>(static_cast<float>(arrow.w) * scale + 0.5f);
    const int dh = static_cast<int>(static_cast<float>(arrow.h) * scale + 0.5f);
    // Centers the arrow in its column and vertically in the box.
    SDL_Rect dst{x + w - mArrowWidth + mArrowWidth / 2 - dw / 2, y + h / 2 - dh / 2, dw, dh};
    SDL_RenderCopy(renderer, arrow.texture, nullptr, &dst);
  }
}
