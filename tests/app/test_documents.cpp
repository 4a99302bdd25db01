// The document commands of the main window, in-process on a real window (Xvfb):
// the File menu's shortcut texts drawn right-aligned, Ctrl+letter shortcuts that never
// reach the canvas, saving to the document's file, the unsaved-changes question with
// its three answers, a failed save and a failed open, the recent-file list, a dropped
// diagram, the close button, the desktop title, deleting the selection and the
// recovery file. Every test works in a temporary folder.
#include "AppFixture.h"
#include "DocumentCommands.h"
#include "GuiDialog.h"
#include "GuiEngine.h"
#include "GuiFileDialog.h"
#include "GuiTextCtrl.h"
#include "GuiMenu.h"
#include "GuiMenuBar.h"
#include "GuiMessageBoxDialog.h"
#include "GuiWindow.h"
#include "Map.h"
#include "RecoveryFile.h"
#include "Settings.h"
#include "Shape.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"
#include "global.h"

#include <gtest/gtest.h>

#include <SDL_ttf.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Two rectangles A (id 1) and B (id 2) joined by connection 3, and a circle K (id 4).
const char* const kDiagram =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n"
    "<Shape Id=\"1\" Name=\"A\" Type=\"Rectangle\">A\n<Nodes>"
    "<Node Id=\"0\" X=\"0\" Y=\"0\"/><Node Id=\"1\" X=\"100\" Y=\"0\"/>"
    "<Node Id=\"2\" X=\"100\" Y=\"50\"/><Node Id=\"3\" X=\"0\" Y=\"50\"/></Nodes>\n"
    "<ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/><Node Id=\"1\" Edge=\"1\" Percent=\"50\"/>"
    "<Node Id=\"2\" Edge=\"2\" Percent=\"50\"/><Node Id=\"3\" Edge=\"3\" Percent=\"50\"/></ConnectionNodes>\n"
    "</Shape>\n"
    "<Shape Id=\"2\" Name=\"B\" Type=\"Rectangle\">B\n<Nodes>"
    "<Node Id=\"0\" X=\"300\" Y=\"0\"/><Node Id=\"1\" X=\"400\" Y=\"0\"/>"
    "<Node Id=\"2\" X=\"400\" Y=\"50\"/><Node Id=\"3\" X=\"300\" Y=\"50\"/></Nodes>\n"
    "<ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/><Node Id=\"1\" Edge=\"1\" Percent=\"50\"/>"
    "<Node Id=\"2\" Edge=\"2\" Percent=\"50\"/><Node Id=\"3\" Edge=\"3\" Percent=\"50\"/></ConnectionNodes>\n"
    "</Shape>\n"
    "<Shape Id=\"4\" Name=\"K\" Type=\"Circle\" Radius=\"25\">K\n<Nodes>"
    "<Node Id=\"0\" X=\"150\" Y=\"200\"/></Nodes>\n"
    "<ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/></ConnectionNodes>\n"
    "</Shape>\n"
    "<Connection Id=\"3\" Name=\"AB\">\n"
    "<ConnectionNodes><Node ShapeId=\"1\" Id=\"1\"/><Node ShapeId=\"2\" Id=\"3\"/></ConnectionNodes>\n"
    "</Connection>\n"
    "<MapInitScript>\n</MapInitScript>\n"
    "</Map>\n";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t shapeCount(const Map* m) {
  size_t n = 0;
  for (const MapLayer* layer : m->mMapLayer) n += layer->mShapes.size();
  return n;
}

size_t connectionCount(const Map* m) {
  size_t n = 0;
  for (const MapLayer* layer : m->mMapLayer) n += layer->mConnections.size();
  return n;
}

