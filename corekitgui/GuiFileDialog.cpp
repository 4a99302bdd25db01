// GuiFileDialog: layout, navigation, the checks before answering, and GuiFileBox.
#include "GuiFileDialog.h"

#include "GuiButton.h"
#include "GuiComboBox.h"
#include "GuiEngine.h"
#include "GuiLabel.h"
#include "GuiListCtrl.h"
#include "GuiTextCtrl.h"
#include "GuiTranslation.h"

#include "corekitc.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

const SDL_Color kDialogBackground{200, 200, 200, 255};
const SDL_Color kFieldColor{255, 255, 255, 255};
const SDL_Color kButtonColor{192, 192, 192, 255};
const Uint32 kDoubleClickMs = 400;

std::string workingDirectory() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) return buf;
  return "/";
}

std::string textOf(const GuiObject* o) {
  std::string s;
  if (o) o->getValueText(s);
  return s;
}

}  // namespace

// The layout is derived from w and h with 12 px margins: the path field at the top, the list from
// y 44 down to 100 px above the bottom, then the name field, the message line and the buttons. For
// example, with h = 400 the list is 400 - 144 = 256 px tall, the name field sits at y 308 and the
// buttons at y 363.
GuiFileDialog::GuiFileDialog(AppWindow* appWindow, int id, int x, int y, int w, int h, SDL_Color background,
                             Mode mode, const std::string& startDir, const std::vector<std::string>& extensions,
                             const std::string& initialName)
    : GuiDialog(appWindow, id, x, y, w, h, background), mMode(mode), mExtensions(extensions) {
  const int fieldW = w - 24;
  mPathText = addChild(new GuiTextCtrl(nullptr, -1, 12, 12, fieldW, 24, kFieldColor, GuiDefaultFace, 0));
  mPathText->setName("path");
  mList = addChild(new GuiListCtrl(nullptr, -1, 12, 44, fieldW, h - 44 - 100, kFieldColor, GuiDefaultFont));
  mList->setName("files");
  mNameText = addChild(new GuiTextCtrl(nullptr, -1, 12, h - 92, fieldW, 24, kFieldColor, GuiDefaultFace, 0));
  mNameText->setName("filename");
  // Any change of the name asks again before an existing file is overwritten.
  mNameText->setOnChange([this]() { mOverwritePending.clear(); });
  mMessage = addChild(new GuiLabel(nullptr, -1, 12, h - 64, fieldW, 20, background, "", GuiDefaultFont,
                                   GuiLabel::LABEL_LEFT));
  mMessage->setName("message");
  mOkButton = addChild(new GuiButton(nullptr, GUI_ID_MODAL_OK, w - 220, h - 37, 100, 25, kButtonColor,
                                     GuiTr(mode == Mode::Open ? "Open" : "Save"), GuiDefaultFont, 0));
  mOkButton->setName("ok");
  mCancelButton = addChild(new GuiButton(nullptr, GUI_ID_MODAL_CANCEL, w - 112, h - 37, 100, 25, kButtonColor,
                                         GuiTr("Cancel"), GuiDefaultFont, 0));
  mCancelButton->setName("cancel");

  // The start folder, or the nearest folder above it that can be shown; a missing
  // start folder is reported but the chooser stays usable.
  const std::string start = GuiFolderListing::absolute(startDir.empty() ? "." : startDir, workingDirectory());
  // The loop walks from the start folder towards "/" until one level can be listed. A successful
  // showFolder clears the message line, so the first failure text is kept here and shown again
  // afterwards.
  std::string message;
  for (std::string dir = start;; dir = GuiFolderListing::parentOf(dir)) {
    if (showFolder(dir)) break;
    // Only the first failure is kept, so the report names the folder that was asked for rather
    // than one of its parents.
    if (message.empty()) message = mMessageText;
    if (dir == "/") break;
  }
  // showFolder assigns mDir only when a listing succeeds, so an empty mDir here means every level
  // up to the root failed.
  if (mDir.empty()) {
    // Not even the root could be read: the list stays empty, the path shows the start.
    mDir = start;
    mPathText->setText(GuiFolderListing::repairUtf8(start));
  }
  if (!message.empty()) showMessage(message);
  // The initial name is set after the folder loop because showFolder clears the name field in Open
  // mode.
  if (!initialName.empty()) mNameText->setText(initialName);
}

