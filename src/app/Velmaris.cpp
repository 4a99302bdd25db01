#include "Velmaris.h"

#include "DocumentCommands.h"
#include "ExportCommand.h"
#include "GuiMenu.h"
#include "GuiMenuBar.h"
#include "GuiMenuItem.h"
#include "GuiWindow.h"
#include "GuiDialog.h"
#include "GuiInputDialog.h"
#include "GuiMessageBoxDialog.h"
#include "Map.h"
#include "RecentFiles.h"
#include "MapLayer.h"
#include "Settings.h"
#include "SnapGrid.h"
#include "Error.h"
#include "corekitc.h"
#include "global.h"


#include <valgrind/callgrind.h>

#include <strings.h>

#include <string>

GuiMenuBar* menubar1 = nullptr;

namespace {

const SDL_Color kGrey{192, 192, 192, 255};
const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kNoHighlight{0, 0, 0, 0};

// One row of the tool bar: the tool, its icon (relative to the working directory)
// and the button's automation name.
struct ToolButtonRow {
  VelmarisPanel::Tool tool;
  const char* icon;
  const char* name;
  const char* tooltip;
};

const ToolButtonRow tool_buttons[] = {
    {VelmarisPanel::Tool::Select, "data/icons/cursor20x20.png", "tool_select", "Auswahl"},
    {VelmarisPanel::Tool::Rectangle, "data/icons/rectangle20x20.png", "tool_rectangle", "Rechteck"},
    {VelmarisPanel::Tool::Diamond, "data/icons/diamond20x20.png", "tool_diamond", "Raute"},
    {VelmarisPanel::Tool::Circle, "data/icons/circle20x20.png", "tool_circle", "Kreis"},
    {VelmarisPanel::Tool::Triangle, "data/icons/triangle20x20.png", "tool_triangle", "Dreieck"},
    {VelmarisPanel::Tool::Polygon, "data/icons/polygon20x20.png", "tool_polygon", "Vieleck"},
    {VelmarisPanel::Tool::Image, "data/icons/image20x20.png", "tool_image", "Bild"},
};

const char* const kModeIcon = "data/icons/resize20x20.png";

// The display that holds the global mouse position (left and top edges inclusive);
// display 0 when none does.
int display_under_mouse() {
  int mx = 0, my = 0;
  SDL_GetGlobalMouseState(&mx, &my);
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (mx >= b.x && mx < b.x + b.w && my >= b.y && my < b.y + b.h) return i;
  }
  return 0;
}

// The file name of a path with every "&" doubled, so that it shows as it stands.
std::string menu_text_of_file(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string text;
  for (char c : name) text += c == '&' ? std::string("&&") : std::string(1, c);
  return text;
}

// Fills the recent-files submenu from the settings; called on a fresh submenu at
// every opening. Entry i shows "&<i+1> name.vlm" (the tenth "1&0 ..."); with no
// entries one item "(leer)" that does nothing.
void build_recent_submenu(GuiMenu& menu) {
  for (GuiMenuItem* item : menu.mItems) delete item;
  menu.mItems.clear();
  for (int i = 0; GlobalSettings && i < kRecentFileCount; ++i) {
    const std::string& path = GlobalSettings->mRecentFile[i];
    if (path.empty()) continue;
    const int number = static_cast<int>(menu.mItems.size()) + 1;
    const std::string key = number < 10 ? "&" + std::to_string(number) : std::string("1&0");
    menu.mItems.push_back((new GuiMenuItem(Velmaris::RecentFile1 + i, key + " " + menu_text_of_file(path),
                                           false, nullptr))
                              ->setName("recent" + std::to_string(number)));
  }
  if (menu.mItems.empty())
    menu.mItems.push_back((new GuiMenuItem(0, "(leer)", false, nullptr))->setName("recent_empty"));
}

bool shift_held(const SDL_Keysym& k) { return (k.mod & KMOD_SHIFT) != 0; }
bool alt_held(const SDL_Keysym& k) { return (k.mod & KMOD_ALT) != 0; }

