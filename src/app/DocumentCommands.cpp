/*
 * Drives the file commands as a small state machine run from the GUI loop. request checks for
 * unsaved changes and either performs the action at once or opens a question, keeping the action
 * in mPending and mPendingPath. takeAnswer later receives each closed dialog by pointer and
 * continues the kept action through perform, saveTo or loadFile. Saves run through Document as a
 * background write whose outcome settleSave collects, either when update sees it written or before
 * any command that depends on the modified state. update also refreshes the desktop title and
 * starts a throttled background recovery copy, which settleRecoveryWrite collects.
 */
#include "DocumentCommands.h"

#include "BackgroundWrite.h"
#include "Document.h"

#include "GuiDialog.h"
#include "GuiEngine.h"
#include "GuiFileDialog.h"
#include "GuiMessageBoxDialog.h"
#include "Document.h"
#include "GuiWindow.h"
#include "Map.h"
#include "MapWriter.h"
#include "SafeFile.h"
#include "RecentFiles.h"
#include "RecoveryFile.h"
#include "Settings.h"
#include "VelmarisPanel.h"
#include "corekitc.h"
#include "global.h"


#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kUnnamed = "Unbenannt";
const char* const kQuestionTitle = "Ungespeicherte Änderungen";
const char* const kErrorTitle = "Fehler";
const char* const kRestoreTitle = "Wiederherstellen";

// "a/b/c.vlm" gives "c.vlm"; a path without '/' is returned whole.
std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/x.vlm" gives "/", "a/b.vlm" gives "a", and a bare name gives an empty string, which isFolder
// rejects.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The error_code overload keeps a missing or unreadable path from throwing; such a path counts as
// not a folder.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::u8path(path), ec);
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::u8path(path), ec);
}

// Case-insensitive, so "Plan.VLM" keeps its name while "plan" becomes "plan.vlm" in saveTo.
bool hasVlmSuffix(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".vlm";
}

}  // namespace

DocumentCommands::DocumentCommands(GuiEngine* engine, VelmarisPanel* panel, Document* document)
    : mEngine(engine), mPanel(panel), mDocument(document) {}

DocumentCommands::~DocumentCommands() {
  // The program ends (or the window object goes): nothing is left half written,
  // and the outcome still reaches the log.
  settleSave(Report::LogOnly);
  // The recovery write is waited for as well, so its outcome is logged before mRecoveryWrite is
  // destroyed with this object.
  settleRecoveryWrite(true);
}

void DocumentCommands::setRecovery(const std::string& folder, Uint32 intervalMs) {
  mRecoveryFolder = folder;
  mRecoveryInterval = intervalMs;
  // Starting the clock here means the first recovery copy comes no sooner than intervalMs after
  // this call.
  mLastRecoveryWrite = GuiTicks();
}

Map* DocumentCommands::map() const { return mDocument ? mDocument->map() : nullptr; }

std::string DocumentCommands::documentName() const {
  const Map* m = map();
  // Also used when there is no map at all.
  if (!m || m->mFilename.empty()) return kUnnamed;
  return baseName(m->mFilename);
}

std::string DocumentCommands::desktopTitle() const {
  const Map* m = map();
  const bool modified = m && m->isModified();
  return std::string(modified ? "*" : "") + documentName() + " – Velmaris";
}

bool DocumentCommands::savePending() const { return mDocument && mDocument->savePending(); }

bool DocumentCommands::finishSaves() {
  settleRecoveryWrite(true);
  return settleSave(Report::Box);
}

bool DocumentCommands::busy() const {
  // The engine's own modal window counts too, so a dialog opened elsewhere also stops these
  // commands.
  return mQuestion || mRestoreQuestion || mErrorBox || mChooser || (mEngine && mEngine->mModalWindow);
}

// --- commands ---------------------------------------------------------------

void DocumentCommands::newDocument() { request(Action::New, std::string()); }

void DocumentCommands::open() { request(Action::Open, std::string()); }

void DocumentCommands::openPath(const std::string& path) { request(Action::OpenPath, path); }