const char* GuiFileDialog::className() const { return "GuiFileDialog"; }

// The text is also kept in mMessageText, which lets the constructor read the failure that
// showFolder just reported.
void GuiFileDialog::showMessage(const std::string& text) {
  mMessageText = text;
  mMessage->setValueText(text);
  mMessage->invalidate();
}

// Item ids equal indices into mEntries, so list indices map straight back to entries. Resetting
// mLastClickIndex stops a click in the old listing from pairing with one in the new listing as a
// double click.
void GuiFileDialog::fillList() {
  mList->clear();
  for (size_t i = 0; i < mEntries.size(); ++i) mList->addItem(static_cast<int>(i), mEntries[i].display);
  mList->scrollToTop();
  mLastClickIndex = -1;
}

// On failure only the message changes, and mDir, mEntries and the list keep the previous folder.
// On success the entries are swapped in, the path shows the repaired form, and any pending
// overwrite confirmation is dropped.
bool GuiFileDialog::showFolder(const std::string& dir) {
  std::vector<GuiFolderEntry> entries;
  switch (GuiFolderListing::read(dir, mExtensions, entries)) {
    case GuiFolderListing::Status::NotFound:
      showMessage(std::string(GuiTr("Directory not found:")) + " " + GuiFolderListing::repairUtf8(dir));
      return false;
    case GuiFolderListing::Status::Unreadable:
      showMessage(std::string(GuiTr("Cannot read directory:")) + " " + GuiFolderListing::repairUtf8(dir));
      return false;
    case GuiFolderListing::Status::Ok:
      break;
  }
  mDir = dir;
  mEntries.swap(entries);
  fillList();
  mPathText->setText(GuiFolderListing::repairUtf8(mDir));
  if (mMode == Mode::Open) mNameText->setText("");
  mOverwritePending.clear();
  showMessage("");
  return true;
}

// The child's name is taken before showFolder replaces mDir, because afterwards the folder we came
// from can no longer be derived from it.
void GuiFileDialog::goUp() {
  if (mDir == "/") return;
  const std::string child = GuiFolderListing::baseName(mDir);
  if (!showFolder(GuiFolderListing::parentOf(mDir))) return;
  // The folder we came from stays selected, as in every file manager.
  for (size_t i = 0; i < mEntries.size(); ++i) {
    // The match uses the real name, not the display form, since baseName works on the real bytes.
    if (mEntries[i].kind == GuiFolderEntry::Folder && mEntries[i].name == child) {
      mList->setSelectedIndex(static_cast<int>(i));
      break;
    }
  }
}

// This maps displayed text back to raw bytes. A folder also matches when its display carries a
// trailing slash, so typed "docs" finds a folder shown as "docs/". Text that matches nothing is
// returned as typed.
std::string GuiFileDialog::realName(const std::string& text) const {
  // Names that are not UTF-8 are shown repaired; the entry gives back the real bytes.
  for (const GuiFolderEntry& e : mEntries) {
    if (e.kind == GuiFolderEntry::Up) continue;
    if (e.display == text || (e.kind == GuiFolderEntry::Folder && e.display == text + "/")) return e.name;
  }
  return text;
}

