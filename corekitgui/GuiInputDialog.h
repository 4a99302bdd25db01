// GuiInputDialog: the root of a window that asks for one line or several lines of
// text, with a prompt, a text control named "input" and the buttons "ok" and
// "cancel". GuiInputBox builds and opens one modally; the answer arrives later as
// GUI_CMD_MODAL_CLOSED whose source is the dialog, so the application reads
// getValue() before it destroys the window. Owned by its AppWindow record.
#pragma once

#include "GuiDialog.h"

#include <string>

class GuiButton;
class GuiTextCtrl;

enum {
  GUI_INPUT_NONE = 0,
  GUI_INPUT_MULTILINE = 1,
};

class GuiInputDialog : public GuiDialog {
 public:
  long mFlags;
  bool mWasAccepted;
  bool mInHandleEvent;
  GuiTextCtrl* mText;  // children of this root
  GuiButton* mOkButton;
  GuiButton* mCancelButton;

  GuiInputDialog(AppWindow* appWindow, int id, int x, int y, int w, int h, SDL_Color background,
                 const std::string& prompt, const std::string& initialText, long flags);

  // 213 pixels for a multi-line box, else 117.
  static int defaultHeight(long flags);

  std::string getValue() const;
  bool wasAccepted() const { return mWasAccepted; }

  // Return from outside the dialog's own event handling in a multi-line box whose
  // text has the focus breaks the line instead of accepting.
  void onAccept() override;
  void onCancel() override;
  const char* className() const override;
  void handleEvent(GuiEvent& event) override;
};

// Builds and opens an input box centred over the main window and focuses its text.
// Null when the window cannot be made.
GuiInputDialog* GuiInputBox(const std::string& prompt, const std::string& title, const std::string& initialText,
                            long flags);
