// GuiMessageBoxDialog: the root of a message window with word-wrapped text, an
// optional icon drawn with cairo and a row of answer buttons. GuiMessageBox builds
// and opens one; it returns at once and the answer arrives later as the command
// GUI_CMD_MODAL_CLOSED. Owned by its AppWindow record; the application destroys the
// window after the answer.
#pragma once

#include "GuiDialog.h"

#include <string>
#include <vector>

class GuiButton;

enum {
  GUI_MB_OK = 1,
  GUI_MB_CANCEL = 2,
  GUI_MB_YES = 4,
  GUI_MB_NO = 8,
  GUI_MB_OK_CANCEL = 3,
  GUI_MB_YES_NO = 12,
  GUI_MB_ICON_INFO = 256,
  GUI_MB_ICON_WARNING = 512,
  GUI_MB_ICON_ERROR = 1024,
  GUI_MB_ICON_QUESTION = 2048,
  GUI_MB_CENTER = 4096,
  GUI_MB_STAY_ON_TOP = 8192,
  GUI_MB_DEFAULT_BUTTON_1 = 65536,
  GUI_MB_DEFAULT_BUTTON_2 = 131072,
  GUI_MB_DEFAULT_BUTTON_3 = 262144,
};

// The answer a button id stands for: 0 Cancel, 1 Ok, 2 Yes, 3 No, any other Ok.
ModalResult GuiModalResultOfButton(int id);

// The message text broken into lines: at each "\n", and within a piece by words so
// that no line passes 40 bytes unless a single word does.
std::vector<std::string> GuiMessageBoxLines(const std::string& text);

class GuiMessageBoxDialog : public GuiDialog {
 public:
  long mFlags;
  ModalResult mResult;
  ModalResult mAcceptResult;  // answer of Return (the default button)
  ModalResult mCancelResult;  // answer of Escape
  GuiButton* mDefaultButton;  // owned by this root as a child
  bool mShowDefaultFrame;
  bool mInHandleEvent;
  SDL_Texture* mIconTexture;  // painted on first use; retired with the dialog

  GuiMessageBoxDialog(AppWindow* appWindow, int id, int x, int y, int w, int h, SDL_Color background, long flags);

  // Records the answer and, when modal, ends the dialog with it.
  void closeWith(ModalResult r);

  void onAccept() override;
  void onCancel() override;
  void onCommand(GuiEvent& event) override;
  const char* className() const override;
  void render(SDL_Renderer* renderer) override;
  void handleEvent(GuiEvent& event) override;
  ~GuiMessageBoxDialog() override;

 private:
  SDL_Texture* makeIcon(SDL_Renderer* renderer) const;
};

// Builds and opens a message box; x or y below 0 centres it over the main window.
// Null when the window cannot be made.
GuiMessageBoxDialog* GuiMessageBox(std::string text, std::string title, long flags, int x, int y);