void GuiFileDialog::activate(int index) {
  if (index < 0 || index >= static_cast<int>(mEntries.size())) return;
  // The entry is copied rather than referenced because goUp and showFolder swap mEntries, which
  // would leave a reference dangling.
  const GuiFolderEntry entry = mEntries[static_cast<size_t>(index)];
  switch (entry.kind) {
    case GuiFolderEntry::Up:
      goUp();
      break;
    case GuiFolderEntry::Folder:
      showFolder(GuiFolderListing::join(mDir, entry.name));
      break;
    case GuiFolderEntry::File:
      // Activating a file puts its name in the field and runs the same checks as the Open/Save
      // button.
      mNameText->setText(entry.display);
      acceptName();
      break;
  }
}

void GuiFileDialog::listClicked(int index, bool doubleClick) {
  if (index < 0 || index >= static_cast<int>(mEntries.size())) return;
  if (doubleClick) {
    // Clearing the last click keeps a third quick click from counting as another double click.
    mLastClickIndex = -1;
    activate(index);
    return;
  }
  if (mEntries[static_cast<size_t>(index)].kind == GuiFolderEntry::File)
    mNameText->setText(mEntries[static_cast<size_t>(index)].display);
}

// The target is clamped to the list. With 3 entries and a page of 10, PageDown from row 1 asks for
// row 11 and lands on row 2.
void GuiFileDialog::moveSelection(int index) {
  if (mEntries.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(mEntries.size()) - 1);
  mList->setSelectedIndex(index);
  listClicked(index, false);
}

void GuiFileDialog::focusNext(int direction) {
  GuiObject* order[] = {mPathText, mList, mNameText, mOkButton, mCancelButton};
  const int n = static_cast<int>(sizeof order / sizeof order[0]);
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (order[i] == mFocus) at = i;
  // Adding n keeps the modulo non-negative: Shift+Tab from the path field gives (0 - 1 + 5) % 5 =
  // 4, the Cancel button. Focus outside the cycle goes to the first or last member, depending on
  // the direction.
  const int next = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + direction + n) % n;
  setFocus(order[next]);
}

void GuiFileDialog::goToTypedPath() {
  const std::string typed = textOf(mPathText);
  if (typed.empty()) return;
  // The shown path may be a repaired form of the real one.
  const std::string target =
      typed == GuiFolderListing::repairUtf8(mDir) ? mDir : GuiFolderListing::absolute(typed, mDir);
  showFolder(target);
}

void GuiFileDialog::answer(const std::string& path) {
  // mPath and mWasAccepted are set before endModal so that whoever reads the result after the
  // modal ends sees them.
  mPath = path;
  mWasAccepted = true;
  endModal(static_cast<int>(ModalResult::Ok));
}

void GuiFileDialog::acceptName() {
  const std::string typed = textOf(mNameText);
  if (typed.empty()) {
    showMessage(GuiTr(mMode == Mode::Open ? "Please select a file." : "Please enter a file name."));
    return;
  }
  const bool trailingSlash = typed.back() == '/';
  // Only a bare name without a slash is looked up among the listed entries. A typed path is taken
  // byte for byte.
  std::string path = GuiFolderListing::absolute(typed.find('/') == std::string::npos ? realName(typed) : typed, mDir);
  const std::string folder = GuiFolderListing::parentOf(path);
  if (!GuiFolderListing::isDirectory(folder)) {
    showMessage(std::string(GuiTr("Directory not found:")) + " " + GuiFolderListing::repairUtf8(folder));
    return;
  }
  if (GuiFolderListing::isDirectory(path)) {
    if (mMode == Mode::Open) {
      if (showFolder(path)) mNameText->setText("");
    } else {
      showMessage(GuiTr("This is a folder, not a file name."));
    }
    return;
  }
  // Reaching here with a trailing slash means the typed path is not a folder, so it is reported as
  // a missing directory.
  if (trailingSlash) {
    showMessage(std::string(GuiTr("Directory not found:")) + " " + GuiFolderListing::repairUtf8(path));
    return;
  }
  if (mMode == Mode::Open) {
    if (!GuiFolderListing::exists(path)) {
      showMessage(GuiTr("File not found."));
      return;
    }
    answer(path);
    return;
  }
  // In Save mode a name without an extension gets the first allowed one, with or without its dot:
  // "notes" with {"txt"} becomes "notes.txt". An empty first extension appends nothing.
  if (!mExtensions.empty() && !GuiFolderListing::hasExtension(GuiFolderListing::baseName(path))) {
    const std::string& ext = mExtensions.front();
    path += ext.empty() || ext[0] == '.' ? ext : "." + ext;
    // The extended name may itself be a folder, so it is checked again.
    if (GuiFolderListing::isDirectory(path)) {
      showMessage(GuiTr("This is a folder, not a file name."));
      return;
    }
  }
  // Saving over an existing file needs two accepts of the same path. The first records the path
  // and warns; editing the name or changing folder clears the record.
  if (GuiFolderListing::exists(path) && mOverwritePending != path) {
    mOverwritePending = path;
    showMessage(GuiTr("The file already exists. Click \"Save\" again to overwrite it."));
    return;
  }
  answer(path);
}