void DocumentCommands::openRecent(int index) {
  // Settled first: a failed save shows its error box, which makes busy() true, so the recent entry
  // is not opened over it.
  settleSave(Report::Box);
  if (!GlobalSettings || index < 0 || index >= kRecentFileCount || busy()) return;
  const std::string path = GlobalSettings->mRecentFile[index];
  if (path.empty()) return;
  if (!isFile(path)) {
    CK_WARN("Recent file %s no longer exists", path.c_str());
    // The stale entry leaves the settings' recent list before the message is shown.
    recentFilesRemove(GlobalSettings->mRecentFile, path);
    showError("Die Datei „" + baseName(path) + "“ gibt es nicht mehr.");
    return;
  }
  request(Action::OpenPath, path);
}

void DocumentCommands::save() {
  // A save still being written ends first; when it failed, its error box is what
  // the person sees, and this save does not start.
  settleSave(Report::Box);
  if (busy() || !map()) return;
  if (map()->mFilename.empty()) {
    saveAs();
    return;
  }
  saveTo(map()->mFilename, SaveMode::Background);
}

void DocumentCommands::saveAs() {
  settleSave(Report::Box);
  if (busy()) return;
  // An empty mPending marks the chooser as a plain Save as, which takeAnswer saves in the
  // background with no action following.
  mPending = Action::None;
  openChooser(true);
}

void DocumentCommands::quit() { request(Action::Quit, std::string()); }

bool DocumentCommands::closeRequested() {
  settleSave(Report::Box);
  if (busy()) return false;
  // Only an unmodified or absent map lets the window close now; otherwise the Quit question is
  // asked and its Yes or No later ends through perform(Quit) and the engine shutdown.
  if (!map() || !map()->isModified()) return true;
  request(Action::Quit, std::string());
  return false;
}

void DocumentCommands::request(Action action, const std::string& path) {
  // Whether there are unsaved changes is known once a save being written is done.
  settleSave(Report::Box);
  if (busy()) return;
  if (map() && map()->isModified()) {
    // Kept until takeAnswer receives the question's result.
    mPending = action;
    mPendingPath = path;
    askToSave();
    return;
  }
  perform(action, path);
}

void DocumentCommands::askToSave() {
  mQuestion = GuiMessageBox("Änderungen an „" + documentName() + "“ speichern?", kQuestionTitle,
                            GUI_MB_YES | GUI_MB_NO | GUI_MB_CANCEL | GUI_MB_ICON_QUESTION, -1, -1);
  if (!mQuestion) {
    // Without the question nothing may be dropped: the action does not go on.
    CK_ERROR("The question about unsaved changes cannot be shown");
    // Without a question the action is dropped, so mPending cannot linger into a later chooser.
    mPending = Action::None;
  }
}

void DocumentCommands::perform(Action action, const std::string& path) {
  // Cleared before the switch, so any chooser opened by Open starts with no action waiting.
  mPending = Action::None;
  switch (action) {
    case Action::None:
      break;
    case Action::New: {
      // The recovery copy is removed before the diagram is replaced, because recoveryFile is
      // derived from the current map's file name.
      discardRecovery();
      mDocument->newDiagram();
      CK_INFO("New diagram");
      break;
    }
    case Action::Open:
      openChooser(false);
      break;
    case Action::OpenPath:
      loadFile(path);
      break;
    case Action::Quit:
      discardRecovery();
      CK_INFO("Demo-app shutdown");
      if (mEngine) mEngine->shutdown();
      break;
  }
}

void DocumentCommands::openChooser(bool saveMode) {
  mChooserSaves = saveMode;
  // Save as offers the current file name; an unnamed map gives an empty initial name.
  const std::string initialName = saveMode && map() ? baseName(map()->mFilename) : std::string();
  mChooser = GuiFileBox(saveMode ? GuiFileDialog::Mode::Save : GuiFileDialog::Mode::Open,
                        saveMode ? "Speichern unter" : "Öffnen", chooserFolder(saveMode), {".vlm"},
                        initialName);
  if (!mChooser) {
    CK_ERROR("The file chooser cannot be shown");
    mPending = Action::None;
  }
}