// Frame rate limit of the canvas. The main loop already runs at most one turn per
// frame period, so when the display refreshes at least that often the canvas needs
// no limit of its own: while something changes, every turn shows a new picture.
// A slower display (or one that reports its rate) limits the canvas to its rate.
// 0 means no limit (GuiCairoPanel::setTargetFPS).
int canvas_frame_rate(SDL_Window* window, int loopFps) {
  SDL_DisplayMode mode;
  const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.refresh_rate <= 0) return 0;
  return mode.refresh_rate >= loopFps ? 0 : mode.refresh_rate;
}

#if defined(__SANITIZE_ADDRESS__)
#define VELMARIS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMARIS_SANITIZED 1
#endif
#endif

#if !defined(VELMARIS_SANITIZED)
// A map left to the end of the process stays reachable from here, so leak
// checkers do not count it as lost.
Map* map_left_to_process_end = nullptr;
#endif

// True when the map is left to the end of the process (see Velmaris::setQuickExit).
bool leaveMapToProcessEnd(Map* map, bool quickExit) {
  if (!map) return false;
#if defined(VELMARIS_SANITIZED)
  (void)map;
  (void)quickExit;
  return false;  // sanitizer runs check the full teardown
#else
  if (!quickExit || map_left_to_process_end) return false;
  size_t objects = 0;
  for (MapLayer* layer : map->mMapLayer) objects += layer->mShapes.size() + layer->mConnections.size();
  if (objects < Velmaris::kQuickExitObjects) return false;
  map_left_to_process_end = map;
  return true;
#endif
}

}  // namespace

Velmaris::Velmaris() : GuiEngine(), mDocument(nullptr), mVelmarisPanel(nullptr), mModeButton(nullptr) {
  // Closing the only window must not turn into a quit request of its own: the close
  // button asks about unsaved changes first (onCloseRequested), while SDL_QUIT stays
  // what a termination signal sends.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  GlobalSettings = new Settings();
  SetSnapGrid(&GlobalSettings->mRasterX, &GlobalSettings->mRasterY);
  mDocument = new Document();
  GlobalMap = mDocument->map();
  GlobalGuiEngine = this;

  const int display = display_under_mouse();
  MainAppWindow = createAppWindow(this, "Velmaris", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(display), 1024, 768,
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE, SDL_Color{200, 200, 200, 255});
  if (!MainAppWindow || !MainAppWindow->main_window) {
    // Without a main window there is nothing to run; the destructor will not run
    // either, so the map and the settings are released here.
    delete mDocument;
    mDocument = nullptr;
    GlobalMap = nullptr;
    ReleaseSnapGrid(&GlobalSettings->mRasterX);
    delete GlobalSettings;
    GlobalSettings = nullptr;
    throw corekit::Error("Das Hauptfenster konnte nicht erstellt werden");
  }
  GuiWindow* root = MainAppWindow->main_window;

  mVelmarisPanel =
      new VelmarisPanel(nullptr, -1, 10, 170, 1004, 588, kWhite, MainAppWindow->renderer, mDocument);
  // The panel and the process-wide pointer follow a map that a load puts in
  // place of the open one.
  mDocument->onMapReplaced = [this](Map* map) {
    GlobalMap = map;
    if (mVelmarisPanel) mVelmarisPanel->adoptMap(map);
  };
  root->addChild(mVelmarisPanel);
  mVelmarisPanel->setTargetFPS(canvas_frame_rate(MainAppWindow->window, mTargetFps));
  mVelmarisPanel->setUploadOnlyWhenChanged(true);
  setFramesOnDemand(true);
  mVelmarisPanel->setName("canvas");
  mDocuments = std::make_unique<DocumentCommands>(this, mVelmarisPanel, mDocument);
  mExport = std::make_unique<ExportCommand>(this, mDocument);

  buildMenus(MainAppWindow);

  root->setFocus(mVelmarisPanel);

  createToolBar();
}

