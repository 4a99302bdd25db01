// DocumentCommands: the file commands of the main window (new, open, save, save as,
// recent files, quit, a dropped file) and what keeps a person's work safe around
// them: the question about unsaved changes, the error boxes, the recent-file list and
// paths in the settings, the desktop title and the recovery file. Owned by the
// application object; the engine, the editor panel, the map and the settings belong
// to others. Every dialog it opens is modal and answers later through takeAnswer.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

class GuiEngine;
class GuiObject;
class GuiMessageBoxDialog;
class GuiFileDialog;
class VelmarisPanel;
class Map;
class Document;
class BackgroundWrite;

class DocumentCommands {
 public:
  // What happens once the unsaved changes are dealt with.
  enum class Action { None, New, Open, OpenPath, Quit };

  DocumentCommands(GuiEngine* engine, VelmarisPanel* panel, Document* document);
  // Waits for a save or recovery copy still being written and logs its outcome.
  ~DocumentCommands();
  DocumentCommands(const DocumentCommands&) = delete;
  DocumentCommands& operator=(const DocumentCommands&) = delete;

  // The folder the program was started from: a new document's first folder to save in.
  void setStartFolder(const std::string& folder) { mStartFolder = folder; }
  // Recovery files in `folder` (empty: none), written at most every intervalMs.
  void setRecovery(const std::string& folder, Uint32 intervalMs);

  // --- commands; each asks first when the diagram has unsaved changes ---
  void newDocument();
  void open();
  // Opens a known file (a recent entry, a dropped file).
  void openPath(const std::string& path);
  // Opens entry `index` (0 = most recent) of the recent-file list; an entry whose
  // file is gone gets a message and leaves the list.
  void openRecent(int index);
  // Saves to the document's file; an unnamed document goes to saveAs. The file is
  // written in the background; its outcome arrives with a later update().
  void save();
  void saveAs();
  void quit();
  // The window's close button: true when the program may end now; otherwise the
  // question has been asked (or a dialog is already open) and the program stays.
  bool closeRequested();

  // A modal dialog has closed; true when it was one of these commands' dialogs.
  bool takeAnswer(GuiObject* source, int result);

  // Once per frame: takes the outcome of a save written in the background (an error
  // box when it failed), keeps the desktop title up to date and writes the recovery
  // file when it is due.
  void update(Uint32 now);
  // A save was started and its outcome has not been taken yet (it may still be
  // written). The screenplay runner waits with its next step while this holds.
  bool savePending() const;
  // Waits until the files being written (a save, a recovery copy) are on disk and
  // takes their outcomes as update() does. False when the save failed.
  bool finishSaves();
  // A termination signal: writes the recovery file at once (no question).
  void terminating();
  // At start: a recovery file newer than the document brings a question to restore it.
  void offerRecovery();

  // "Unbenannt" or the file name of the document.
  std::string documentName() const;
  // "NAME – Velmaris", with a leading "*" while modified.
  std::string desktopTitle() const;
  // One of the dialogs of these commands is open.
  bool busy() const;

 private:
  Map* map() const;
  // Runs `action` now, without asking.
  void perform(Action action, const std::string& path);
  // Asks about unsaved changes, or performs at once when there are none.
  void request(Action action, const std::string& path);
  void askToSave();
  void openChooser(bool saveMode);
  // Whether the command that saves goes on at once (Background: the outcome is
  // taken by a later update) or needs the file written first (Wait: a question's
  // Yes, a chooser whose action follows the save).
  enum class SaveMode { Background, Wait };
  // Starts saving to `path` (".vlm" appended when missing). With Wait the outcome
  // is taken before it returns: false when the save failed. With Background true.
  bool saveTo(const std::string& path, SaveMode mode);
  // How the outcome of a save is told: with the error box, or only in the log (at
  // the end of the program).
  enum class Report { Box, LogOnly };
  // Takes the outcome of a pending save (waiting for it): the recovery copy, the
  // settings and the recent-file list on success, the log line and (with
  // Report::Box) the error box on failure. True unless the save failed.
  bool settleSave(Report report);
  // Starts writing the recovery copy in the background; takes a finished one.
  void startRecoveryWrite(Map* m);
  void settleRecoveryWrite(bool wait);
  bool loadFile(const std::string& path);
  void showError(const std::string& text);
  void discardRecovery();
  std::string recoveryFile() const;
  std::string chooserFolder(bool saveMode) const;

  GuiEngine* mEngine;
  VelmarisPanel* mPanel;
  Document* mDocument;
  std::string mStartFolder;
  std::string mRecoveryFolder;
  Uint32 mRecoveryInterval = 30000;
  Uint32 mLastRecoveryWrite = 0;
  uint64_t mRecoveryRevision = 0;
  bool mRecoveryWritten = false;
  // The recovery copy being written, and the revision it holds.
  std::unique_ptr<BackgroundWrite> mRecoveryWrite;
  uint64_t mRecoveryWriteRevision = 0;

  // The action waiting for the answer of the question or of a chooser.
  Action mPending = Action::None;
  std::string mPendingPath;
  GuiMessageBoxDialog* mQuestion = nullptr;
  GuiMessageBoxDialog* mRestoreQuestion = nullptr;
  GuiMessageBoxDialog* mErrorBox = nullptr;
  GuiFileDialog* mChooser = nullptr;
  bool mChooserSaves = false;
  std::string mRestoreFile;

  std::string mShownTitle;
};
