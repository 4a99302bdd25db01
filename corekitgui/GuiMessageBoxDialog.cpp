// GuiMessageBoxDialog and GuiMessageBox: message windows with wrapped text, an icon
// painted with cairo and answer buttons.
#include "GuiMessageBoxDialog.h"

#include "GuiButton.h"
#include "GuiEngine.h"
#include "GuiLabel.h"
#include "GuiTranslation.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>


namespace {

// Lines wrap by byte count, so text with multi-byte UTF-8 characters wraps after fewer visible
// characters.
constexpr size_t kWrapBytes = 40;
constexpr long kIconFlags = GUI_MB_ICON_INFO | GUI_MB_ICON_WARNING | GUI_MB_ICON_ERROR | GUI_MB_ICON_QUESTION;

// label is passed through GuiTr when the button is made; name becomes the button's automation
// name.
struct ButtonSpec {
  int id;
  const char* label;
  const char* name;
};

}  // namespace

// Any id other than Cancel, Yes and No, the OK id among them, maps to Ok.
ModalResult GuiModalResultOfButton(int id) {
  switch (id) {
    case GUI_ID_MODAL_CANCEL:
      return ModalResult::Cancel;
    case GUI_ID_MODAL_YES:
      return ModalResult::Yes;
    case GUI_ID_MODAL_NO:
      return ModalResult::No;
    default:
      return ModalResult::Ok;
  }
}

// Splits the text at each "\n" and wraps every piece greedily by words; runs of whitespace
// collapse to one space, an empty piece gives an empty line, and empty text gives exactly one
// empty line.
std::vector<std::string> GuiMessageBoxLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string piece = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (piece.empty()) {
      lines.emplace_back();
    } else {
      std::istringstream words(piece);
      std::string word, line;
      bool any = false;
      while (words >> word) {
        if (!any) {
          line = word;
          any = true;
        } else if (line.size() + word.size() + 1 > kWrapBytes) {
          lines.push_back(line);
          line = word;
        } else {
          line += ' ';
          line += word;
        }
      }
      // A piece of only spaces yields one empty line.
      lines.push_back(any ? line : std::string());
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// ---------------------------------------------------------------------------

GuiMessageBoxDialog::GuiMessageBoxDialog(AppWindow* appWindow, int id, int x, int y, int w, int h,
                                         SDL_Color background, long flags)
    : GuiDialog(appWindow, id, x, y, w, h, background),
      mFlags(flags),
      mResult(ModalResult::None),
      mAcceptResult(ModalResult::Ok),
      mCancelResult(ModalResult::Cancel),
      mDefaultButton(nullptr),
      mShowDefaultFrame(false),
      mInHandleEvent(false),
      mIconTexture(nullptr) {}

GuiMessageBoxDialog::~GuiMessageBoxDialog() {
  // The icon texture is handed to GuiRetireTexture with the app window's renderer, or null when
  // there is no app window.
  if (mIconTexture) GuiRetireTexture(mAppWindow ? mAppWindow->renderer : nullptr, mIconTexture);
  mIconTexture = nullptr;
}

const char* GuiMessageBoxDialog::className() const { return "GuiMessageBoxDialog"; }

// The result is stored before endModal so that it is set when the modal loop sees the end code.
void GuiMessageBoxDialog::closeWith(ModalResult r) {
  mResult = r;
  endModal(static_cast<int>(r));
}

// While an event passes through handleEvent, accepting closes with Ok; otherwise it closes with
// the default button's result.
void GuiMessageBoxDialog::onAccept() { closeWith(mInHandleEvent ? ModalResult::Ok : mAcceptResult); }

void GuiMessageBoxDialog::onCancel() { closeWith(mCancelResult); }

void GuiMessageBoxDialog::onCommand(GuiEvent& event) {
  if (event.type != GE_Command || event.cmd.cmd_id != GUI_CMD_BUTTON) return;
  // Only Yes and No buttons are handled here; other button ids are ignored.
  if (event.cmd.source_id == GUI_ID_MODAL_YES)
    closeWith(ModalResult::Yes);
  else if (event.cmd.source_id == GUI_ID_MODAL_NO)
    closeWith(ModalResult::No);
}

void GuiMessageBoxDialog::handleEvent(GuiEvent& event) {
  // The flag marks the span of the base class's event handling, which onAccept reads.
  mInHandleEvent = true;
  GuiWindow::handleEvent(event);
  mInHandleEvent = false;
}

SDL_Texture* GuiMessageBoxDialog::makeIcon(SDL_Renderer* renderer) const {
  // Without an icon flag or renderer no texture is made, and render will call this again on the
  // next drawing.
  if (!(mFlags & kIconFlags) || !renderer) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_width(cr, 3.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  auto dot = [cr](double x, double y) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
  };
  auto stroke = [cr](double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
  };
  auto disc = [cr](double r, double g, double b) {
    cairo_set_source_rgb(cr, r, g, b);
    cairo_arc(cr, 16, 16, 15, 0, 2 * M_PI);
    cairo_fill(cr);
  };
  // Error wins over warning, then question; with only the info flag the info icon is the fallback.
  if ((mFlags & GUI_MB_ICON_WARNING) && !(mFlags & GUI_MB_ICON_ERROR)) {
    cairo_set_source_rgb(cr, 0.95, 0.7, 0.1);
    cairo_move_to(cr, 16, 1);
    cairo_line_to(cr, 31, 30);
    cairo_line_to(cr, 1, 30);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    stroke(16, 11, 16, 20);
    dot(16, 25);
  } else if (mFlags & GUI_MB_ICON_ERROR) {
    disc(0.8, 0.12, 0.12);
    cairo_set_source_rgb(cr, 1, 1, 1);
    stroke(10, 10, 22, 22);
    stroke(22, 10, 10, 22);
  } else if (mFlags & GUI_MB_ICON_QUESTION) {
    disc(0.15, 0.4, 0.8);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, 16, 12.5, 5, -M_PI, M_PI / 3);
    cairo_line_to(cr, 16, 20);
    cairo_stroke(cr);
    dot(16, 25);
  } else {
    disc(0.15, 0.4, 0.8);
    cairo_set_source_rgb(cr, 1, 1, 1);
    dot(16, 9);
    stroke(16, 15, 16, 24);
  }
  cairo_destroy(cr);
  // Flushing before reading the pixels makes cairo finish its drawing into the image data.
  cairo_surface_flush(surface);
  SDL_Texture* texture = nullptr;
  // The SDL surface wraps cairo's pixel data without copying, so the cairo surface may be
  // destroyed only after the texture has been made; cairo's ARGB32 and SDL's ARGB8888 are both
  // packed 32-bit pixels in native order.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surface), 32, 32, 32,
                                                      cairo_image_surface_get_stride(surface),
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (s) {
    texture = SDL_CreateTextureFromSurface(renderer, s);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);
  }
  cairo_surface_destroy(surface);
  return texture;
}