// Tries in order the folder of the document's file, then (only when opening) the last open path,
// the start folder, HOME and finally "/". Example: a document "/home/u/maps/a.vlm" gives
// "/home/u/maps" while that folder exists.
std::string DocumentCommands::chooserFolder(bool saveMode) const {
  const Map* m = map();
  if (m && !m->mFilename.empty() && isFolder(folderOf(m->mFilename))) return folderOf(m->mFilename);
  if (!saveMode && GlobalSettings) {
    std::string last = GlobalSettings->mLastOpenPath;
    // The stored path may name a file rather than a folder; then its parent folder is tried.
    if (!last.empty() && !isFolder(last)) last = folderOf(last);
    if (isFolder(last)) return last;
  }
  if (isFolder(mStartFolder)) return mStartFolder;
  const char* home = std::getenv("HOME");
  if (home && isFolder(home)) return home;
  return "/";
}

bool DocumentCommands::saveTo(const std::string& requested, SaveMode mode) {
  Map* m = map();
  if (!m) return false;
  std::string path = requested;
  // "plan" becomes "plan.vlm"; "plan.VLM" stays as it is.
  if (!hasVlmSuffix(path)) path += ".vlm";
  // The diagram is written into memory here, on the GUI thread, as it is now; the
  // file is written and synced on a thread of its own.
  if (!mDocument->startSave(path)) {
    const std::string reason = mDocument->lastError();
    CK_ERROR("Saving %s failed: %s", path.c_str(), reason.c_str());
    showError("„" + baseName(path) + "“ kann nicht gespeichert werden:\n" + reason);
    return false;
  }
  // Wait collects the outcome now, so the caller's follow-up action runs only once the file is
  // written and the save succeeded.
  if (mode == SaveMode::Wait) return settleSave(Report::Box);
  return true;
}

bool DocumentCommands::settleSave(Report report) {
  // With no save pending this reports success, so callers may call it unconditionally before any
  // command.
  if (!mDocument || !mDocument->savePending()) return true;
  const Document::SaveOutcome outcome = mDocument->finishSave();
  const std::string& path = outcome.path;
  if (!outcome.ok) {
    const std::string reason = mDocument->lastError();
    CK_ERROR("Saving %s failed: %s", path.c_str(), reason.c_str());
    // The document keeps its changes and stays marked as modified.
    if (report == Report::Box) showError("„" + baseName(path) + "“ kann nicht gespeichert werden:\n" + reason);
    return false;
  }
  CK_INFO("Saved %s", path.c_str());
  // unmodified means no edit arrived while the save was written, so the recovery copy holds
  // nothing the file lacks.
  if (outcome.unmodified) {
    discardRecovery();
  } else {
    // The recovery copy may hold those changes: it stays.
    CK_INFO("%s was changed while it was being saved and stays modified", path.c_str());
  }
  // The last paths and the recent list change only after a successful save.
  if (GlobalSettings) {
    GlobalSettings->mLastSavePath = folderOf(path);
    GlobalSettings->mLastMapFilename = path;
    recentFilesPush(GlobalSettings->mRecentFile, path);
  }
  return true;
}

bool DocumentCommands::loadFile(const std::string& path) {
  // The file goes into a map of its own; the diagram on screen is replaced only when
  // the whole file was read.
  const std::string previousRecovery = recoveryFile();
  // No recovery write of the old diagram may still run when the map changes under it.
  settleRecoveryWrite(true);
  const Document::LoadResult result = mDocument->load(path, Document::PartialLoad::Refuse);
  if (result != Document::LoadResult::Loaded) {
    // An empty error text is replaced by a fixed message so the box never ends after the colon.
    const std::string reason = mDocument->lastError().empty() ? std::string("unbekannter Fehler") : mDocument->lastError();
    CK_ERROR("Opening %s failed: %s", path.c_str(), reason.c_str());
    showError("„" + baseName(path) + "“ kann nicht geöffnet werden:\n" + reason);
    return false;
  }
  // The diagram that was open is gone now: so is its recovery copy.
  if (!previousRecovery.empty()) recovery::remove(previousRecovery);
  // Resets the bookkeeping so the revision check in update compares against the new diagram rather
  // than the old one's copy.
  mRecoveryWritten = false;
  mRecoveryRevision = 0;
  CK_INFO("Opened %s", path.c_str());
  if (GlobalSettings) {
    GlobalSettings->mLastOpenPath = folderOf(path);
    GlobalSettings->mLastMapFilename = path;
    recentFilesPush(GlobalSettings->mRecentFile, path);
  }
  // A recovery file newer than the opened file now brings the restore question.
  offerRecovery();
  return true;
}

