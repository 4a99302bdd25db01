// "Exportieren..." of the File menu, in-process on a real window (Xvfb): the menu item,
// Ctrl+E opening the chooser with its folder and proposed name, the format following
// the chosen extension, the same bytes as the command-line export, the folder kept in
// the settings, the document left as it was, and a failed export that shows the reason
// and leaves the older file alone. Every test works in a temporary folder.
#include "AppFixture.h"
#include "DiagramExporter.h"
#include "DocumentCommands.h"
#include "ExportCommand.h"
#include "GuiEngine.h"
#include "GuiFileDialog.h"
#include "GuiMenu.h"
#include "GuiMenuBar.h"
#include "GuiTextCtrl.h"
#include "GuiWindow.h"
#include "Map.h"
#include "Settings.h"
#include "UndoHistory.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"
#include "global.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Rectangles A and B joined by a connection, and a circle K.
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

// The files of a folder besides the run-time data and the settings file.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "data" && name != "velmaris.ini") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ExportCommandTest : public AppFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startApp("velmaris-export-cmd"));
    ASSERT_NE(app->exporter(), nullptr);
  }

  void TearDown() override { stopApp(/*keepOnFailure=*/true); }

  Map* map() const { return app->panel()->mMap; }

  void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = MainAppWindow->id;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    GuiEvent ge;
    ge.type = GE_RawSDL;
    ge.window_id = MainAppWindow->id;
    ge.raw = &e;
    app->onEvent(MainAppWindow, ge);
    app->processDestroyRequests();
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
      GuiEvent ge;
      ge.type = GE_RawSDL;
      ge.window_id = w->id;
      ge.raw = &e;
      app->onEvent(w, ge);
      app->processDestroyRequests();
    }
  }
  AppWindow* window(const std::string& title) const {
    for (AppWindow* w : GuiGlobalWindowList)
      if (w && w->title == title) return w;
    return nullptr;
  }
  GuiFileDialog* chooser() const {
    AppWindow* w = window("Exportieren");
    return w ? dynamic_cast<GuiFileDialog*>(w->main_window) : nullptr;
  }
  // Ctrl+E, the name typed into the chooser in `folder`, then "ok".
  void exportAs(const fs::path& folder, const std::string& name) {
    key(SDLK_e, KMOD_LCTRL);
    GuiFileDialog* dialog = chooser();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->showFolder(folder.string()));
    ASSERT_TRUE(dialog->nameField()->setValueText(name));
    clickOn(window("Exportieren"), "ok");
    ASSERT_EQ(window("Exportieren"), nullptr);
  }
  std::string openPlan() {
    std::ofstream(tmp / "plan.vlm", std::ios::binary) << kDiagram;
    EXPECT_TRUE(app->openAtStart((tmp / "plan.vlm").string()));
    return (tmp / "plan.vlm").string();
  }
};

TEST_F(ExportCommandTest, FileMenuOffersExportBeforeQuitWithItsShortcut) {
  GuiMenu* file = menubar1->mTopMenus[0].menu;
  ASSERT_GE(file->mItems.size(), 2u);
  const GuiMenuItem* item = file->mItems[file->mItems.size() - 2];
  EXPECT_EQ(item->mName, "file_export");
  EXPECT_EQ(item->mLabel, "Exportieren...");
  EXPECT_EQ(item->mShortcut, "Strg+E");
  EXPECT_EQ(item->mId, Velmaris::FileExport);
  EXPECT_EQ(file->mItems.back()->mName, "file_quit");
  EXPECT_EQ(file->mItems[file->mItems.size() - 3]->mName, "file_save_as");
}