class DocumentTest : public AppFixture {
 protected:
  DocumentCommands* docs = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startApp("velmaris-docs"));
    docs = app->documents();
    ASSERT_NE(docs, nullptr);
    docs->setStartFolder(tmp.string());
  }

  void TearDown() override { stopApp(/*keepOnFailure=*/true); }

  Map* map() const { return panel->mMap; }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(tmp / name, std::ios::binary) << text;
    return (tmp / name).string();
  }

  void routeTo(AppWindow* w, SDL_Event& e) {
    GuiEvent ge;
    ge.type = GE_RawSDL;
    ge.window_id = w->id;
    ge.raw = &e;
    app->onEvent(w, ge);
    app->processDestroyRequests();
  }
  void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, AppWindow* w = nullptr) {
    if (!w) w = MainAppWindow;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = w->id;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    routeTo(w, e);
  }
  // Clicks the centre of the named widget of a window, as a person would.
  void clickOn(AppWindow* w, const std::string& name) {
    GuiObject* o = w->main_window->findByName(name);
    ASSERT_NE(o, nullptr) << name;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = w->id;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = o->mX + o->mWidth / 2;
      e.button.y = o->mY + o->mHeight / 2;
      routeTo(w, e);
    }
  }
  // The open window with this title, or null.
  AppWindow* window(const std::string& title) const {
    for (AppWindow* w : GuiGlobalWindowList)
      if (w && w->title == title) return w;
    return nullptr;
  }
  // The text of a message box: its labels, joined by blanks.
  std::string textOf(AppWindow* w) const {
    std::string text;
    for (GuiObject* child : w->main_window->mChildren) {
      std::string v;
      if (std::string(child->className()) == "GuiLabel" && child->getValueText(v)) text += (text.empty() ? "" : " ") + v;
    }
    return text;
  }
  // A change a person makes: A moves one grid step to the right.
  void edit() {
    Shape* a = panel->shapeByName("A");
    ASSERT_NE(a, nullptr);
    map()->clearAllSelections();
    map()->addSelection(a);
    key(SDLK_RIGHT);
    ASSERT_TRUE(map()->isModified());
  }
  std::string open(const std::string& path) {
    EXPECT_TRUE(app->openAtStart(path));
    return path;
  }
};

TEST_F(DocumentTest, FileMenuShowsShortcutsRightAligned) {
  GuiMenu* file = menubar1->mTopMenus[0].menu;
  const std::pair<const char*, const char*> expected[] = {
      {"file_new", "Strg+N"}, {"file_open", "Strg+O"}, {"file_recent", ""},
      {"file_save", "Strg+S"}, {"file_save_as", "Strg+Umschalt+S"}, {"file_export", "Strg+E"},
      {"file_quit", "Strg+Q"}};
  ASSERT_EQ(file->mItems.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(file->mItems[i]->mName, expected[i].first);
    EXPECT_EQ(file->mItems[i]->mShortcut, expected[i].second);
  }
  key(SDLK_d, KMOD_LALT);
  ASSERT_EQ(root->mPopups.size(), 1u);

  SDL_Renderer* r = MainAppWindow->renderer;
  SDL_SetRenderDrawColor(r, 147, 187, 236, 255);
  SDL_RenderClear(r);
  root->render(r);
  // The darkest pixel columns of one item row, left and right of the menu's middle.
  auto inkColumns = [&](const std::string& item, int& firstRight, int& lastRight) {
    SDL_Rect row{0, 0, 0, 0};
    ASSERT_TRUE(file->partRect(item, row));
    firstRight = -1;
    lastRight = -1;
    std::vector<Uint32> pixels(static_cast<size_t>(row.w * row.h));
    ASSERT_EQ(SDL_RenderReadPixels(r, &row, SDL_PIXELFORMAT_ARGB8888, pixels.data(), row.w * 4), 0);
    for (int x = row.w / 2; x < row.w; ++x)
      for (int y = 2; y < row.h - 2; ++y) {
        const Uint32 p = pixels[static_cast<size_t>(y * row.w + x)];
        const int g = static_cast<int>((p >> 8) & 0xff);
        if (g < 160) {
          if (firstRight < 0) firstRight = x;
          lastRight = x;
        }
      }
  };
  // The shortcut ends 12 pixels before the right edge and is as wide as its text.
  int first = 0, last = 0;
  inkColumns("file_save_as", first, last);
  int tw = 0, th = 0;
  ASSERT_EQ(TTF_SizeUTF8(GuiDefaultFont, "Strg+Umschalt+S", &tw, &th), 0);
  EXPECT_NEAR(last, file->mWidth - 12 - 1, 2);
  EXPECT_NEAR(first, file->mWidth - 12 - tw, 3);
  // The label and the shortcut do not run into each other: the menu grew to fit.
  int lw = 0;
  ASSERT_EQ(TTF_SizeUTF8(GuiDefaultFont, "Speichern unter...", &lw, &th), 0);
  EXPECT_GE(file->mWidth, 8 + lw + 32 + tw + 12);
  // An item without shortcut shows only its submenu arrow on the right.
  inkColumns("file_recent", first, last);
  EXPECT_GE(first, file->mWidth - 15);
}