void Velmaris::buildMenus(AppWindow* window) {
  GuiWindow* root = window->main_window;
  menubar1 = new GuiMenuBar(nullptr, -1, kGrey, "MenuBar", GuiDefaultFont);
  root->addChild(menubar1);

  GuiMenu* file = new GuiMenu(nullptr, -1, 0, 0, 220, 0, kWhite, "Datei", GuiDefaultFont);
  file->mOwnedByBar = true;
  file->setName("file");
  file->mItems = {
      (new GuiMenuItem(FileNew, "Neu", false, nullptr))->setName("file_new")->setShortcut("Strg+N"),
      (new GuiMenuItem(FileOpen, "Öffnen...", false, nullptr))->setName("file_open")->setShortcut("Strg+O"),
      (new GuiMenuItem(0, "Z&uletzt verwendet", true, build_recent_submenu))->setName("file_recent"),
      (new GuiMenuItem(FileSave, "Speichern", false, nullptr))->setName("file_save")->setShortcut("Strg+S"),
      (new GuiMenuItem(FileSaveAs, "Speichern unter...", false, nullptr))
          ->setName("file_save_as")
          ->setShortcut("Strg+Umschalt+S"),
      (new GuiMenuItem(FileExport, "Exportieren...", false, nullptr))->setName("file_export")->setShortcut("Strg+E"),
      (new GuiMenuItem(AppQuit, "Beenden", false, nullptr))->setName("file_quit")->setShortcut("Strg+Q"),
  };
  menubar1->addTopMenu("&Datei", file);

  GuiMenu* edit = new GuiMenu(nullptr, -1, 0, 0, 220, 0, kWhite, "Bearbeiten", GuiDefaultFont);
  edit->mOwnedByBar = true;
  edit->setName("edit");
  edit->mItems = {
      (new GuiMenuItem(EditUndo, "Rückgängig", false, nullptr))->setName("edit_undo")->setShortcut("Strg+Z"),
      (new GuiMenuItem(EditRedo, "Wiederholen", false, nullptr))->setName("edit_redo")->setShortcut("Strg+Y"),
      (new GuiMenuItem(EditCut, "Ausschneiden", false, nullptr))->setName("edit_cut")->setShortcut("Strg+X"),
      (new GuiMenuItem(EditCopy, "Kopieren", false, nullptr))->setName("edit_copy")->setShortcut("Strg+C"),
      (new GuiMenuItem(EditPaste, "Einfügen", false, nullptr))->setName("edit_paste")->setShortcut("Strg+V"),
      (new GuiMenuItem(EditDuplicate, "Duplizieren", false, nullptr))
          ->setName("edit_duplicate")
          ->setShortcut("Strg+D"),
      (new GuiMenuItem(EditDelete, "Löschen", false, nullptr))->setName("edit_delete")->setShortcut("Entf"),
      (new GuiMenuItem(EditSelectAll, "Alles auswählen", false, nullptr))
          ->setName("edit_select_all")
          ->setShortcut("Strg+A"),
  };
  menubar1->addTopMenu("&Bearbeiten", edit);
}

bool Velmaris::runEditCommand(int id) {
  VelmarisPanel* panel = mVelmarisPanel;
  if (!panel) return false;
  switch (id) {
    case EditUndo: panel->undo(); break;
    case EditRedo: panel->redo(); break;
    case EditCut: panel->cutSelection(); break;
    case EditCopy: panel->copySelection(); break;
    case EditPaste: panel->pasteClipboard(); break;
    case EditDuplicate: panel->duplicateSelection(); break;
    case EditDelete: panel->deleteSelection(); break;
    case EditSelectAll: panel->selectAll(); break;
    default: return false;
  }
  return true;
}

void Velmaris::focusPanel() {
  if (MainAppWindow && MainAppWindow->main_window && mVelmarisPanel)
    MainAppWindow->main_window->setFocus(mVelmarisPanel);
}