TEST_F(ExportCommandTest, CtrlEOpensTheChooserInTheDocumentsFolderWithThePictureName) {
  openPlan();
  const char* home = std::getenv("HOME");
  key(SDLK_e, KMOD_LCTRL);
  GuiFileDialog* dialog = chooser();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->mode(), GuiFileDialog::Mode::Save);
  EXPECT_EQ(dialog->folder(), tmp.string());
  std::string name;
  ASSERT_TRUE(dialog->nameField()->getValueText(name));
  EXPECT_EQ(name, "plan.png");
  // A second Ctrl+E while the chooser is open opens nothing more.
  key(SDLK_e, KMOD_LCTRL);
  int choosers = 0;
  for (AppWindow* w : GuiGlobalWindowList) choosers += w && w->title == "Exportieren";
  EXPECT_EQ(choosers, 1);
  clickOn(window("Exportieren"), "cancel");
  EXPECT_EQ(window("Exportieren"), nullptr);
  EXPECT_TRUE(namesIn(tmp) == (std::vector<std::string>{"plan.vlm"}));

  // The folder of the last export wins over the document's; a key that names a
  // file means its folder, one that names nothing falls back to the document's.
  fs::create_directory(tmp / "bilder");
  struct Case {
    std::string lastExport;
    std::string folder;
  };
  for (const Case& c : {Case{(tmp / "bilder").string(), (tmp / "bilder").string()},
                        Case{(tmp / "bilder" / "alt.png").string(), (tmp / "bilder").string()},
                        Case{(tmp / "weg" / "nichts").string(), tmp.string()}}) {
    SCOPED_TRACE(c.lastExport);
    GlobalSettings->mLastExportPath = c.lastExport;
    key(SDLK_e, KMOD_LCTRL);
    ASSERT_NE(chooser(), nullptr);
    EXPECT_EQ(chooser()->folder(), c.folder);
    clickOn(window("Exportieren"), "cancel");
  }
  // An unnamed diagram proposes "Unbenannt.png" in the home folder.
  GlobalSettings->mLastExportPath.clear();
  key(SDLK_n, KMOD_LCTRL);
  ASSERT_TRUE(map()->mFilename.empty());
  key(SDLK_e, KMOD_LCTRL);
  ASSERT_NE(chooser(), nullptr);
  ASSERT_TRUE(chooser()->nameField()->getValueText(name));
  EXPECT_EQ(name, "Unbenannt.png");
  if (home && fs::is_directory(home)) {
    EXPECT_EQ(chooser()->folder(), home);
  }
  clickOn(window("Exportieren"), "cancel");
}

TEST_F(ExportCommandTest, FormatFollowsTheExtensionAndTheDocumentStaysAsItWas) {
  const std::string plan = openPlan();
  fs::create_directory(tmp / "bilder");
  const uint64_t revision = map()->revision();
  const std::string recent = GlobalSettings->mRecentFile[0];
  struct Case {
    const char* typed;
    const char* written;
    const char* startsWith;
  };
  const Case cases[] = {
      {"bild.png", "bild.png", "\x89PNG"},
      {"Bild.SVG", "Bild.SVG", "<?xml"},
      {"bild.pdf", "bild.pdf", "%PDF"},
      {"ohne", "ohne.png", "\x89PNG"},          // the chooser appends the first extension
      {"bild.jpg", "bild.jpg.png", "\x89PNG"},  // an unknown extension gets ".png"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    exportAs(tmp / "bilder", c.typed);
    const fs::path written = tmp / "bilder" / c.written;
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(readFile(written).rfind(c.startsWith, 0), 0u);
    EXPECT_EQ(window("Fehler"), nullptr);
  }
  EXPECT_EQ(GlobalSettings->mLastExportPath, (tmp / "bilder").string());
  EXPECT_FALSE(fs::exists(tmp / "bilder" / "bild.jpg"));
  // The document is not renamed, changed, saved or put on the recent list.
  EXPECT_EQ(map()->mFilename, plan);
  EXPECT_FALSE(map()->isModified());
  EXPECT_EQ(map()->revision(), revision);
  EXPECT_EQ(GlobalSettings->mRecentFile[0], recent);
  EXPECT_EQ(GlobalSettings->mRecentFile[1], "");
  EXPECT_EQ(readFile(plan), kDiagram);
  EXPECT_FALSE(app->document()->history()->canUndo());
  EXPECT_EQ(app->documents()->desktopTitle(), "plan.vlm – Velmaris");

  // The same picture as the command line's export of the file: the same PNG bytes,
  // and the same SVG but for the number Cairo gives each surface it makes.
  auto withoutSurfaceIds = [](std::string text) {
    for (size_t at = text.find("id=\"surface"); at != std::string::npos; at = text.find("id=\"surface", at + 1))
      text.erase(at + 11, text.find('"', at + 11) - (at + 11));
    return text;
  };
  const std::pair<const char*, const char*> pairs[] = {{"cli.png", "bild.png"}, {"cli.svg", "Bild.SVG"}};
  for (const auto& [cli, menu] : pairs) {
    ExportOptions options;
    std::string error;
    ASSERT_TRUE(options.parse((tmp / cli).string(), "", "", error)) << error;
    DiagramExporter exporter(options);
    ASSERT_EQ(exporter.run(plan).exitCode, 0);
    EXPECT_EQ(withoutSurfaceIds(readFile(tmp / cli)), withoutSurfaceIds(readFile(tmp / "bilder" / menu))) << menu;
  }
}