TEST_F(DocumentTest, CtrlLettersAreTakenByTheMainWindowAndNeverPan) {
  open(write("pan.vlm", kDiagram));
  const double x0 = global_translate_x, y0 = global_translate_y;
  for (SDL_Keycode k : {SDLK_s, SDLK_a, SDLK_d, SDLK_w}) key(k, KMOD_LCTRL);
  EXPECT_EQ(global_translate_x, x0);
  EXPECT_EQ(global_translate_y, y0);
  EXPECT_EQ(app->mModalWindow, nullptr);  // Ctrl+S saved the named file, no dialog
  // Plain and Shift letters still pan.
  key(SDLK_s);
  key(SDLK_d, KMOD_LSHIFT);
  EXPECT_EQ(global_translate_y, y0 + 10);
  EXPECT_EQ(global_translate_x, x0 + 10);
}

TEST_F(DocumentTest, SaveWritesTheDocumentAndUpdatesTitleSettingsAndRecentList) {
  const std::string path = open(write("plan.vlm", kDiagram));
  docs->update(0);
  EXPECT_EQ(docs->desktopTitle(), "plan.vlm – Velmaris");
  EXPECT_STREQ(SDL_GetWindowTitle(MainAppWindow->window), "plan.vlm – Velmaris");
  EXPECT_EQ(MainAppWindow->title, "Velmaris");  // screenplays keep addressing "Velmaris"
  EXPECT_EQ(GlobalSettings->mRecentFile[0], path);
  edit();
  docs->update(0);
  EXPECT_STREQ(SDL_GetWindowTitle(MainAppWindow->window), "*plan.vlm – Velmaris");

  key(SDLK_s, KMOD_LCTRL);
  // The file is written in the background; its outcome is taken afterwards.
  EXPECT_TRUE(docs->savePending());
  EXPECT_TRUE(docs->finishSaves());
  EXPECT_FALSE(docs->savePending());
  EXPECT_FALSE(map()->isModified());
  EXPECT_EQ(docs->desktopTitle(), "plan.vlm – Velmaris");
  // The file holds exactly what the map's writer produces.
  const std::string saved = readFile(path);
  ASSERT_TRUE(map()->writeMapCopy((tmp / "copy.vlm").c_str()));
  EXPECT_EQ(saved, readFile(tmp / "copy.vlm"));
  EXPECT_NE(saved.find("X=\"10\""), std::string::npos) << saved;
  EXPECT_EQ(GlobalSettings->mLastMapFilename, path);
  EXPECT_EQ(GlobalSettings->mLastSavePath, tmp.string());
}

TEST_F(DocumentTest, SaveIsWrittenInTheBackgroundAndAChangeMeanwhileStaysUnsaved) {
  const std::string path = open(write("laufend.vlm", kDiagram));
  edit();  // A at 10,0
  key(SDLK_s, KMOD_LCTRL);
  EXPECT_TRUE(docs->savePending());
  EXPECT_TRUE(app->backgroundWorkPending());  // a screenplay's next step waits
  edit();  // A at 20,0, while the file is written
  // The frames take the outcome once the file is written.
  for (int i = 0; i < 2500 && docs->savePending(); ++i) {
    SDL_Delay(2);
    docs->update(SDL_GetTicks());
  }
  ASSERT_FALSE(docs->savePending());
  EXPECT_FALSE(app->backgroundWorkPending());
  EXPECT_EQ(window("Fehler"), nullptr);
  const std::string first = readFile(path);
  EXPECT_NE(first.find("X=\"10\""), std::string::npos) << first;
  EXPECT_EQ(first.find("X=\"20\""), std::string::npos) << first;
  // The second move is not in the file: the document stays modified.
  EXPECT_TRUE(map()->isModified());
  EXPECT_STREQ(SDL_GetWindowTitle(MainAppWindow->window), "*laufend.vlm – Velmaris");

  // Saving again takes it; a quit right after waits for that save and, with nothing
  // left unsaved, asks nothing.
  key(SDLK_s, KMOD_LCTRL);
  key(SDLK_q, KMOD_LCTRL);
  EXPECT_FALSE(docs->savePending());
  EXPECT_EQ(window("Ungespeicherte Änderungen"), nullptr);
  EXPECT_TRUE(app->mQuitRequested);
  EXPECT_FALSE(map()->isModified());
  EXPECT_NE(readFile(path).find("X=\"20\""), std::string::npos);
}

