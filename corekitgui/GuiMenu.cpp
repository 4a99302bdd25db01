/*
 * Shows a popup column of menu items, draws their labels, mnemonics, shortcuts and submenu arrows,
 * and turns raw SDL keys, motion and clicks into hovering, submenus or commands. Each row is
 * lineHeight() pixels tall, so a y coordinate maps to an item index by division. Hovering a row
 * with a submenu creates a new GuiMenu, fills it through the item's builder and opens it as a
 * popup of the root window. mOpenSubmenu and mParentMenu link the two menus. Choosing a plain item
 * sends GUI_CMD_MENU and closes every popup.
 */
#include "GuiMenu.h"

#include "GuiEngine.h"
#include "GuiMenuBar.h"
#include "GuiMnemonic.h"
#include "GuiWindow.h"

#include <algorithm>
#include <utility>

namespace {

// Draws a label at (x, y) in the given colour and underlines its mnemonic in black.
// Returns the text height (0 when nothing was drawn).
void draw_label(SDL_Renderer* renderer, TTF_Font* font, const std::string& label, int x, int y,
                int lineHeight, SDL_Color color) {
  if (!font) return;
  std::string clean;
  int mOffset = -1, mLength = 0;
  // parse_mnemonic strips the "&" markers into clean and reports the byte offset and length of the
  // mnemonic inside clean; an offset of -1 means the label has none.
  parse_mnemonic(label, clean, mOffset, mLength);
  if (clean.empty()) return;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, clean.c_str(), color);
  if (!surface) return;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  const int tw = surface->w, th = surface->h;
  SDL_FreeSurface(surface);
  if (!texture) return;
  // Centres the text in its row; with lineHeight 25 and a text height of 19 the text starts 3
  // pixels below y.
  const int ty = y + (lineHeight - th) / 2;
  SDL_Rect dst{x, ty, tw, th};
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  // A new texture is made for every call and handed to GuiRetireTexture right after the copy.
  GuiRetireTexture(renderer, texture);
  if (mOffset >= 0 && mLength > 0) {
    int before = 0, charWidth = 0, unused = 0;
    // The underline starts after the width of the clean text before the mnemonic and spans the
    // width of the mnemonic's bytes, so a "&&" earlier in the label counts as one character.
    TTF_SizeUTF8(font, clean.substr(0, static_cast<size_t>(mOffset)).c_str(), &before, &unused);
    TTF_SizeUTF8(font, clean.substr(static_cast<size_t>(mOffset), static_cast<size_t>(mLength)).c_str(),
                 &charWidth, &unused);
    // The underline sits 2 pixels above the bottom of the drawn text.
    const int uy = ty + th - 2;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderDrawLine(renderer, x + before, uy, x + before + charWidth - 1, uy);
  }
}