TEST_F(ExportCommandTest, AppendedExtensionAsksBeforeReplacingAnOlderPicture) {
  openPlan();
  std::ofstream(tmp / "bild.jpg.png", std::ios::binary) << "alt";
  key(SDLK_e, KMOD_LCTRL);
  ASSERT_NE(chooser(), nullptr);
  ASSERT_TRUE(chooser()->nameField()->setValueText("bild.jpg"));
  clickOn(window("Exportieren"), "ok");
  // The chooser is back with the name that would be written, and nothing is written yet.
  ASSERT_NE(chooser(), nullptr);
  std::string name;
  ASSERT_TRUE(chooser()->nameField()->getValueText(name));
  EXPECT_EQ(name, "bild.jpg.png");
  EXPECT_EQ(readFile(tmp / "bild.jpg.png"), "alt");
  clickOn(window("Exportieren"), "ok");  // the warning about the existing file
  EXPECT_EQ(readFile(tmp / "bild.jpg.png"), "alt");
  clickOn(window("Exportieren"), "ok");  // overwrite
  EXPECT_EQ(window("Exportieren"), nullptr);
  EXPECT_EQ(readFile(tmp / "bild.jpg.png").rfind("\x89PNG", 0), 0u);
  EXPECT_FALSE(fs::exists(tmp / "bild.jpg"));
}

TEST_F(ExportCommandTest, FailedExportShowsTheReasonAndKeepsTheOlderFile) {
  openPlan();
  std::ofstream(tmp / "alt.png", std::ios::binary) << "alt";
  // A file-size limit makes every write beyond 64 bytes fail with EFBIG.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  key(SDLK_e, KMOD_LCTRL);
  ASSERT_NE(chooser(), nullptr);
  ASSERT_TRUE(chooser()->nameField()->setValueText("alt.png"));
  clickOn(window("Exportieren"), "ok");  // the warning about the existing file
  clickOn(window("Exportieren"), "ok");  // overwrite
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  AppWindow* box = window("Fehler");
  ASSERT_NE(box, nullptr);
  std::string text;
  for (GuiObject* child : box->main_window->mChildren) {
    std::string v;
    if (std::string(child->className()) == "GuiLabel" && child->getValueText(v)) text += (text.empty() ? "" : " ") + v;
  }
  EXPECT_EQ(text, "„alt.png“ kann nicht exportiert werden: File too large");
  EXPECT_EQ(readFile(tmp / "alt.png"), "alt");
  EXPECT_TRUE(namesIn(tmp) == (std::vector<std::string>{"alt.png", "plan.vlm"}));
  EXPECT_EQ(GlobalSettings->mLastExportPath, "");
  clickOn(box, "ok");
  EXPECT_EQ(window("Fehler"), nullptr);
  EXPECT_FALSE(map()->isModified());
  // Ctrl+E works again once the box is gone.
  key(SDLK_e, KMOD_LCTRL);
  EXPECT_NE(chooser(), nullptr);
}

}  // namespace
