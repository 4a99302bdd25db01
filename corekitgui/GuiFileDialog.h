// GuiFileDialog: a modal file chooser in a window of its own, to pick a file to open
// or a name to save under. Like the input box it does not block: GuiFileBox builds
// and opens it and returns; the answer arrives as GUI_CMD_MODAL_CLOSED whose source
// is the dialog, and the chosen absolute path (its real bytes) can be read with
// getPath() until the application destroys the window. Owned by its AppWindow record.
//
// Parts, each with an automation name: "path" (the shown folder, editable; Return
// goes there), "files" (the folder's entries), "filename", "ok", "cancel" and
// "message". The rows of the list can be addressed as "files.<entry text>".
#pragma once

#include "GuiDialog.h"
#include "GuiFolderListing.h"

#include <string>
#include <vector>

class GuiButton;
class GuiLabel;
class GuiListCtrl;
class GuiTextCtrl;

class GuiFileDialog : public GuiDialog {
 public:
  enum class Mode { Open, Save };

  static constexpr int kWidth = 520;
  static constexpr int kHeight = 400;

  GuiFileDialog(AppWindow* appWindow, int id, int x, int y, int w, int h, SDL_Color background, Mode mode,
                const std::string& startDir, const std::vector<std::string>& extensions,
                const std::string& initialName);

  Mode mode() const { return mMode; }
  bool wasAccepted() const { return mWasAccepted; }
  // The chosen absolute path; empty until the dialog was accepted.
  const std::string& getPath() const { return mPath; }
  // The folder shown now (absolute, real bytes).
  const std::string& folder() const { return mDir; }
  const std::vector<GuiFolderEntry>& entries() const { return mEntries; }
  const std::string& message() const { return mMessageText; }

  // Shows another folder. When it cannot be read, the message says why and the
  // current folder stays.
  bool showFolder(const std::string& dir);
  void goUp();

  // Return, or the "ok" button: acts on the part that has focus. In "path" it goes
  // to the typed folder; in "files" it enters the selected folder or takes the
  // selected file; elsewhere it checks the file name and answers when it is fine.
  void onAccept() override;
  void onCancel() override;

  bool findPart(const std::string& part, GuiObject*& owner, SDL_Rect& out) override;
  const char* className() const override;
  void handleEvent(GuiEvent& event) override;

  GuiTextCtrl* pathField() const { return mPathText; }
  GuiListCtrl* fileList() const { return mList; }
  GuiTextCtrl* nameField() const { return mNameText; }

 private:
  void fillList();
  void showMessage(const std::string& text);
  void activate(int index);
  void listClicked(int index, bool doubleClick);
  void moveSelection(int index);
  void focusNext(int direction);
  void goToTypedPath();
  void acceptName();
  void answer(const std::string& path);
  // The real bytes for a name typed or picked in the shown folder.
  std::string realName(const std::string& text) const;

  Mode mMode;
  std::vector<std::string> mExtensions;
  std::string mDir;
  std::vector<GuiFolderEntry> mEntries;  // parallel to the list's items
  std::string mPath;
  bool mWasAccepted = false;
  std::string mOverwritePending;  // path whose overwrite warning was shown
  std::string mMessageText;
  int mLastClickIndex = -1;
  Uint32 mLastClickTicks = 0;

  GuiTextCtrl* mPathText = nullptr;
  GuiListCtrl* mList = nullptr;
  GuiTextCtrl* mNameText = nullptr;
  GuiLabel* mMessage = nullptr;
  GuiButton* mOkButton = nullptr;
  GuiButton* mCancelButton = nullptr;
};

// Builds and opens a file chooser over the main window. An empty title uses the
// translated "Open" or "Save"; an empty start folder the working directory.
// Extensions look like ".vlm"; the first one is appended to a saved name without
// one. Null when the window cannot be made.
GuiFileDialog* GuiFileBox(GuiFileDialog::Mode mode, const std::string& title, const std::string& startDir,
                          const std::vector<std::string>& extensions, const std::string& initialName);