TEST_F(DocumentTest, TerminationWithASavePendingFinishesItFirst) {
  const std::string state = (tmp / "state").string();
  docs->setRecovery(state, 0);
  const std::string path = open(write("ende.vlm", kDiagram));
  edit();
  key(SDLK_s, KMOD_LCTRL);
  ASSERT_TRUE(docs->savePending());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  routeTo(MainAppWindow, quit);
  EXPECT_TRUE(app->mQuitRequested);
  EXPECT_FALSE(docs->savePending());
  EXPECT_FALSE(map()->isModified());
  EXPECT_NE(readFile(path).find("X=\"10\""), std::string::npos);
  // Saved: no recovery copy is needed.
  EXPECT_FALSE(fs::exists(recovery::fileFor(state, path)));
}

TEST_F(DocumentTest, UnsavedChangesQuestionAnswersCancelNoAndYes) {
  struct Case {
    const char* answer;        // button of the question
    bool newDiagram;           // the action went on
    bool fileWritten;          // the document was saved first
  };
  const Case cases[] = {{"cancel", false, false}, {"no", true, false}, {"yes", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string path = open(write("frage.vlm", kDiagram));
    edit();
    key(SDLK_n, KMOD_LCTRL);
    AppWindow* question = window("Ungespeicherte Änderungen");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(textOf(question), "Änderungen an „frage.vlm“ speichern?");
    // While it is open the diagram is untouched.
    EXPECT_EQ(shapeCount(map()), 3u);
    clickOn(question, c.answer);
    EXPECT_EQ(window("Ungespeicherte Änderungen"), nullptr);
    EXPECT_EQ(shapeCount(map()), c.newDiagram ? 0u : 3u);
    EXPECT_EQ(map()->mFilename, c.newDiagram ? std::string() : path);
    EXPECT_EQ(map()->isModified(), !c.newDiagram);
    EXPECT_EQ(readFile(path) != kDiagram, c.fileWritten);
  }
  // Nothing to ask about: New goes on at once.
  key(SDLK_n, KMOD_LCTRL);
  EXPECT_EQ(window("Ungespeicherte Änderungen"), nullptr);
}

TEST_F(DocumentTest, QuitEscapeAndCloseButtonAskWhileModified) {
  // Unmodified, the close button quits at once.
  EXPECT_TRUE(app->onCloseRequested(MainAppWindow));
  open(write("q.vlm", kDiagram));
  edit();
  struct Trigger {
    const char* what;
    std::function<void()> fire;
  };
  const Trigger triggers[] = {
      {"Strg+Q", [&] { key(SDLK_q, KMOD_LCTRL); }},
      {"Escape", [&] { key(SDLK_ESCAPE); }},
      {"Beenden", [&] {
         key(SDLK_d, KMOD_LALT);
         key(SDLK_UP);
         key(SDLK_RETURN);
       }},
      {"close button", [&] { EXPECT_FALSE(app->onCloseRequested(MainAppWindow)); }},
  };
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.what);
    t.fire();
    AppWindow* question = window("Ungespeicherte Änderungen");
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(app->mQuitRequested);
    clickOn(question, "cancel");
    EXPECT_FALSE(app->mQuitRequested);
    EXPECT_TRUE(map()->isModified());
  }
  key(SDLK_ESCAPE);
  clickOn(window("Ungespeicherte Änderungen"), "no");
  EXPECT_TRUE(app->mQuitRequested);
  EXPECT_EQ(readFile(tmp / "q.vlm"), kDiagram);  // discarded, not written
}