void Velmaris::createToolBar() {
  GuiWindow* root = MainAppWindow->main_window;
  SDL_Renderer* renderer = MainAppWindow->renderer;
  int x = 10;
  for (const ToolButtonRow& row : tool_buttons) {
    GuiImageButton* b = new GuiImageButton(nullptr, -1, x, 30, 28, 28, kGrey, renderer, 1);
    root->addChild(b);
    b->loadPNG(renderer, row.icon);
    b->setName(row.name);
    b->mTooltip = row.tooltip;
    mToolGroup.add(b);
    mToolButtons.push_back(b);
    const VelmarisPanel::Tool rowTool = row.tool;
    b->mListeners.push_back([this, rowTool](GuiButton*, bool pressed) {
      const VelmarisPanel::Tool t = pressed ? rowTool : VelmarisPanel::Tool::Select;
      mVelmarisPanel->setTool(t);
      showTool(t);
      focusPanel();
    });
    x += 30;
  }
  showTool(mVelmarisPanel->getTool());
  mVelmarisPanel->mOnToolChanged = [this](VelmarisPanel::Tool t) { showTool(t); };

  mModeButton = new GuiImageButton(nullptr, -1, x + 10, 30, 28, 28, kGrey, renderer, 1);
  root->addChild(mModeButton);
  mModeButton->loadPNG(renderer, kModeIcon);
  mModeButton->setName("mode_shape");
  mModeButton->mTooltip = "Formansicht: Größe ändern (F5)";
  mModeButton->mListeners.push_back([this](GuiButton*, bool pressed) {
    if (pressed != (mVelmarisPanel->mViewMode == VIEW_MODE_SHAPE)) mVelmarisPanel->switchViewMode();
    showViewMode();
    focusPanel();
  });
  mVelmarisPanel->mOnViewModeChanged = [this]() { showViewMode(); };
  // Escape with the selection tool quits like "Beenden", asking about unsaved changes.
  mVelmarisPanel->mOnQuitRequested = [this]() { mDocuments->quit(); };
  showViewMode();
}

void Velmaris::showTool(VelmarisPanel::Tool t) {
  const size_t index = static_cast<size_t>(t);
  if (index < mToolButtons.size() && !mToolButtons[index]->mPressed) mToolButtons[index]->setValueText("1");
  for (GuiButton* b : mToolButtons) b->setBackgroundColor(b->mPressed ? kHighlight : kNoHighlight);
}

void Velmaris::showViewMode() {
  if (!mModeButton || !mVelmarisPanel) return;
  const bool shape = mVelmarisPanel->mViewMode == VIEW_MODE_SHAPE;
  mModeButton->setValueText(shape ? "1" : "0");
  mModeButton->setBackgroundColor(shape ? kHighlight : kNoHighlight);
}

Velmaris::~Velmaris() {
  if (mVelmarisPanel) mVelmarisPanel->mOnQuitRequested = nullptr;
  mExport.reset();
  mDocuments.reset();
  if (MainAppWindow && MainAppWindow->main_window) {
    // The menus of the bar belong to the application, not to the root: close them
    // (an open one is a child of the root) and delete them while the root and its
    // renderer still exist, so their cached textures are retired properly.
    GuiWindow* root = MainAppWindow->main_window;
    root->closeAllPopups(false);
    root->processDestroyQueue();
    if (menubar1) {
      for (GuiMenuBar::TopMenu& t : menubar1->mTopMenus) {
        delete t.menu;
        t.menu = nullptr;
      }
    }
  }
  if (MainAppWindow && destroyWindow(MainAppWindow->id)) {
    CK_INFO("Destroying main-window");
  } else {
    CK_ERROR("main-window not destroyed. Id not found!");
  }
  menubar1 = nullptr;
  mVelmarisPanel = nullptr;
  mModeButton = nullptr;
  if (mDocument && leaveMapToProcessEnd(mDocument->map(), mQuickExit)) {
    mDocument->releaseMap();
    CK_INFO("Leaving the map to the end of the process");
  }
  delete mDocument;
  mDocument = nullptr;
  GlobalMap = nullptr;
  if (GlobalSettings) {
    ReleaseSnapGrid(&GlobalSettings->mRasterX);
    delete GlobalSettings;
    GlobalSettings = nullptr;
  }
  mToolButtons.clear();
  if (GlobalGuiEngine == this) GlobalGuiEngine = nullptr;
}

void Velmaris::onFrame(AppWindow* window) {
  if (!window || !window->main_window) return;
  if (mDocuments && window == MainAppWindow) {
    if (!mStarted) {
      // The diagram named at start is loaded by now: offer a newer recovery copy.
      mStarted = true;
      mDocuments->offerRecovery();
    }
    mDocuments->update(GuiTicks());
  }
  window->main_window->update(GuiTicks());
  if (mVelmarisPanel && mVelmarisPanel->needsRedraw() && mVelmarisPanel->wantsRedraw()) mVelmarisPanel->render();
  if (!frameNeeded()) return;
  SDL_Renderer* renderer = window->renderer;
  SDL_SetRenderDrawColor(renderer, 147, 187, 236, 255);
  SDL_RenderClear(renderer);
  window->main_window->render(renderer);
  SDL_RenderPresent(renderer);
}