void DocumentCommands::showError(const std::string& text) {
  // The box answers through takeAnswer, which only clears mErrorBox.
  mErrorBox = GuiMessageBox(text, kErrorTitle, GUI_MB_OK | GUI_MB_ICON_ERROR, -1, -1);
}

// --- answers ------------------------------------------------------------------

bool DocumentCommands::takeAnswer(GuiObject* source, int result) {
  if (!source) return false;
  if (source == mErrorBox) {
    mErrorBox = nullptr;
    return true;
  }
  if (source == mQuestion) {
    mQuestion = nullptr;
    // Copied first, because perform clears mPending and openChooser may run before it.
    const Action pending = mPending;
    const std::string path = mPendingPath;
    if (result == static_cast<int>(ModalResult::Yes)) {
      if (!map() || map()->mFilename.empty()) {
        // An unnamed document first needs a name; the action waits for the chooser.
        openChooser(true);
      } else if (saveTo(map()->mFilename, SaveMode::Wait)) {
        perform(pending, path);
      } else {
        mPending = Action::None;
      }
    } else if (result == static_cast<int>(ModalResult::No)) {
      perform(pending, path);
    } else {
      // Cancel, or any other result such as closing the box, drops the waiting action.
      mPending = Action::None;
    }
    return true;
  }
  if (source == mRestoreQuestion) {
    mRestoreQuestion = nullptr;
    const std::string file = mRestoreFile;
    mRestoreFile.clear();
    if (result == static_cast<int>(ModalResult::Yes)) {
      // The document's own file name is kept and assigned back after the load, so a later save
      // writes to the document's file and not to the recovery file's path.
      const std::string document = map() ? map()->mFilename : std::string();
      if (mDocument->load(file, Document::PartialLoad::Refuse) == Document::LoadResult::Loaded) {
        // The restored diagram belongs to the document, with its changes unsaved.
        map()->mFilename = document;
        mDocument->setModified(true);
        // The restored contents already are in the recovery file, so update writes no new copy
        // until the next edit changes the revision.
        mRecoveryRevision = map()->revision();
        mRecoveryWritten = true;
        CK_INFO("Restored %s from %s", document.c_str(), file.c_str());
      } else {
        const std::string reason = mDocument->lastError();
        showError("Die Sicherung kann nicht geladen werden:\n" + reason);
      }
    } else {
      // Waits so a running write cannot recreate the file after it is removed.
      settleRecoveryWrite(true);
      recovery::remove(file);
      CK_INFO("Recovery file %s discarded", file.c_str());
    }
    return true;
  }
  if (source == mChooser) {
    GuiFileDialog* chooser = mChooser;
    mChooser = nullptr;
    const Action pending = mPending;
    const std::string pendingPath = mPendingPath;
    // Cleared before the early return, so a cancelled chooser also drops the waiting action.
    mPending = Action::None;
    if (!chooser->wasAccepted() || chooser->getPath().empty()) return true;
    const std::string path = chooser->getPath();
    if (mChooserSaves) {
      // Save as on its own goes on in the background; an action that follows the
      // save (a question's Yes on an unnamed diagram) waits for the file.
      if (saveTo(path, pending == Action::None ? SaveMode::Background : SaveMode::Wait))
        perform(pending, pendingPath);
    } else {
      loadFile(path);
    }
    return true;
  }
  return false;
}

// --- title and recovery -------------------------------------------------------

std::string DocumentCommands::recoveryFile() const {
  // Empty means recovery is off or there is no map; every caller treats it as nothing to do.
  if (mRecoveryFolder.empty() || !map()) return std::string();
  return recovery::fileFor(mRecoveryFolder, map()->mFilename);
}

void DocumentCommands::discardRecovery() {
  // A copy still being written would come back after the removal.
  settleRecoveryWrite(true);
  const std::string file = recoveryFile();
  if (file.empty()) return;
  // Removed only when this session wrote it or it exists on disk.
  if (mRecoveryWritten || isFile(file)) recovery::remove(file);
  mRecoveryWritten = false;
  mRecoveryRevision = 0;
}