TEST_F(DocumentTest, FailedSaveShowsTheReasonAndKeepsTheDocumentModified) {
  const std::string path = open(write("weg.vlm", kDiagram));
  edit();
  // The document's folder is gone: the atomic save cannot even start.
  map()->mFilename = (tmp / "fehlt" / "weg.vlm").string();
  key(SDLK_s, KMOD_LCTRL);
  EXPECT_FALSE(docs->finishSaves());
  AppWindow* error = window("Fehler");
  ASSERT_NE(error, nullptr);
  EXPECT_NE(textOf(error).find("„weg.vlm“ kann nicht gespeichert werden:"), std::string::npos) << textOf(error);
  EXPECT_NE(textOf(error).find("No such file or directory"), std::string::npos) << textOf(error);
  EXPECT_TRUE(map()->isModified());
  clickOn(error, "ok");
  EXPECT_EQ(window("Fehler"), nullptr);

  // Yes to the question with a save that fails: the action does not go on.
  key(SDLK_n, KMOD_LCTRL);
  clickOn(window("Ungespeicherte Änderungen"), "yes");
  ASSERT_NE(window("Fehler"), nullptr);
  EXPECT_EQ(shapeCount(map()), 3u);
  EXPECT_TRUE(map()->isModified());
  (void)path;
}