void GuiFileDialog::onAccept() {
  // Once the engine's modal window is no longer this dialog, a late Return or click must not
  // answer a second time.
  if (mEngine && mEngine->mModalWindow != this) return;  // answered already
  if (mFocus == mPathText) {
    goToTypedPath();
  } else if (mFocus == mList && mList->mSelected >= 0) {
    activate(mList->mSelected);
  } else {
    acceptName();
  }
}

void GuiFileDialog::onCancel() {
  mWasAccepted = false;
  mPath.clear();
  endModal(static_cast<int>(ModalResult::Cancel));
}

bool GuiFileDialog::findPart(const std::string& part, GuiObject*& owner, SDL_Rect& out) {
  // Parts named after the list plus a row label, such as "files.notes.txt", resolve to that row's
  // rectangle clipped to the list's view without its scroll bars.
  const std::string prefix = mList->mName + ".";
  if (part.size() > prefix.size() && part.compare(0, prefix.size(), prefix) == 0) {
    const std::string label = part.substr(prefix.size());
    for (int i = 0; i < mList->count(); ++i) {
      if (mList->getItem(i)->label != label) continue;
      SDL_Rect row;
      mList->rowRect(i, row);
      // Only the part inside the list's view can be reached.
      const SDL_Rect view{mList->mX, mList->mY,
                          mList->mWidth - (mList->mVScroll.mVisible ? GuiListCtrl::kBarThickness : 0),
                          mList->mHeight - (mList->mHScroll.mVisible ? GuiListCtrl::kBarThickness : 0)};
      SDL_Rect cut;
      // When the row lies outside the view, SDL_IntersectRect fails and the whole row rectangle is
      // returned.
      out = SDL_IntersectRect(&row, &view, &cut) ? cut : row;
      owner = mList;
      return true;
    }
  }
  return GuiWindow::findPart(part, owner, out);
}