void GuiMessageBoxDialog::render(SDL_Renderer* renderer) {
  GuiWindow::render(renderer);
  if (!renderer) return;
  if (!mIconTexture) mIconTexture = makeIcon(renderer);
  if (mIconTexture) {
    SDL_Rect dst{mX + 16, mY + 16, 32, 32};
    SDL_RenderCopy(renderer, mIconTexture, nullptr, &dst);
  }
  // The default frame is drawn two and three pixels outside the default button, and only when
  // there is more than one button.
  if (mDefaultButton && mShowDefaultFrame) {
    SDL_SetRenderDrawColor(renderer, 32, 96, 208, 255);
    for (int grow = 2; grow <= 3; ++grow) {
      SDL_Rect r{mDefaultButton->mX - grow, mDefaultButton->mY - grow, mDefaultButton->mWidth + 2 * grow,
                 mDefaultButton->mHeight + 2 * grow};
      SDL_RenderDrawRect(renderer, &r);
    }
  }
}

// ---------------------------------------------------------------------------

GuiMessageBoxDialog* GuiMessageBox(std::string text, std::string title, long flags, int x, int y) {
  GuiEngine* engine = GlobalGuiEngine;
  // Without an engine or main window no box is made and null is returned.
  if (!engine || !MainAppWindow) return nullptr;

  // Buttons are laid out as Yes, No, then OK only when neither was asked for, and Cancel last.
  std::vector<ButtonSpec> buttons;
  if (flags & GUI_MB_YES) buttons.push_back({GUI_ID_MODAL_YES, "Yes", "yes"});
  if (flags & GUI_MB_NO) buttons.push_back({GUI_ID_MODAL_NO, "No", "no"});
  if (buttons.empty()) buttons.push_back({GUI_ID_MODAL_OK, "OK", "ok"});
  if (flags & GUI_MB_CANCEL) buttons.push_back({GUI_ID_MODAL_CANCEL, "Cancel", "cancel"});

  const std::vector<std::string> lines = GuiMessageBoxLines(text);
  size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  const bool icon = (flags & kIconFlags) != 0;
  const int iconOffset = icon ? 44 : 0;
  // About 8 pixels per byte of the longest line, capped at 420: a 30-byte line with no icon gives
  // 240, and two buttons give 212, so W = max(240 + 32, 320) = 320.
  const int textWidth = std::min(static_cast<int>(std::min<size_t>(longest, 1000)) * 8, 420) + iconOffset;
  const int n = static_cast<int>(buttons.size());
  const int buttonsWidth = n * 100 + (n - 1) * 12;
  const int W = std::max(std::max(textWidth, buttonsWidth) + 32, 320);
  int textHeight = 20 * static_cast<int>(lines.size());
  if (icon) textHeight = std::max(textHeight, 32);
  // Two lines give 40 + 75 = 115, which the minimum raises to 130.
  const int H = std::max(textHeight + 75, 130);

  if (flags & GUI_MB_CENTER) {
    x = SDL_WINDOWPOS_CENTERED;
    y = SDL_WINDOWPOS_CENTERED;
  } else {
    SDL_Rect area{0, 0, 0, 0};
    bool haveArea = false;
    if (MainAppWindow->window) {
      const int display = SDL_GetWindowDisplayIndex(MainAppWindow->window);
      haveArea = display >= 0 && SDL_GetDisplayUsableBounds(display, &area) == 0;
    }
    // A negative coordinate centres the window; otherwise it counts from the usable area of the
    // main window's display when that area is known.
    x = x < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : (haveArea ? x + area.x : x);
    y = y < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : (haveArea ? y + area.y : y);
  }
  // placedX and placedY keep the request from before resolveDialogPosition.
  const int placedX = x, placedY = y;
  engine->resolveDialogPosition(x, y, W, H);

  AppWindow* rec = nullptr;
  try {
    // A runtime_error from creating the window makes the call return null.
    rec = engine->createBareAppWindow(engine, title, x, y, W, H, SDL_WINDOW_SHOWN);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
  auto* root = new GuiMessageBoxDialog(rec, -1, 0, 0, W, H, SDL_Color{200, 200, 200, 255}, flags);
  rec->main_window = root;
  // On failure everything is torn down in reverse: the dialog, the renderer after
  // OnRendererDestroyed, the window, and the record itself.
  if (!engine->finishAppWindow(rec, title, W, H)) {
    delete root;
    if (rec->renderer) {
      OnRendererDestroyed(rec->renderer);
      SDL_DestroyRenderer(rec->renderer);
    }
    if (rec->window) SDL_DestroyWindow(rec->window);
    delete rec;
    return nullptr;
  }
  engine->attachDialog(rec);
  if (flags & GUI_MB_STAY_ON_TOP) SDL_SetWindowAlwaysOnTop(rec->window, SDL_TRUE);
  int realX = 0, realY = 0;
  SDL_GetWindowPosition(rec->window, &realX, &realY);
  std::printf("After create: requested=(%d,%d), real=(%d,%d)\n", placedX, placedY, realX, realY);

  for (size_t i = 0; i < lines.size(); ++i) {
    // One label per wrapped line, 20 pixels apart and shifted right by the icon's room, with ids
    // counting up from 1000.
    root->addChild(new GuiLabel(nullptr, 1000 + static_cast<int>(i), 16 + iconOffset, 16 + 20 * static_cast<int>(i),
                                W - 32 - iconOffset, 20, SDL_Color{80, 180, 80, 255}, lines[i], GuiDefaultFont, 0));
  }

  int defaultIndex = 0;
  // The third-button flag overrides the second; a flag naming a button that does not exist keeps
  // the first one.
  if ((flags & GUI_MB_DEFAULT_BUTTON_2) && n >= 2) defaultIndex = 1;
  if ((flags & GUI_MB_DEFAULT_BUTTON_3) && n >= 3) defaultIndex = 2;
  bool hasCancel = false, hasNo = false;
  for (const ButtonSpec& b : buttons) {
    hasCancel |= b.id == GUI_ID_MODAL_CANCEL;
    hasNo |= b.id == GUI_ID_MODAL_NO;
  }
  // Closing by cancel yields Cancel if there is a Cancel button, else No if there is a No button,
  // else the first button's result.
  root->mCancelResult = hasCancel ? ModalResult::Cancel
                        : hasNo   ? ModalResult::No
                                  : GuiModalResultOfButton(buttons.front().id);

  for (int i = 0; i < n; ++i) {
    const ButtonSpec& spec = buttons[static_cast<size_t>(i)];
    // The row of buttons is centred with a 112-pixel pitch: with W 320 and two buttons, they start
    // at x 54 and 166.
    auto* b = root->addChild(new GuiButton(nullptr, spec.id, (W - buttonsWidth) / 2 + 112 * i, H - 41, 100, 25,
                                           SDL_Color{192, 192, 192, 255}, GuiTr(spec.label), GuiDefaultFont, 0));
    b->setName(spec.name);
    if (i == defaultIndex) {
      root->mDefaultButton = b;
      // Accepting then gives the same result as pressing the default button.
      root->mAcceptResult = GuiModalResultOfButton(spec.id);
      root->mShowDefaultFrame = n > 1;
    }
  }

  engine->openModal(root);
  SDL_GetWindowPosition(rec->window, &realX, &realY);
  std::printf("After openModal: real=(%d,%d)\n", realX, realY);
  return root;
}