TEST_F(DocumentTest, BrokenFileLeavesTheDiagramAndNamesTheProblem) {
  const std::string good = open(write("gut.vlm", kDiagram));
  const Map* before = map();
  struct Case {
    const char* name;
    std::string content;
    const char* problem;
  };
  std::string twice = kDiagram;
  twice.replace(twice.find("Id=\"2\" Name=\"B\""), 6, "Id=\"1\"");
  const Case cases[] = {
      {"kaputt.vlm", "<Map><Shape Id=\"1\"", "not well-formed"},
      {"doppelt.vlm", twice, "ID EXISTIERT. ABBRUCH!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    docs->openPath(write(c.name, c.content));
    AppWindow* error = window("Fehler");
    ASSERT_NE(error, nullptr);
    const std::string text = textOf(error);
    EXPECT_NE(text.find(std::string("„") + c.name + "“ kann nicht ge"), std::string::npos) << text;
    EXPECT_NE(text.find(c.problem), std::string::npos) << text;
    clickOn(error, "ok");
    EXPECT_EQ(map(), before);
    EXPECT_EQ(map()->mFilename, good);
    EXPECT_EQ(shapeCount(map()), 3u);
  }
  // A missing file named in the recent list leaves the list with a message.
  GlobalSettings->mRecentFile[0] = (tmp / "verschwunden.vlm").string();
  GlobalSettings->mRecentFile[1] = good;
  key(SDLK_d, KMOD_LALT);
  ASSERT_EQ(root->mPopups.size(), 1u);
  key(SDLK_u);
  ASSERT_EQ(root->mPopups.size(), 2u);
  key(SDLK_1);
  AppWindow* error = window("Fehler");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(textOf(error), "Die Datei „verschwunden.vlm“ gibt es nicht mehr.");
  EXPECT_EQ(GlobalSettings->mRecentFile[0], good);
  EXPECT_EQ(GlobalSettings->mRecentFile[1], "");
}

TEST_F(DocumentTest, DroppedDiagramOpensAfterTheQuestionAndOtherFilesAreIgnored) {
  const std::string other = write("fallen.vlm", kDiagram);
  write("notiz.txt", "kein Diagramm");
  auto drop = [&](const std::string& path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.windowID = SDL_GetWindowID(MainAppWindow->window);
    e.drop.file = SDL_strdup(path.c_str());
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Through the engine's own loop, which also frees the name.
    for (int i = 0; i < 5; ++i) app->runTurn();
  };
  drop((tmp / "notiz.txt").string());
  EXPECT_EQ(map()->mFilename, "");
  EXPECT_EQ(shapeCount(map()), 2u);  // the sample

  map()->setModified(true);
  drop(other);
  AppWindow* question = window("Ungespeicherte Änderungen");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(textOf(question), "Änderungen an „Unbenannt“ speichern?");
  clickOn(question, "no");
  EXPECT_EQ(map()->mFilename, other);
  EXPECT_EQ(shapeCount(map()), 3u);
  EXPECT_FALSE(map()->isModified());
  EXPECT_EQ(GlobalSettings->mRecentFile[0], other);
}

TEST_F(DocumentTest, DeleteAndBackspaceRemoveTheSelectionWithItsConnections) {
  open(write("loeschen.vlm", kDiagram));
  EXPECT_FALSE(map()->isModified());
  key(SDLK_DELETE);  // nothing selected: nothing happens
  EXPECT_FALSE(map()->isModified());

  map()->addSelection(panel->shapeByName("A"));
  key(SDLK_DELETE);
  EXPECT_EQ(panel->shapeByName("A"), nullptr);
  EXPECT_EQ(connectionCount(map()), 0u);  // AB went with A
  EXPECT_EQ(map()->getConnectionById(3), nullptr);
  EXPECT_EQ(panel->shapeByName("B")->mConnectionCount, 0);
  EXPECT_TRUE(map()->isModified());
  EXPECT_TRUE(map()->mSelectedShapes.empty());

  map()->addSelection(panel->shapeByName("K"));
  map()->addSelection(panel->shapeByName("B"));
  key(SDLK_BACKSPACE);
  EXPECT_EQ(shapeCount(map()), 0u);
}

TEST_F(DocumentTest, DeletingASelectedConnectionKeepsItsShapes) {
  open(write("verbindung.vlm", kDiagram));
  map()->addSelection(map()->getConnectionById(3));
  key(SDLK_DELETE);
  EXPECT_EQ(connectionCount(map()), 0u);
  EXPECT_EQ(shapeCount(map()), 3u);
  EXPECT_EQ(panel->shapeByName("A")->mConnectionCount, 0);
}

TEST_F(DocumentTest, RecoveryFileIsWrittenRemovedAndOffered) {
  const std::string state = (tmp / "state" / "velmaris").string();
  docs->setRecovery(state, 0);
  const std::string path = open(write("rettung.vlm", kDiagram));
  const std::string copy = recovery::fileFor(state, path);
  docs->update(1);
  EXPECT_FALSE(fs::exists(copy)) << "nothing unsaved, nothing written";
  edit();
  docs->update(2);
  docs->finishSaves();  // the copy is written in the background
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_TRUE(map()->isModified());  // the copy does not count as saving
  EXPECT_EQ(map()->mFilename, path);

  // A normal save removes it.
  key(SDLK_s, KMOD_LCTRL);
  EXPECT_TRUE(docs->finishSaves());
  EXPECT_FALSE(fs::exists(copy));

  // A termination signal writes it at once; the next start offers it.
  edit();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  routeTo(MainAppWindow, quit);
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_TRUE(app->mQuitRequested);
  // The document on disk is older than the copy.
  fs::last_write_time(path, fs::last_write_time(copy) - std::chrono::seconds(10));

  delete app;
  app = new Velmaris;
  panel = app->panel();
  docs = app->documents();
  docs->setRecovery(state, 0);
  ASSERT_TRUE(app->openAtStart(path));
  const std::string onDisk = readFile(path);
  docs->offerRecovery();
  AppWindow* offer = window("Wiederherstellen");
  ASSERT_NE(offer, nullptr);
  EXPECT_NE(textOf(offer).find("„rettung.vlm“"), std::string::npos) << textOf(offer);
  clickOn(offer, "yes");
  EXPECT_EQ(map()->mFilename, path);
  EXPECT_TRUE(map()->isModified());
  EXPECT_EQ(readFile(path), onDisk);  // restoring does not save
  std::string centre;
  ASSERT_TRUE(panel->getValueTextOf("A.node0", centre));
  EXPECT_EQ(centre, "20,0");  // the state of the copy: A moved twice

  // Discarding the changes removes the copy.
  key(SDLK_n, KMOD_LCTRL);
  clickOn(window("Ungespeicherte Änderungen"), "no");
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(DocumentTest, RecoveryOfferDeclinedRemovesTheCopy) {
  const std::string state = (tmp / "state").string();
  docs->setRecovery(state, 0);
  const std::string path = open(write("alt.vlm", kDiagram));
  const std::string copy = recovery::fileFor(state, path);
  fs::create_directories(state);
  std::ofstream(copy, std::ios::binary) << kDiagram;
  // Older than the document: no offer.
  fs::last_write_time(copy, fs::last_write_time(path) - std::chrono::seconds(10));
  docs->offerRecovery();
  EXPECT_EQ(window("Wiederherstellen"), nullptr);
  fs::last_write_time(copy, fs::last_write_time(path) + std::chrono::seconds(10));
  docs->offerRecovery();
  ASSERT_NE(window("Wiederherstellen"), nullptr);
  clickOn(window("Wiederherstellen"), "no");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(map()->isModified());
}

TEST_F(DocumentTest, YesOnAnUnnamedDiagramAsksForANameFirst) {
  map()->setModified(true);  // the sample, changed
  struct Case {
    const char* chooserAnswer;
    bool actionGoesOn;
  };
  for (const Case& c : {Case{"cancel", false}, Case{"ok", true}}) {
    SCOPED_TRACE(c.chooserAnswer);
    key(SDLK_n, KMOD_LCTRL);
    clickOn(window("Ungespeicherte Änderungen"), "yes");
    AppWindow* chooser = window("Speichern unter");
    ASSERT_NE(chooser, nullptr);
    auto* dialog = dynamic_cast<GuiFileDialog*>(chooser->main_window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mode(), GuiFileDialog::Mode::Save);
    // A new document's first folder is the one the program was started from.
    EXPECT_EQ(dialog->folder(), tmp.string());
    ASSERT_TRUE(dialog->nameField()->setValueText("skizze"));
    clickOn(chooser, c.chooserAnswer);
    EXPECT_EQ(window("Speichern unter"), nullptr);
    EXPECT_EQ(fs::exists(tmp / "skizze.vlm"), c.actionGoesOn);
    EXPECT_EQ(shapeCount(map()), c.actionGoesOn ? 0u : 2u);
    EXPECT_EQ(map()->isModified(), !c.actionGoesOn);
  }
  EXPECT_EQ(GlobalSettings->mRecentFile[0], (tmp / "skizze.vlm").string());
}

TEST_F(DocumentTest, OpenAndSaveAsUseTheChooserInTheDocumentsFolder) {
  fs::create_directory(tmp / "projekt");
  std::ofstream(tmp / "projekt" / "eins.vlm", std::ios::binary) << kDiagram;
  ASSERT_TRUE(app->openAtStart((tmp / "projekt" / "eins.vlm").string()));
  std::ofstream(tmp / "projekt" / "zwei.vlm", std::ios::binary) << kDiagram;

  key(SDLK_o, KMOD_LCTRL);
  AppWindow* chooser = window("Öffnen");
  ASSERT_NE(chooser, nullptr);
  auto* dialog = dynamic_cast<GuiFileDialog*>(chooser->main_window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->mode(), GuiFileDialog::Mode::Open);
  EXPECT_EQ(dialog->folder(), (tmp / "projekt").string());
  // A typed name is taken in the folder the chooser shows, not the working directory.
  ASSERT_TRUE(dialog->nameField()->setValueText("zwei.vlm"));
  clickOn(chooser, "ok");
  EXPECT_EQ(map()->mFilename, (tmp / "projekt" / "zwei.vlm").string());
  EXPECT_EQ(GlobalSettings->mLastOpenPath, (tmp / "projekt").string());

  key(SDLK_s, KMOD_LCTRL | KMOD_LSHIFT);
  chooser = window("Speichern unter");
  ASSERT_NE(chooser, nullptr);
  dialog = dynamic_cast<GuiFileDialog*>(chooser->main_window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->folder(), (tmp / "projekt").string());
  ASSERT_TRUE(dialog->nameField()->setValueText("drei"));
  clickOn(chooser, "ok");
  EXPECT_TRUE(docs->finishSaves());
  EXPECT_EQ(map()->mFilename, (tmp / "projekt" / "drei.vlm").string());
  EXPECT_FALSE(map()->isModified());
  EXPECT_EQ(readFile(tmp / "projekt" / "drei.vlm").substr(0, 5), "<?xml");
  EXPECT_EQ(GlobalSettings->mRecentFile[0], (tmp / "projekt" / "drei.vlm").string());
  EXPECT_EQ(GlobalSettings->mRecentFile[1], (tmp / "projekt" / "zwei.vlm").string());
  EXPECT_EQ(docs->desktopTitle(), "drei.vlm – Velmaris");
}

}  // namespace