void DocumentCommands::update(Uint32 now) {
  if (MainAppWindow && MainAppWindow->window) {
    const std::string title = desktopTitle();
    // Compared with the last title set, so SDL is called only when the title changes.
    if (title != mShownTitle) {
      // Only the desktop's title changes; the window record keeps "Velmaris", the
      // title screenplays address it by.
      SDL_SetWindowTitle(MainAppWindow->window, title.c_str());
      mShownTitle = title;
    }
  }
  // saveWritten lets a frame collect a finished save without blocking, since settleSave would
  // otherwise wait for the write.
  if (mDocument && mDocument->saveWritten()) settleSave(Report::Box);
  // Without waiting: only a write that is already done is collected here.
  settleRecoveryWrite(false);
  Map* m = map();
  // One recovery write at a time, and none while the map is unmodified.
  if (mRecoveryFolder.empty() || !m || !m->isModified() || mRecoveryWrite) return;
  if (m->revision() == mRecoveryRevision) return;
  // Unsigned subtraction stays right when the tick counter wraps: last 4294967000 and now 200 give
  // 496. With the default 30000, a last write at 10000 and now 35000 gives 25000, so it waits.
  if (now - mLastRecoveryWrite < mRecoveryInterval) return;
  mLastRecoveryWrite = now;
  startRecoveryWrite(m);
}

void DocumentCommands::startRecoveryWrite(Map* m) {
  const std::string file = recoveryFile();
  std::string error;
  if (!recovery::prepareFolder(file, error)) {
    CK_ERROR("Recovery file %s cannot be written: %s", file.c_str(), error.c_str());
    return;
  }
  // Recorded before serialising; settleRecoveryWrite adopts it as mRecoveryRevision only when the
  // write succeeds.
  mRecoveryWriteRevision = m->revision();
  try {
    // The text is built here on the GUI thread from the map as it is now; only the file write runs
    // in the background.
    mRecoveryWrite = std::make_unique<BackgroundWrite>(file, MapWriter::textOf(*m), corekit::NewFileMode());
  } catch (const std::bad_alloc&) {
    CK_ERROR("Recovery file %s cannot be written: %s", file.c_str(), std::strerror(ENOMEM));
  }
}

void DocumentCommands::settleRecoveryWrite(bool wait) {
  // With wait false an unfinished write is left running; with wait true this blocks until it is
  // done.
  if (!mRecoveryWrite || (!wait && !mRecoveryWrite->done())) return;
  mRecoveryWrite->wait();
  if (mRecoveryWrite->ok()) {
    mRecoveryRevision = mRecoveryWriteRevision;
    mRecoveryWritten = true;
    CK_INFO("Recovery file %s written", mRecoveryWrite->path().c_str());
  } else {
    CK_ERROR("Recovery file %s cannot be written: %s", mRecoveryWrite->path().c_str(),
             mRecoveryWrite->reason().c_str());
  }
  // Releasing the finished write lets update start the next one.
  mRecoveryWrite.reset();
}

void DocumentCommands::terminating() {
  // The program ends now: a save being written is finished, and the unsaved work
  // goes into the recovery file at once.
  settleSave(Report::LogOnly);
  settleRecoveryWrite(true);
  Map* m = map();
  // Nothing is written when recovery is off, there is no map or nothing is unsaved.
  if (mRecoveryFolder.empty() || !m || !m->isModified()) return;
  std::string error;
  // Written synchronously rather than through BackgroundWrite, because the program ends right
  // after.
  if (recovery::write(*m, recoveryFile(), error))
    CK_INFO("Recovery file %s written", recoveryFile().c_str());
  else
    CK_ERROR("Recovery file %s cannot be written: %s", recoveryFile().c_str(), error.c_str());
}

void DocumentCommands::offerRecovery() {
  if (mRecoveryFolder.empty() || !map() || busy()) return;
  const std::string file = recoveryFile();
  // Only a recovery file newer than the document's file brings the question.
  if (!recovery::isNewer(file, map()->mFilename)) return;
  mRestoreFile = file;
  mRestoreQuestion = GuiMessageBox("Für „" + documentName() +
                                       "“ gibt es ungespeicherte Änderungen vom letzten Mal. Wiederherstellen?",
                                   kRestoreTitle, GUI_MB_YES | GUI_MB_NO | GUI_MB_ICON_QUESTION, -1, -1);
  // When the box cannot be shown, the recovery file stays on disk and only the remembered name is
  // cleared.
  if (!mRestoreQuestion) mRestoreFile.clear();
}