// Width of a plain text in pixels; 0 without font or text.
int text_width(TTF_Font* font, const std::string& text) {
  int w = 0, h = 0;
  if (!font || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Room between the end of a label and the start of its shortcut, and after the shortcut.
constexpr int kShortcutGap = 32;
// Both updateHeight (for the width) and render (for the right alignment) use these two gaps, so
// changing one keeps the two in step.
constexpr int kShortcutRightMargin = 12;

}  // namespace

GuiMenu::GuiMenu(GuiObject* parent, int id, int x, int y, int w, int h, SDL_Color color,
                 std::string title, TTF_Font* font)
    : GuiObject(parent, id, x, y, w, h, color),
      mTitle(std::move(title)),
      mFont(font),
      mColor(color),
      mHovered(-1),
      mOwnedByBar(false),
      mParentMenu(nullptr),
      mParentIndex(-1),
      mOpenSubmenu(nullptr) {}

// The menu owns its items and deletes them here.
GuiMenu::~GuiMenu() {
  // Keep the links between a menu and its open submenu valid in both directions,
  // whichever of the two is deleted first.
  if (mParentMenu && mParentMenu->mOpenSubmenu == this) mParentMenu->mOpenSubmenu = nullptr;
  if (mOpenSubmenu && mOpenSubmenu->mParentMenu == this) mOpenSubmenu->mParentMenu = nullptr;
  for (GuiMenuItem* item : mItems) delete item;
  mItems.clear();
}

int GuiMenu::lineHeight() const {
  // Uses the font's line skip plus 5 and falls back to 25 when there is no font or the skip is not
  // positive.
  int lh = mFont ? TTF_FontLineSkip(mFont) + 5 : 0;
  return lh <= 0 ? 25 : lh;
}

void GuiMenu::updateHeight() {
  // The height is always rows times line height, so an empty menu is 0 pixels tall.
  mHeight = std::max(1, lineHeight()) * static_cast<int>(mItems.size());
  // A menu with shortcuts grows (never shrinks) so that no label runs into its shortcut.
  for (const GuiMenuItem* item : mItems) {
    if (item->mShortcut.empty()) continue;
    std::string clean;
    int offset = -1, length = 0;
    parse_mnemonic(item->mLabel, clean, offset, length);
    // The leading 8 matches the label's x + 8 in render; a 60-pixel label with a 40-pixel shortcut
    // needs 8 + 60 + 32 + 40 + 12 = 152 pixels.
    const int need = 8 + text_width(mFont, clean) + kShortcutGap + text_width(mFont, item->mShortcut) +
                     kShortcutRightMargin;
    mWidth = std::max(mWidth, need);
  }
}

// Gives the window rectangle of the first item whose automation name equals part; an empty name
// never matches.
bool GuiMenu::partRect(const std::string& part, SDL_Rect& out) const {
  if (part.empty()) return false;
  const int lh = std::max(1, lineHeight());
  for (size_t i = 0; i < mItems.size(); ++i) {
    if (mItems[i]->mName == part) {
      out = SDL_Rect{mX, mY + static_cast<int>(i) * lh, mWidth, lh};
      return true;
    }
  }
  return false;
}

bool GuiMenu::wantsRenderCache() const { return true; }

const char* GuiMenu::className() const { return "GuiMenu"; }

void GuiMenu::onMouseLeave() {
  mHovered = -1;
  invalidate();
}

// Without a root window, no submenu opens, no command is sent and no popup is closed.
GuiWindow* GuiMenu::root() const {
  if (mWindow) return mWindow;
  return dynamic_cast<GuiWindow*>(mParent);
}

void GuiMenu::setHovered(int index) {
  mHovered = index;
  // Closing the popups opened after this menu and forgetting mOpenSubmenu means moving by keyboard
  // never leaves the old row's submenu open.
  if (GuiWindow* r = root()) r->closePopupsAfter(this);
  mOpenSubmenu = nullptr;
  invalidate();
}

void GuiMenu::openSubmenu(int i, bool byKeyboard) {
  if (i < 0 || i >= static_cast<int>(mItems.size())) return;
  GuiWindow* r = root();
  if (!r) return;
  r->closePopupsAfter(this);
  const int lh = std::max(1, lineHeight());
  // The submenu is created with the root window as parent, overlaps this menu's right edge by 2
  // pixels and starts at the top of row i; it is 240 wide, and its height stays 0 until
  // updateHeight.
  GuiMenu* sub = new GuiMenu(r, -1, mX + mWidth - 2, mY + i * lh, 240, 0, mColor, "submenu", mFont);
  sub->mParentMenu = this;
  sub->mParentIndex = i;
  // The builder runs on every opening, so a submenu's items are rebuilt each time.
  if (mItems[static_cast<size_t>(i)]->mBuildSubmenu) mItems[static_cast<size_t>(i)]->mBuildSubmenu(*sub);
  sub->updateHeight();
  // Opening by keyboard hovers the first row so that arrows and Enter act on the submenu at once.
  if (byKeyboard && !sub->mItems.empty()) sub->mHovered = 0;
  r->openPopup(sub);
  mOpenSubmenu = sub;
  invalidate();
}

void GuiMenu::activateItem(int i, bool byKeyboard) {
  if (i < 0 || i >= static_cast<int>(mItems.size())) return;
  GuiMenuItem* item = mItems[static_cast<size_t>(i)];
  if (item->mHasSubmenu) {
    openSubmenu(i, byKeyboard);
    return;
  }
  GuiWindow* r = root();
  if (!r) return;
  // The command carries the item id and this menu as its source; only afterwards are all popups,
  // this one included, closed.
  r->dispatchCommand(GUI_CMD_MENU, item->mId, 0, this);
  r->closeAllPopups(true);
  invalidate();
}

void GuiMenu::handleKey(const SDL_KeyboardEvent& key) {
  if (mItems.empty()) return;
  const SDL_Keycode sym = key.keysym.sym;
  const int count = static_cast<int>(mItems.size());

  // Mnemonic letters, Shift allowed, not with Ctrl, Alt or GUI. Only single-byte
  // mnemonics can match a key code.
  if ((key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
    // Items are checked in list order, so when two items share a mnemonic the first one wins.
    for (int i = 0; i < count; ++i) {
      std::string clean;
      int off = -1, len = 0;
      parse_mnemonic(mItems[static_cast<size_t>(i)]->mLabel, clean, off, len);
      if (off < 0 || len != 1) continue;
      const int c = SDL_tolower(static_cast<unsigned char>(clean[static_cast<size_t>(off)]));
      // SDL letter key codes are lower-case ASCII, so only codes below 128 are compared, both
      // sides folded to lower case.
      if (sym >= 0 && sym < 128 && c == SDL_tolower(static_cast<int>(sym))) {
        activateItem(i, false);
        return;
      }
    }
  }

  switch (sym) {
    case SDLK_RETURN:
    case SDLK_SPACE:
    case SDLK_KP_ENTER:
      if (mHovered >= 0 && mHovered < count) activateItem(mHovered, true);
      break;
    case SDLK_ESCAPE:
      if (GuiWindow* r = root()) r->closeAllPopups(true);
      invalidate();
      break;
    case SDLK_DOWN:
      // Both directions wrap: with 3 items, Down from row 2 goes to 0 and Up from row 0 goes to 2;
      // with no row hovered, Down picks 0 and Up picks 2.
      setHovered(mHovered < 0 || mHovered >= count - 1 ? 0 : mHovered + 1);
      break;
    case SDLK_UP:
      setHovered(mHovered <= 0 || mHovered >= count ? count - 1 : mHovered - 1);
      break;
    case SDLK_RIGHT:
      if (mHovered >= 0 && mHovered < count && mItems[static_cast<size_t>(mHovered)]->mHasSubmenu) {
        openSubmenu(mHovered, true);
      } else if (!mParentMenu) {
        if (GuiWindow* r = root())
          if (GuiMenuBar* bar = r->findMenuBar()) bar->openNextTopMenu();
      }
      break;
    case SDLK_LEFT:
      if (mParentMenu) {
        // The parent's link is cleared before closing the top popup, so the parent never keeps a
        // pointer to the closed submenu.
        if (mParentMenu->mOpenSubmenu == this) mParentMenu->mOpenSubmenu = nullptr;
        if (GuiWindow* r = root()) r->closeTopPopup(true);
      } else if (GuiWindow* r = root()) {
        if (GuiMenuBar* bar = r->findMenuBar()) bar->openPrevTopMenu();
      }
      break;
    default:
      break;
  }
}

void GuiMenu::handleMotion(int x, int y) {
  (void)x;
  const int lh = std::max(1, lineHeight());
  const int count = static_cast<int>(mItems.size());
  // Only y decides the row; x is ignored here.
  const int rel = y - mY;
  if (count > 0 && rel >= 0 && rel < mHeight) {
    // With rel 60 and lh 25 the row is 2; the index is clamped to the last item.
    const int index = std::min(rel / lh, count - 1);
    // Staying on the same row does nothing, so a submenu is not recreated on every small motion.
    if (index == mHovered) return;
    mHovered = index;
    invalidate();
    if (GuiWindow* r = root()) r->closePopupsAfter(this);
    if (mItems[static_cast<size_t>(index)]->mHasSubmenu) {
      openSubmenu(index, false);
    } else {
      mOpenSubmenu = nullptr;
    }
    return;
  }
  // A pointer above or below the menu closes its submenus and clears the hover.
  if (GuiWindow* r = root()) r->closePopupsAfter(this);
  mOpenSubmenu = nullptr;
  mHovered = -1;
  invalidate();
}

void GuiMenu::handleButtonDown(int x, int y) {
  const int count = static_cast<int>(mItems.size());
  const int rel = y - mY;
  // A press that lies outside the menu's rectangle chooses nothing.
  if (count == 0 || rel < 0 || rel >= mHeight || x < mX || x >= mX + mWidth) return;
  const int index = std::min(rel / std::max(1, lineHeight()), count - 1);
  // Clicking a row that has a submenu does nothing.
  if (mItems[static_cast<size_t>(index)]->mHasSubmenu) return;  // submenus open by hovering
  activateItem(index, false);
}

void GuiMenu::handleEvent(GuiEvent& event) {
  // Only raw SDL events are handled; every other event type is ignored.
  if (event.type != GE_RawSDL || !event.raw) return;
  const SDL_Event& e = *event.raw;
  switch (e.type) {
    case SDL_KEYDOWN:
      handleKey(e.key);
      break;
    case SDL_MOUSEMOTION:
      handleMotion(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      handleButtonDown(e.button.x, e.button.y);
      break;
    default:
      break;
  }
}

void GuiMenu::render(SDL_Renderer* renderer) {
  const int lh = std::max(1, lineHeight());
  // Recomputing the size on every drawing keeps height and width in step with the items and the
  // font.
  updateHeight();
  const int x = mX, y = mY, w = mWidth, h = mHeight;
  SDL_Rect face{x, y, w, h};
  SDL_SetRenderDrawColor(renderer, mColor.r, mColor.g, mColor.b, mColor.a);
  SDL_RenderFillRect(renderer, &face);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderDrawLine(renderer, x, y + h - 1, x + w - 1, y + h - 1);

  const int count = static_cast<int>(mItems.size());
  if (mHovered >= 0 && mHovered < count) {
    const int iy = y + mHovered * lh;
    SDL_Rect hl{x + 1, iy, w - 2, lh};
    SDL_SetRenderDrawColor(renderer, 0, 0, 150, 255);
    SDL_RenderFillRect(renderer, &hl);
    SDL_SetRenderDrawColor(renderer, 160, 160, 200, 255);
    SDL_RenderDrawLine(renderer, x + 1, iy, x + w - 2, iy);
    SDL_RenderDrawLine(renderer, x + 1, iy + lh - 1, x + w - 2, iy + lh - 1);
  }

  for (int i = 0; i < count; ++i) {
    const GuiMenuItem* item = mItems[static_cast<size_t>(i)];
    const int iy = y + i * lh;
    const SDL_Color textColor = i == mHovered ? SDL_Color{255, 255, 255, 255} : SDL_Color{0, 0, 0, 255};
    draw_label(renderer, mFont, item->mLabel, x + 8, iy, lh, textColor);
    if (!item->mShortcut.empty()) {
      // Right-aligned and without mnemonic: a "&" in it is drawn as it stands.
      std::string shown;
      for (char c : item->mShortcut) shown += c == '&' ? std::string("&&") : std::string(1, c);
      // The width is measured on the raw shortcut, which equals the width draw_label gets after
      // turning the doubled "&&" back into "&", so the right edge lines up.
      const int sw = text_width(mFont, item->mShortcut);
      const SDL_Color shortcutColor =
          i == mHovered ? SDL_Color{255, 255, 255, 255} : SDL_Color{80, 80, 80, 255};
      draw_label(renderer, mFont, shown, x + w - kShortcutRightMargin - sw, iy, lh, shortcutColor);
    }
    if (item->mHasSubmenu) {
      // The arrow is a chevron 5 pixels wide and 8 pixels tall, centred on the row.
      const int cy = iy + lh / 2;
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderDrawLine(renderer, x + w - 15, cy - 4, x + w - 10, cy);
      SDL_RenderDrawLine(renderer, x + w - 15, cy + 4, x + w - 10, cy);
    }
  }
}