void Velmaris::handleModalEvent(AppWindow* window, GuiEvent& event) {
  GuiWindow* modal = mModalWindow;
  if (event.type == GE_Command) {
    GuiDialog* dialog = window ? dynamic_cast<GuiDialog*>(window->main_window) : nullptr;
    if (event.cmd.cmd_id == GUI_CMD_BUTTON && dialog) {
      if (event.cmd.source_id == GUI_ID_MODAL_OK) dialog->onAccept();
      else if (event.cmd.source_id == GUI_ID_MODAL_CANCEL) dialog->onCancel();
      // The Yes and No buttons of a question answer through the dialog's own hook.
      else if (event.cmd.source_id == GUI_ID_MODAL_YES || event.cmd.source_id == GUI_ID_MODAL_NO)
        dialog->onCommand(event);
    }
    return;  // other commands are dropped while a dialog is modal
  }
  if (!event.raw) return;
  const SDL_Event& e = *event.raw;
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        return;  // a dialog is closed by its answer, never by the window manager
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        mActiveWindowId = e.window.windowID;
        mWindowFocused = true;
        CK_INFO("Gained focus");
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        if (e.window.windowID == mActiveWindowId) {
          mActiveWindowId = 0;
          mWindowFocused = false;
          CK_INFO("Lost focus");
        }
        break;
      default:
        break;
    }
  } else if (e.type == SDL_MOUSEBUTTONDOWN) {
    mActiveWindowId = e.button.windowID;
  }

  if (!window || window->main_window != modal) return;  // input for other windows is dropped
  GuiDialog* dialog = dynamic_cast<GuiDialog*>(modal);
  if (e.type == SDL_KEYDOWN && dialog) {
    if (e.key.keysym.sym == SDLK_ESCAPE) {
      dialog->onCancel();
      return;
    }
    if (e.key.keysym.sym == SDLK_RETURN) {
      dialog->onAccept();
      return;
    }
  }
  CK_INFO("onEvent: window-id:%d", static_cast<int>(window->id));
  modal->handleEvent(event);
}

void Velmaris::handleCommand(GuiEvent& event) {
  if (event.cmd.source) {
    CK_INFO("GOT CMD EVENT FROM %s", event.cmd.source->className());
    CK_INFO("EVENT FROM %s [%d]", event.cmd.source->className(), event.cmd.source->mId);
  } else {
    CK_INFO("GOT CMD EVENT FROM NULL !");
  }
  // "Beenden" carries AppQuit as its item id, which menu commands send as source_id.
  const bool quitByMenu = event.cmd.cmd_id == GUI_CMD_MENU && event.cmd.source_id == AppQuit;
  const bool quitByParam = static_cast<uint16_t>(event.cmd.param) == AppQuit;
  if (quitByMenu || quitByParam) {
    mDocuments->quit();
    return;
  }
  if (event.cmd.cmd_id != GUI_CMD_MENU) return;
  const int id = event.cmd.source_id;
  switch (id) {
    case FileNew: mDocuments->newDocument(); break;
    case FileOpen: mDocuments->open(); break;
    case FileSave: mDocuments->save(); break;
    case FileSaveAs: mDocuments->saveAs(); break;
    case FileExport: startExport(); break;
    default:
      if (runEditCommand(id)) break;
      if (id >= RecentFile1 && id <= RecentFileLast) mDocuments->openRecent(id - RecentFile1);
      break;
  }
}

bool Velmaris::handleShortcut(const SDL_Keysym& key) {
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  if (!ctrl || alt || key.sym < SDLK_a || key.sym > SDLK_z) return false;
  // A menu that is open closes first, as after choosing one of its items.
  if (MainAppWindow && MainAppWindow->main_window) MainAppWindow->main_window->closeAllPopups(true);
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  switch (key.sym) {
    case SDLK_n: mDocuments->newDocument(); break;
    case SDLK_o: mDocuments->open(); break;
    case SDLK_s:
      if (shift) mDocuments->saveAs();
      else mDocuments->save();
      break;
    case SDLK_q: mDocuments->quit(); break;
    case SDLK_e: startExport(); break;
    case SDLK_z: runEditCommand(shift ? EditRedo : EditUndo); break;
    case SDLK_y: runEditCommand(EditRedo); break;
    case SDLK_x: runEditCommand(EditCut); break;
    case SDLK_c: runEditCommand(EditCopy); break;
    case SDLK_v: runEditCommand(EditPaste); break;
    case SDLK_d: runEditCommand(EditDuplicate); break;
    case SDLK_a: runEditCommand(EditSelectAll); break;
    default: break;
  }
  return true;
}

