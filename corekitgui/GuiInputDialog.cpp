// GuiInputDialog and GuiInputBox: a modal window asking for text.
#include "GuiInputDialog.h"

#include "GuiButton.h"
#include "GuiEngine.h"
#include "GuiLabel.h"
#include "GuiTextCtrl.h"
#include "GuiTranslation.h"

#include <cstring>
#include <stdexcept>

// mWasAccepted stays false until onAccept runs, so any other ending reads as not accepted.
GuiInputDialog::GuiInputDialog(AppWindow* appWindow, int id, int x, int y, int w, int h, SDL_Color background,
                               const std::string& prompt, const std::string& initialText, long flags)
    : GuiDialog(appWindow, id, x, y, w, h, background),
      mFlags(flags),
      mWasAccepted(false),
      mInHandleEvent(false),
      mText(nullptr),
      mOkButton(nullptr),
      mCancelButton(nullptr) {
  // A multi-line box gets a 120-pixel text area instead of 24; the extra 96 pixels match
  // defaultHeight's 213 against 117.
  const bool multi = (flags & GUI_INPUT_MULTILINE) != 0;
  addChild(new GuiLabel(nullptr, -1, 12, 12, w - 24, 20, SDL_Color{0, 0, 0, 255}, prompt, GuiDefaultFont, 0));
  mText = addChild(new GuiTextCtrl(nullptr, -1, 12, 40, w - 24, multi ? 120 : 24, SDL_Color{255, 255, 255, 255},
                                   GuiDefaultFace, multi ? GuiTextCtrl::TEXT_MULTILINE : 0u));
  mText->setName("input");
  // Both buttons are 100 wide, 37 pixels above the bottom: OK spans w-220 to w-120, Cancel w-112
  // to w-12, leaving an 8-pixel gap and a 12-pixel right margin.
  mOkButton = addChild(new GuiButton(nullptr, GUI_ID_MODAL_OK, w - 220, h - 37, 100, 25,
                                     SDL_Color{192, 192, 192, 255}, GuiTr("OK"), GuiDefaultFont, 0));
  mOkButton->setName("ok");
  mCancelButton = addChild(new GuiButton(nullptr, GUI_ID_MODAL_CANCEL, w - 112, h - 37, 100, 25,
                                         SDL_Color{192, 192, 192, 255}, GuiTr("Cancel"), GuiDefaultFont, 0));
  mCancelButton->setName("cancel");
  mText->appendText(initialText);
}

int GuiInputDialog::defaultHeight(long flags) { return (flags & GUI_INPUT_MULTILINE) ? 213 : 117; }

std::string GuiInputDialog::getValue() const {
  std::string out;
  if (mText) mText->getValueText(out);
  return out;
}

const char* GuiInputDialog::className() const { return "GuiInputDialog"; }

void GuiInputDialog::onAccept() {
  // mInHandleEvent is set while the dialog's own handleEvent runs, so this redirection only
  // happens when onAccept is reached from outside that handling.
  if (!mInHandleEvent && (mFlags & GUI_INPUT_MULTILINE) && mText && mText->mFocused) {
    // Return typed into a multi-line text breaks the line; only the OK button (or
    // Return outside the text) accepts.
    SDL_Event key;
    // Zeroing leaves modifiers and scancode clear, so the text control sees a bare Return and
    // inserts the line break as if typed.
    std::memset(&key, 0, sizeof(key));
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_RETURN;
    GuiEvent event;
    event.type = GE_RawSDL;
    event.window_id = 0;
    event.raw = &key;
    event.mId = -1;
    mText->handleEvent(event);
    return;
  }
  // Set before endModal, so it is already true for whatever endModal triggers.
  mWasAccepted = true;
  endModal(static_cast<int>(ModalResult::Ok));
}

void GuiInputDialog::onCancel() {
  mWasAccepted = false;
  endModal(static_cast<int>(ModalResult::Cancel));
}

void GuiInputDialog::handleEvent(GuiEvent& event) {
  // Brackets the base handling so onAccept can tell whether it was reached from inside it.
  mInHandleEvent = true;
  GuiWindow::handleEvent(event);
  mInHandleEvent = false;
}

GuiInputDialog* GuiInputBox(const std::string& prompt, const std::string& title, const std::string& initialText,
                            long flags) {
  GuiEngine* engine = GlobalGuiEngine;
  // Without the engine or the main window no box is made.
  if (!engine || !MainAppWindow) return nullptr;
  const int w = 420;
  const int h = GuiInputDialog::defaultHeight(flags);
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  // The centring placeholders are replaced by the engine's position before the window exists.
  engine->resolveDialogPosition(x, y, w, h);
  AppWindow* rec = nullptr;
  try {
    rec = engine->createBareAppWindow(engine, title, x, y, w, h, SDL_WINDOW_SHOWN);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
  auto* root = new GuiInputDialog(rec, -1, 0, 0, w, h, SDL_Color{200, 200, 200, 255}, prompt, initialText, flags);
  rec->main_window = root;
  // On failure everything made so far is torn down: the root, then the renderer after
  // OnRendererDestroyed is told of it, the window and the record.
  if (!engine->finishAppWindow(rec, title, w, h)) {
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
  engine->openModal(root);
  // Focus is given only after the dialog is attached and opened as modal.
  root->setFocus(root->mText);
  // A menu closed earlier may have stopped the window system's text input.
  SDL_StartTextInput();
  return root;
}