void GuiFileDialog::handleEvent(GuiEvent& event) {
  if (event.type != GE_RawSDL || !event.raw) {
    GuiWindow::handleEvent(event);
    return;
  }
  const SDL_Event& e = *event.raw;
  // Keys are taken here only while no popup is open, so an open drop-down or menu still gets
  // Escape and Return.
  if (e.type == SDL_KEYDOWN && mPopups.empty()) {
    const SDL_Keycode k = e.key.keysym.sym;
    const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
    switch (k) {
      case SDLK_ESCAPE:
        onCancel();
        return;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        onAccept();
        return;
      case SDLK_TAB:
        focusNext(shift ? -1 : 1);
        return;
      default:
        break;
    }
    // Navigation keys for the focused list are consumed before the base handler, so the list never
    // sees them a second time.
    if (mFocus == mList) {
      const int sel = mList->mSelected;
      const int page = mList->visibleRows();
      switch (k) {
        // Without a selection every movement key except End starts at the first row.
        case SDLK_UP: moveSelection(sel < 0 ? 0 : sel - 1); return;
        case SDLK_DOWN: moveSelection(sel < 0 ? 0 : sel + 1); return;
        case SDLK_PAGEUP: moveSelection(sel < 0 ? 0 : sel - page); return;
        case SDLK_PAGEDOWN: moveSelection(sel < 0 ? 0 : sel + page); return;
        case SDLK_HOME: moveSelection(0); return;
        case SDLK_END: moveSelection(static_cast<int>(mEntries.size()) - 1); return;
        case SDLK_BACKSPACE: goUp(); return;
        default: break;
      }
    }
  }
  int row = -1;
  bool doubleClick = false;
  // The click is recorded before the base handler runs. listClicked follows only if the list then
  // selected that row, that is, only if it accepted the click.
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && mPopups.empty()) {
    row = mList->hitTestItemIndex(e.button.x, e.button.y);
    const Uint32 now = GuiTicks();
    // A double click needs the same row as the last press and either SDL's click count of 2 or
    // more, or at most 400 ms between presses. The unsigned subtraction still works across a wrap
    // of the tick counter.
    doubleClick = row >= 0 && row == mLastClickIndex && (e.button.clicks >= 2 || now - mLastClickTicks <= kDoubleClickMs);
    mLastClickIndex = row;
    mLastClickTicks = now;
  }
  GuiWindow::handleEvent(event);
  if (row >= 0 && mList->mSelected == row) listClicked(row, doubleClick);
}

// The chooser opens as its own modal top-level window. The result is null when there is no engine
// or main window, or when the window cannot be created; in that case everything already made is
// destroyed here.
GuiFileDialog* GuiFileBox(GuiFileDialog::Mode mode, const std::string& title, const std::string& startDir,
                          const std::vector<std::string>& extensions, const std::string& initialName) {
  GuiEngine* engine = GlobalGuiEngine;
  if (!engine || !MainAppWindow) return nullptr;
  // An empty title falls back to the translated mode word.
  const std::string shownTitle = title.empty() ? GuiTr(mode == GuiFileDialog::Mode::Open ? "Open" : "Save") : title;
  const int w = GuiFileDialog::kWidth, h = GuiFileDialog::kHeight;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  // resolveDialogPosition may replace the centred position before the window is created.
  engine->resolveDialogPosition(x, y, w, h);
  AppWindow* rec = nullptr;
  try {
    rec = engine->createBareAppWindow(engine, shownTitle, x, y, w, h, SDL_WINDOW_SHOWN);
  } catch (const std::runtime_error& err) {
    CK_ERROR("file chooser window could not be created: %s", err.what());
    return nullptr;
  }
  // The dialog must exist as the record's main window before finishAppWindow makes its buffer and
  // registers it.
  auto* dialog = new GuiFileDialog(rec, -1, 0, 0, w, h, kDialogBackground, mode, startDir, extensions, initialName);
  rec->main_window = dialog;
  if (!engine->finishAppWindow(rec, shownTitle, w, h)) {
    delete dialog;
    if (rec->renderer) {
      OnRendererDestroyed(rec->renderer);
      GuiComboBox::ReleaseArrowTexture(rec->renderer);
      SDL_DestroyRenderer(rec->renderer);
    }
    if (rec->window) SDL_DestroyWindow(rec->window);
    delete rec;
    return nullptr;
  }
  engine->attachDialog(rec);
  engine->openModal(dialog);
  // Open starts with focus in the file list, Save in the name field.
  dialog->setFocus(mode == GuiFileDialog::Mode::Open ? static_cast<GuiObject*>(dialog->fileList())
                                                      : static_cast<GuiObject*>(dialog->nameField()));
  // A menu or drop-down closed earlier may have stopped the window system's text input.
  SDL_StartTextInput();
  return dialog;
}