void Velmaris::startExport() {
  // Not while a question or chooser of the file commands waits for its answer.
  if (!mExport || (mDocuments && mDocuments->busy())) return;
  mExport->start();
}

bool Velmaris::onCloseRequested(AppWindow* window) {
  (void)window;
  return !mDocuments || mDocuments->closeRequested();
}

bool Velmaris::backgroundWorkPending() const { return mDocuments && mDocuments->savePending(); }

bool Velmaris::openAtStart(const std::string& path) {
  if (!mVelmarisPanel || !mVelmarisPanel->loadMapFile(path)) return false;
  if (GlobalSettings) {
    GlobalSettings->mLastOpenPath = path.substr(0, path.find_last_of('/'));
    GlobalSettings->mLastMapFilename = path;
    recentFilesPush(GlobalSettings->mRecentFile, path);
  }
  return true;
}

void Velmaris::onEvent(AppWindow* window, GuiEvent& event) {
  static bool is_profiling = false;

  if (event.type == GE_Command && event.cmd.cmd_id == GUI_CMD_MODAL_CLOSED) {
    // Input boxes are the only dialogs whose answer carries text for the panel;
    // any other dialog hands null, which the panel ignores.
    if (mVelmarisPanel) mVelmarisPanel->takeInput(dynamic_cast<GuiInputDialog*>(event.cmd.source));
    // The window goes first: an answer may open the next dialog at once.
    requestDestroy(event.window_id);
    if (mExport && mExport->takeAnswer(event.cmd.source, event.cmd.source_id)) return;
    if (mDocuments) mDocuments->takeAnswer(event.cmd.source, event.cmd.source_id);
    return;
  }

  // A quit request from outside (SIGINT, SIGTERM, the desktop session ending) ends the
  // program the way closing its window does; without this the editor could only be
  // killed.
  if (event.type == GE_RawSDL && event.raw && event.raw->type == SDL_QUIT) {
    // No question here: the unsaved work goes into the recovery file instead.
    if (mDocuments) mDocuments->terminating();
    shutdown();
    return;
  }

  if (mModalWindow) {
    handleModalEvent(window, event);
    return;
  }

  if (event.type == GE_Command) {
    handleCommand(event);
    return;
  }

  if (!event.raw || !window || !window->main_window) return;
  const SDL_Event& e = *event.raw;
  if (e.type == SDL_DROPFILE && e.drop.file) {
    // A diagram dropped onto the window opens as if chosen in "Öffnen...".
    const std::string path = e.drop.file;
    if (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".vlm") == 0) {
      CK_INFO("Dropped %s", path.c_str());
      mDocuments->openPath(path);
    } else {
      CK_INFO("Dropped %s is no diagram and is ignored", path.c_str());
    }
    return;
  }
  if (e.type == SDL_KEYDOWN) {
    const SDL_Keysym& k = e.key.keysym;
    if (handleShortcut(k)) return;
    if (shift_held(k) && k.sym == SDLK_o) {
      if (!is_profiling) {
        is_profiling = true;
        CK_INFO("Profiling enabled");
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
      } else {
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_STOP_INSTRUMENTATION;
        CK_INFO("Profiling disabled");
        is_profiling = false;
      }
    } else if (alt_held(k) && k.sym == SDLK_d) {
      if (menubar1) menubar1->openTopMenuLabel("&Datei");
    } else if (alt_held(k) && k.sym == SDLK_b) {
      if (menubar1) menubar1->openTopMenuLabel("&Bearbeiten");
    }
  }
  GuiWindow* root = window->main_window;
  root->handleEvent(event);
  // A click on the menu bar gives it the keyboard focus; once its menus are closed the
  // keys belong to the canvas again, as after a click on a tool button.
  if (menubar1 && root->mFocus == menubar1 && root->mPopups.empty()) focusPanel();
}
