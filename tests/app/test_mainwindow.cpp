// The main window object Velmaris built in-process (dummy video driver) in a
// temporary working directory: layout of panel, menu bar and tool bar, the tool and
// mode buttons in step with the editor panel, Alt+D and the File menu, the quit
// command, profiling toggles, the modal-dialog branch and closing the window.
#include "AppFixture.h"
#include "GuiDialog.h"
#include "GuiEngine.h"
#include "GuiImageButton.h"
#include "GuiInputDialog.h"
#include "GuiTextCtrl.h"
#include "GuiMenu.h"
#include "GuiMenuBar.h"
#include "GuiWindow.h"
#include "Connection.h"
#include "Map.h"
#include "MapLayer.h"
#include "Settings.h"
#include "Shape.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"
#include "corekitc.h"
#include "global.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using Tool = VelmarisPanel::Tool;

// The order must match the Tool enum, because expectToolBarShows compares each index with the
// numeric tool value; index 0 is the selection tool. It also matches app->mToolButtons.
const char* const kToolNames[] = {"tool_select", "tool_rectangle", "tool_diamond", "tool_circle",
                                  "tool_triangle", "tool_polygon", "tool_image"};

// SDL_Color has no operator==, so all four channels are compared, alpha included.
bool sameColor(const SDL_Color& a, const SDL_Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Starts the application in a temporary working directory. The helpers build raw SDL events and
// pass them to app->onEvent the way the main loop would. Each helper then runs
// processDestroyRequests, so any window asked to close is gone before the next check.
class MainWindowTest : public AppFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startApp("velmaris-mainwin")); }
  void TearDown() override { stopApp(); }

  // Wraps the SDL event as a GE_RawSDL event addressed to the main window.
  void route(SDL_Event& e) {
    GuiEvent ge;
    ge.type = GE_RawSDL;
    ge.window_id = MainAppWindow->id;
    ge.raw = &e;
    app->onEvent(MainAppWindow, ge);
    app->processDestroyRequests();
  }
  void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    // Fills both the keycode and the matching scancode, as a real key press carries both.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = MainAppWindow->id;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    route(e);
  }
  // The button state follows the event type: pressed on down, released on up.
  void mouse(Uint32 type, int x, int y, Uint32 windowId) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = windowId;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    route(e);
  }
  // Clicks the centre of a named widget, the way a person would.
  void clickOn(const std::string& name) {
    GuiObject* o = root->findByName(name);
    ASSERT_NE(o, nullptr) << name;
    // The centre of the widget. For example, tool_rectangle at x 40 and width 28 is clicked at x
    // 54, and at y 44 (30 plus half of 28).
    const int x = o->mX + o->mWidth / 2, y = o->mY + o->mHeight / 2;
    mouse(SDL_MOUSEBUTTONDOWN, x, y, MainAppWindow->id);
    mouse(SDL_MOUSEBUTTONUP, x, y, MainAppWindow->id);
  }
  GuiImageButton* button(const std::string& name) {
    // Null if no widget has the name or if the widget is not an image button.
    return dynamic_cast<GuiImageButton*>(root->findByName(name));
  }
  // Exactly the button of tool t is pressed and highlighted.
  void expectToolBarShows(Tool t) {
    // Seven entries, one for each entry of kToolNames.
    for (size_t i = 0; i < 7; ++i) {
      GuiImageButton* b = button(kToolNames[i]);
      ASSERT_NE(b, nullptr);
      const bool on = i == static_cast<size_t>(t);
      EXPECT_EQ(b->mPressed, on) << kToolNames[i];
      // The active tool is highlighted; every other button has a fully transparent black
      // background.
      EXPECT_TRUE(sameColor(b->mBackground, on ? Velmaris::kHighlight : SDL_Color{0, 0, 0, 0})) << kToolNames[i];
    }
    // The panel must agree with the tool bar, so the two cannot drift apart.
    EXPECT_EQ(panel->getTool(), t);
  }
  std::string value(const std::string& name) {
    std::string v;
    GuiObject* o = root->findByName(name);
    // A missing widget reports a failure and yields an empty string, so the test goes on.
    EXPECT_TRUE(o && o->getValueText(v)) << name;
    return v;
  }
};

TEST_F(MainWindowTest, BuildsWindowPanelMenuAndToolBar) {
  EXPECT_EQ(MainAppWindow->w, 1024);
  EXPECT_EQ(MainAppWindow->h, 768);
  EXPECT_EQ(MainAppWindow->title, "Velmaris");
  EXPECT_EQ(GlobalGuiEngine, app);
  EXPECT_NE(GlobalMap, nullptr);
  EXPECT_NE(GlobalSettings, nullptr);

  EXPECT_EQ(root->findByName("canvas"), panel);
  // The panel leaves a 10-pixel margin on the right and bottom: 1024 - 10 - 10 = 1004 wide and 768
  // - 170 - 10 = 588 high. The resize test checks the same margins.
  EXPECT_EQ(panel->mX, 10);
  EXPECT_EQ(panel->mY, 170);
  EXPECT_EQ(panel->mWidth, 1004);
  EXPECT_EQ(panel->mHeight, 588);
  EXPECT_EQ(root->mFocus, panel);
  EXPECT_TRUE(app->mFramesOnDemand);

  ASSERT_NE(menubar1, nullptr);
  EXPECT_EQ(root->findMenuBar(), menubar1);
  ASSERT_EQ(menubar1->mTopMenus.size(), 2u);
  EXPECT_EQ(menubar1->mTopMenus[0].label, "&Datei");
  EXPECT_EQ(menubar1->mTopMenus[1].label, "&Bearbeiten");
  GuiMenu* file = menubar1->mTopMenus[0].menu;
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->mName, "file");
  EXPECT_TRUE(file->mOwnedByBar);
  struct Item {
    int id;
    const char* label;
    const char* name;
    bool submenu;
  };
  // The literals are split after the hex escapes because an escape goes on through every hex
  // digit; in "ffnen" the f would otherwise become part of the escape. The recent-files entry is a
  // submenu with id 0.
  const Item items[] = {{257, "Neu", "file_new", false},
                        {258, "\xC3\x96" "ffnen...", "file_open", false},
                        {0, "Z&uletzt verwendet", "file_recent", true},
                        {259, "Speichern", "file_save", false},
                        {260, "Speichern unter...", "file_save_as", false},
                        {261, "Exportieren...", "file_export", false},
                        {65535, "Beenden", "file_quit", false}};
  ASSERT_EQ(file->mItems.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(file->mItems[i]->mId, items[i].id);
    EXPECT_EQ(file->mItems[i]->mLabel, items[i].label);
    EXPECT_EQ(file->mItems[i]->mName, items[i].name);
    EXPECT_EQ(file->mItems[i]->mHasSubmenu, items[i].submenu);
  }

  GuiMenu* edit = menubar1->mTopMenus[1].menu;
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->mName, "edit");
  EXPECT_TRUE(edit->mOwnedByBar);
  struct EditItem {
    const char* label;
    const char* name;
    const char* shortcut;
  };
  // Split in the same way, so that a following letter such as c is not swallowed by the escape.
  const EditItem editItems[] = {{"R\xC3\xBC" "ckg\xC3\xA4" "ngig", "edit_undo", "Strg+Z"},
                                {"Wiederholen", "edit_redo", "Strg+Y"},
                                {"Ausschneiden", "edit_cut", "Strg+X"},
                                {"Kopieren", "edit_copy", "Strg+C"},
                                {"Einf\xC3\xBC" "gen", "edit_paste", "Strg+V"},
                                {"Duplizieren", "edit_duplicate", "Strg+D"},
                                {"L\xC3\xB6" "schen", "edit_delete", "Entf"},
                                {"Alles ausw\xC3\xA4" "hlen", "edit_select_all", "Strg+A"}};
  ASSERT_EQ(edit->mItems.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(edit->mItems[i]->mLabel, editItems[i].label);
    EXPECT_EQ(edit->mItems[i]->mName, editItems[i].name);
    EXPECT_EQ(edit->mItems[i]->mShortcut, editItems[i].shortcut);
    EXPECT_FALSE(edit->mItems[i]->mHasSubmenu);
  }

  for (size_t i = 0; i < 7; ++i) {
    GuiImageButton* b = button(kToolNames[i]);
    ASSERT_NE(b, nullptr) << kToolNames[i];
    // Each button is 28 pixels wide with a 2-pixel gap, so x = 10 + 30 * i; the last tool button
    // spans 190 to 218.
    EXPECT_EQ(b->mX, 10 + 30 * static_cast<int>(i));
    EXPECT_EQ(b->mY, 30);
    EXPECT_EQ(b->mWidth, 28);
    EXPECT_EQ(b->mHeight, 28);
    EXPECT_EQ(b->mImageWidth, 20) << "icon of " << kToolNames[i];
    EXPECT_EQ(b->mImageHeight, 20);
    // The application's button array holds the same objects in the same order.
    EXPECT_EQ(app->mToolButtons[i], b);
    EXPECT_FALSE(b->mTooltip.empty()) << "an icon-only button explains itself";
  }
  GuiImageButton* mode = button("mode_shape");
  ASSERT_NE(mode, nullptr);
  // There is a gap after the last tool button, which ends at 218.
  EXPECT_EQ(mode->mX, 230);
  EXPECT_EQ(mode->mImagePath, "data/icons/resize20x20.png");
  EXPECT_EQ(mode->mImageWidth, 20);
  EXPECT_FALSE(mode->mPressed);
  // The application starts with the selection tool.
  expectToolBarShows(Tool::Select);
}

TEST_F(MainWindowTest, StartSizeResizesMenuBarAndCanvasWithTheWindow) {
  // A fresh command line carrying only the start size, processed the same way as at start-up.
  std::string a0 = "velmaris", a1 = "--window-size", a2 = "800x600";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  int argc = 3;
  ASSERT_TRUE(app->takeCommandLineOptions(argc, argv));
  app->applyStartWindowSize();
  EXPECT_EQ(MainAppWindow->w, 800);
  EXPECT_EQ(MainAppWindow->h, 600);
  EXPECT_EQ(menubar1->mWidth, 800);
  // The canvas keeps its position and its right and bottom margins.
  EXPECT_EQ(panel->mX, 10);
  EXPECT_EQ(panel->mY, 170);
  // The same 10-pixel margins as before: 800 - 20 = 780 and 600 - 170 - 10 = 420.
  EXPECT_EQ(panel->mWidth, 780);
  EXPECT_EQ(panel->mHeight, 420);
  EXPECT_EQ(button("mode_shape")->mX, 230);
}

TEST_F(MainWindowTest, ToolButtonsSelectToolsLikeRadioButtons) {
  // Clicks every tool except the selection tool. Each click switches exclusively to its own tool.
  for (int t = 1; t < 7; ++t) {
    clickOn(kToolNames[t]);
    expectToolBarShows(static_cast<Tool>(t));
    EXPECT_EQ(root->mFocus, panel) << "focus goes back to the canvas";
  }
  // Pressing the active tool again releases it and returns to the selection tool.
  clickOn("tool_image");
  expectToolBarShows(Tool::Select);
  // Pressing the selection tool while it is active leaves it active.
  clickOn("tool_select");
  expectToolBarShows(Tool::Select);
  // The selection button reports its pressed state as "1".
  EXPECT_EQ(value("tool_select"), "1");
}

TEST_F(MainWindowTest, ToolChangesOfThePanelShowInTheToolBar) {
  // A change made on the panel, not on the bar, is still shown on the bar.
  panel->setTool(Tool::Circle);
  expectToolBarShows(Tool::Circle);
  // Escape with a shape tool returns to the selection tool; the bar follows.
  key(SDLK_ESCAPE);
  expectToolBarShows(Tool::Select);
  EXPECT_FALSE(app->mQuitRequested);
  // A screenplay's "set" on a button works like a click.
  ASSERT_TRUE(button("tool_triangle")->setValueText("1"));
  expectToolBarShows(Tool::Triangle);
  // Escape with the selection tool ends the application.
  key(SDLK_ESCAPE);
  key(SDLK_ESCAPE);
  EXPECT_TRUE(app->mQuitRequested);
}

TEST_F(MainWindowTest, ModeButtonAndF5KeepViewModeAndButtonInStep) {
  GuiImageButton* mode = button("mode_shape");
  std::string m;
  // A click switches the view to shape mode and presses and highlights the mode button.
  clickOn("mode_shape");
  EXPECT_EQ(panel->mViewMode, VIEW_MODE_SHAPE);
  EXPECT_TRUE(mode->mPressed);
  EXPECT_TRUE(sameColor(mode->mBackground, Velmaris::kHighlight));
  // The panel reports the mode as the text "shape".
  ASSERT_TRUE(panel->getValueTextOf("mode", m));
  EXPECT_EQ(m, "shape");
  EXPECT_EQ(root->mFocus, panel);

  // F5 toggles the same mode, and the button follows, losing its press and its highlight.
  key(SDLK_F5);
  EXPECT_EQ(panel->mViewMode, VIEW_MODE_CONNECTION);
  EXPECT_FALSE(mode->mPressed);
  EXPECT_TRUE(sameColor(mode->mBackground, SDL_Color{0, 0, 0, 0}));

  key(SDLK_F5);
  EXPECT_EQ(panel->mViewMode, VIEW_MODE_SHAPE);
  EXPECT_TRUE(mode->mPressed);
  // The button toggles in both directions, so a click on a pressed button returns to connection
  // mode.
  clickOn("mode_shape");
  EXPECT_EQ(panel->mViewMode, VIEW_MODE_CONNECTION);
  EXPECT_EQ(value("mode_shape"), "0");
}

TEST_F(MainWindowTest, AltDOpensFileMenuAndRecentSubmenuListsTheSettingsEachTime) {
  GuiMenu* file = menubar1->mTopMenus[0].menu;
  // The recent files are set only now, after start-up. The submenu must read the settings when it
  // opens.
  GlobalSettings->mRecentFile[0] = "/daten/plan.vlm";
  GlobalSettings->mRecentFile[1] = "/daten/A&B.vlm";
  key(SDLK_d, KMOD_LALT);
  ASSERT_EQ(root->mPopups.size(), 1u);
  EXPECT_EQ(root->mPopups.back(), file);
  EXPECT_EQ(menubar1->mOpenIndex, 0);
  // The view mode is unchanged, which shows the menu consumed the key.
  EXPECT_EQ(panel->mViewMode, VIEW_MODE_CONNECTION);  // the d did not reach the canvas

  // The submenu is opened twice, and the second opening lists the same entries. The entries show
  // only the file name without its folder, numbered with an "&" mnemonic.
  for (int round = 0; round < 2; ++round) {
    key(SDLK_u);  // mnemonic of "Zuletzt verwendet"
    ASSERT_EQ(root->mPopups.size(), 2u);
    GuiMenu* sub = dynamic_cast<GuiMenu*>(root->mPopups.back());
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->mItems.size(), 2u);
    EXPECT_EQ(sub->mItems[0]->mName, "recent1");
    EXPECT_EQ(sub->mItems[0]->mLabel, "&1 plan.vlm");
    EXPECT_EQ(sub->mItems[1]->mLabel, "&2 A&&B.vlm");  // the "&" of the name shows as it stands
    EXPECT_EQ(sub->mItems[1]->mId, 1101);
    // Left closes only the submenu and leaves the File menu open.
    key(SDLK_LEFT);
    ASSERT_EQ(root->mPopups.size(), 1u);
  }
  key(SDLK_ESCAPE);
  EXPECT_TRUE(root->mPopups.empty());
  // -1 means that no top menu is open.
  EXPECT_EQ(menubar1->mOpenIndex, -1);
  EXPECT_FALSE(app->mQuitRequested);  // Escape went to the menu, not to the canvas
}

TEST_F(MainWindowTest, OnlyTheQuitItemEndsTheApplication) {
  struct Case {
    int upPresses;  // from no highlight, Up reaches the last item first
    bool quits;
  };
  // With seven items, one Up reaches Beenden (the quit item). Seven Ups step through every item
  // back to Neu, counting the recent submenu as an item.
  const Case cases[] = {{7, false} /* Neu */, {1, true} /* Beenden */};
  for (const Case& c : cases) {
    // Reset before each case, because the first case must not quit.
    app->mQuitRequested = false;
    // Right Alt opens the menu just as left Alt does.
    key(SDLK_d, KMOD_RALT);
    for (int i = 0; i < c.upPresses; ++i) key(SDLK_UP);
    key(SDLK_RETURN);
    EXPECT_TRUE(root->mPopups.empty());
    EXPECT_EQ(app->mQuitRequested, c.quits) << "after " << c.upPresses << " x Up";
  }
}

TEST_F(MainWindowTest, KeysReachTheCanvasAgainAfterTheMenuWasUsedByMouse) {
  GuiMenu* file = menubar1->mTopMenus[0].menu;
  SDL_Rect title{0, 0, 0, 0};
  ASSERT_TRUE(menubar1->partRect("file", title));
  // The click lands 5 pixels into the title, at a height within the menu bar.
  mouse(SDL_MOUSEBUTTONDOWN, title.x + 5, 10, MainAppWindow->id);
  mouse(SDL_MOUSEBUTTONUP, title.x + 5, 10, MainAppWindow->id);
  ASSERT_EQ(root->mPopups.size(), 1u);
  SDL_Rect item{0, 0, 0, 0};
  ASSERT_TRUE(file->partRect("file_new", item));
  mouse(SDL_MOUSEBUTTONDOWN, item.x + 20, item.y + 3, MainAppWindow->id);
  mouse(SDL_MOUSEBUTTONUP, item.x + 20, item.y + 3, MainAppWindow->id);
  EXPECT_TRUE(root->mPopups.empty());
  // After the item is chosen with the mouse, focus returns to the canvas, so the F5 that follows
  // reaches it.
  EXPECT_EQ(root->mFocus, panel);
  key(SDLK_F5);
  // The view starts in connection mode, so one F5 switches it to shape mode.
  EXPECT_EQ(panel->mViewMode, VIEW_MODE_SHAPE);
}

TEST_F(MainWindowTest, ShiftOTogglesProfiling) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // Profiling messages go to the debug output, which is captured here in a temporary file.
  ckSetDebugOut(out);
  key(SDLK_o, KMOD_LSHIFT);
  key(SDLK_o, KMOD_RSHIFT);
  // Without Shift the key does nothing; the check that "Profiling enabled" appears only once
  // proves that it did not switch profiling back on.
  key(SDLK_o);  // without Shift: nothing
  ckSetDebugOut(stdout);
  std::fflush(out);
  std::rewind(out);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
  std::fclose(out);
  const size_t on = text.find("Profiling enabled");
  const size_t off = text.find("Profiling disabled");
  ASSERT_NE(on, std::string::npos) << text;
  ASSERT_NE(off, std::string::npos) << text;
  // Left Shift turned profiling on, then right Shift turned it off.
  EXPECT_LT(on, off);
  EXPECT_EQ(text.find("Profiling enabled", on + 1), std::string::npos);
}

TEST_F(MainWindowTest, WhileADialogIsModalTheMainWindowGetsNothing) {
  for (const SDL_Keycode answer : {SDLK_RETURN, SDLK_ESCAPE}) {
    // A hidden dialog window opened as modal, made anew for each answer.
    AppWindow* dlg = app->createAppDialog(app, "Frage", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 300, 150,
                                          SDL_WINDOW_HIDDEN, SDL_Color{220, 220, 220, 255});
    ASSERT_NE(dlg, nullptr);
    const Uint32 dlgId = dlg->id;
    app->openModal(dlg->main_window);
    ASSERT_EQ(app->mModalWindow, dlg->main_window);

    // A click on a tool button of the main window reaches nothing.
    clickOn("tool_rectangle");
    // The click on the main window was dropped, so the selection tool is still active.
    expectToolBarShows(Tool::Select);
    // Keys for the main window are dropped too.
    key(SDLK_ESCAPE);
    EXPECT_FALSE(app->mQuitRequested);

    // Return accepts and Escape cancels; either way the dialog window is disposed of.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = dlgId;
    e.key.keysym.sym = answer;
    GuiEvent ge;
    ge.window_id = dlgId;
    ge.raw = &e;
    // The key goes to the dialog's own window.
    app->onEvent(dlg, ge);
    // The modal state ends as soon as the key is handled.
    EXPECT_EQ(app->mModalWindow, nullptr);
    app->processDestroyRequests();
    // The dialog window disappears only after processDestroyRequests.
    EXPECT_EQ(GuiFindWindowById(dlgId), nullptr);
  }
  // Afterwards the main window works again.
  clickOn("tool_rectangle");
  // Once no dialog is modal, the same click selects the rectangle tool.
  expectToolBarShows(Tool::Rectangle);
}

// The main window object with a count of the close notifications it is given.
class CountingVelmaris : public Velmaris {
 public:
  // Counts only the window-close events that reach onEvent.
  int closeNotifications = 0;
  void onEvent(AppWindow* window, GuiEvent& event) override {
    if (event.type == GE_RawSDL && event.raw && event.raw->type == SDL_WINDOWEVENT &&
        event.raw->window.event == SDL_WINDOWEVENT_CLOSE)
      ++closeNotifications;
    // Forwards every event, so the counting does not change how the application behaves.
    Velmaris::onEvent(window, event);
  }
};

TEST_F(MainWindowTest, ClosingTheWindowEndsTheMainLoopWithOneCloseNotification) {
  delete app;  // replaced by the counting variant, in the same working directory
  CountingVelmaris* counting = new CountingVelmaris;
  app = counting;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = MainAppWindow->id;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  // Queued as if the window system had sent it, so run() handles it in its own loop.
  app->mInjectedEvents.push_back(e);
  app->run();  // returns once the quit has gone round
  EXPECT_TRUE(app->mQuitRequested);
  // The close is handled once, not repeated while the loop winds down.
  EXPECT_EQ(counting->closeNotifications, 1);
  EXPECT_NE(MainAppWindow, nullptr);  // the window goes with the object
}

TEST_F(MainWindowTest, QuitRequestFromOutsideEndsTheMainLoop) {
  // SIGINT and SIGTERM reach the program as SDL_QUIT; it must end like a closed window,
  // also while a screenplay-free editor sits idle.
  delete app;
  CountingVelmaris* counting = new CountingVelmaris;
  app = counting;
  SDL_Event e{};
  e.type = SDL_QUIT;
  // The only injected event is SDL_QUIT.
  app->mInjectedEvents.push_back(e);
  app->run();
  EXPECT_TRUE(app->mQuitRequested);
  // The count is one, so the quit reaches onEvent as a single window-close event, the same path as
  // a closed window.
  EXPECT_EQ(counting->closeNotifications, 1);
}

TEST_F(MainWindowTest, FrameShowsTheSelectedToolHighlighted) {
  // The diamond is the third tool, whose button starts at x 70.
  clickOn("tool_diamond");
  SDL_Renderer* r = MainAppWindow->renderer;
  root->render(r);
  auto pixel = [&](int x, int y) {
    Uint32 p = 0;
    SDL_Rect rect{x, y, 1, 1};
    // Reads a single pixel in ARGB8888 order; the pitch is 4 bytes for that one pixel.
    SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    // Red, green and blue are taken from bits 16, 8 and 0, and alpha is set to 255.
    return SDL_Color{Uint8(p >> 16), Uint8(p >> 8), Uint8(p), 255};
  };
  // The face of a highlighted button starts two pixels inside its frame.
  EXPECT_TRUE(sameColor(pixel(70 + 2, 30 + 2), Velmaris::kHighlight));
  // x 96 and y 56 are still inside the highlighted face of the 28-pixel button.
  EXPECT_TRUE(sameColor(pixel(70 + 26, 30 + 26), Velmaris::kHighlight));
  // The selection button at x 10 and the rectangle button at x 40 are not highlighted.
  EXPECT_FALSE(sameColor(pixel(10 + 2, 30 + 2), Velmaris::kHighlight));
  EXPECT_FALSE(sameColor(pixel(40 + 2, 30 + 2), Velmaris::kHighlight));
  // The menu bar runs white across the top.
  EXPECT_TRUE(sameColor(pixel(900, 10), SDL_Color{255, 255, 255, 255}));
}

}  // namespace

// ---------------------------------------------------------------------------
// Caption and name editing through the input box

namespace {

// Shape A has the caption "Alt" and shape B the caption "B", both rectangles. Connection AB, id 5,
// joins them and has no caption.
const char* const kEditDiagram =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n"
    "<Shape Id=\"1\" Name=\"A\" Type=\"Rectangle\">Alt<Nodes>"
    "<Node Id=\"0\" X=\"0\" Y=\"0\"/><Node Id=\"1\" X=\"100\" Y=\"0\"/>"
    "<Node Id=\"2\" X=\"100\" Y=\"50\"/><Node Id=\"3\" X=\"0\" Y=\"50\"/></Nodes>"
    "<ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/><Node Id=\"1\" Edge=\"1\" Percent=\"50\"/>"
    "<Node Id=\"2\" Edge=\"2\" Percent=\"50\"/><Node Id=\"3\" Edge=\"3\" Percent=\"50\"/></ConnectionNodes>"
    "</Shape>\n"
    "<Shape Id=\"2\" Name=\"B\" Type=\"Rectangle\">B<Nodes>"
    "<Node Id=\"0\" X=\"300\" Y=\"0\"/><Node Id=\"1\" X=\"400\" Y=\"0\"/>"
    "<Node Id=\"2\" X=\"400\" Y=\"50\"/><Node Id=\"3\" X=\"300\" Y=\"50\"/></Nodes>"
    "<ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/><Node Id=\"1\" Edge=\"1\" Percent=\"50\"/>"
    "<Node Id=\"2\" Edge=\"2\" Percent=\"50\"/><Node Id=\"3\" Edge=\"3\" Percent=\"50\"/></ConnectionNodes>"
    "</Shape>\n"
    "<Connection Id=\"5\" Name=\"AB\">\n"
    "<ConnectionNodes><Node ShapeId=\"1\" Id=\"1\"/><Node ShapeId=\"2\" Id=\"3\"/></ConnectionNodes>"
    "</Connection>\n"
    "</Map>\n";

}  // namespace

class CaptionEditTest : public MainWindowTest {
 protected:
  Shape* a = nullptr;
  Connection* ab = nullptr;
  void SetUp() override {
    MainWindowTest::SetUp();
    std::ofstream(tmp / "edit.vlm") << kEditDiagram;
    ASSERT_TRUE(panel->loadMapFile((tmp / "edit.vlm").string()));
    // Keeps the shape named A, and the last connection found in any layer, which is the only one
    // here.
    for (MapLayer* layer : GlobalMap->mMapLayer) {
      for (Shape* s : layer->mShapes)
        if (s->getName() == "A") a = s;
      for (Connection* c : layer->mConnections) ab = c;
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(ab, nullptr);
    // Cleared after loading, so each test can see whether the edit alone marked the map modified.
    GlobalMap->setModified(false);
  }
  // Null when no dialog is modal or when the modal window is not an input dialog.
  GuiInputDialog* openDialog() { return dynamic_cast<GuiInputDialog*>(app->mModalWindow); }
  // Keys and text go to the dialog's window, as the window system sends them.
  void dialogKey(GuiInputDialog* d, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = d->mAppWindow->id;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    GuiEvent ge;
    ge.raw = &e;
    ge.window_id = e.key.windowID;
    app->onEvent(d->mAppWindow, ge);
    app->processDestroyRequests();
  }
  void dialogClick(GuiInputDialog* d, const std::string& name) {
    GuiObject* b = d->findByName(name);
    ASSERT_NE(b, nullptr) << name;
    const int x = b->mX + b->mWidth / 2, y = b->mY + b->mHeight / 2;
    // The pointer moves onto the button before it is pressed, as a real pointer would.
    for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = d->mAppWindow->id;
        e.motion.x = x;
        e.motion.y = y;
      } else {
        e.button.windowID = d->mAppWindow->id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
      }
      GuiEvent ge;
      ge.raw = &e;
      ge.window_id = d->mAppWindow->id;
      app->onEvent(d->mAppWindow, ge);
    }
    // Run once, after the release, so a dialog that closes on that click is gone when this
    // returns.
    app->processDestroyRequests();
  }
  void dialogType(GuiInputDialog* d, const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = d->mAppWindow->id;
    // Copies at most one byte less than the event's fixed text array. The last byte, zeroed by
    // e{}, ends the text, and longer text is cut short.
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    GuiEvent ge;
    ge.raw = &e;
    ge.window_id = e.text.windowID;
    app->onEvent(d->mAppWindow, ge);
  }
};

TEST_F(CaptionEditTest, ShapeCaptionInAMultiLineBoxAcceptedWithMarkUp) {
  GlobalMap->addSelection(a);
  key(SDLK_F2);
  GuiInputDialog* d = openDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->mAppWindow->title, "Beschriftung ändern");
  // A shape caption is edited in a multi-line box, so Return there adds a line break.
  EXPECT_TRUE(d->mText->mMultiLine);
  EXPECT_EQ(d->getValue(), "Alt");
  const uint64_t before = GlobalMap->revision();
  // Empties the box so that the typed text replaces "Alt".
  d->mText->setText("");
  dialogType(d, "<b>Neu");
  dialogKey(d, SDLK_RETURN);  // a line break, the dialog stays
  ASSERT_EQ(app->mModalWindow, d);
  dialogType(d, "zweite");
  // Typing "a", "d", "w", "s" pans nothing underneath.
  const double tx = global_translate_x, ty = global_translate_y;
  // The letters go into the text, not to the canvas, whose pan offset stays the same.
  dialogType(d, "asdw");
  EXPECT_EQ(global_translate_x, tx);
  EXPECT_EQ(global_translate_y, ty);
  dialogClick(d, "ok");
  EXPECT_EQ(app->mModalWindow, nullptr);
  // Only the main window is left.
  EXPECT_EQ(app->mWindows.size(), 1u);
  // The Return became a line break between the two typed parts.
  EXPECT_STREQ(a->getCaption(), "<b>Neu\nzweiteasdw");
  EXPECT_TRUE(GlobalMap->isModified());
  // Accepting the edit raises the map's revision.
  EXPECT_GT(GlobalMap->revision(), before);
}

TEST_F(CaptionEditTest, NameInAOneLineBoxAndTheConnectionCaptionToo) {
  GlobalMap->addSelection(a);
  // Shift+F2 edits the name instead of the caption, in a one-line box.
  key(SDLK_F2, KMOD_LSHIFT);
  GuiInputDialog* d = openDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->mAppWindow->title, "Name ändern");
  EXPECT_FALSE(d->mText->mMultiLine);
  EXPECT_EQ(d->getValue(), "A");
  // Removes the single character of "A", so the result is exactly "Alpha".
  dialogKey(d, SDLK_BACKSPACE);
  dialogType(d, "Alpha");
  dialogKey(d, SDLK_RETURN);  // one line: Return accepts
  EXPECT_EQ(app->mModalWindow, nullptr);
  EXPECT_EQ(a->getName(), "Alpha");

  GlobalMap->clearAllSelections();
  GlobalMap->addSelection(ab);
  key(SDLK_F2);
  d = openDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->mAppWindow->title, "Beschriftung ändern");
  // A connection caption also gets a one-line box, and the dialog is 117 pixels high.
  EXPECT_FALSE(d->mText->mMultiLine);
  EXPECT_EQ(d->mHeight, 117);
  dialogType(d, "Pfeil");
  dialogKey(d, SDLK_RETURN);
  EXPECT_EQ(app->mModalWindow, nullptr);
  EXPECT_STREQ(ab->getCaption(), "Pfeil");
}

TEST_F(CaptionEditTest, CancelChangesNothingAndNothingSelectedOpensNothing) {
  // With nothing selected, F2 opens no dialog.
  key(SDLK_F2);
  EXPECT_EQ(app->mModalWindow, nullptr);
  EXPECT_EQ(app->mWindows.size(), 1u);

  GlobalMap->addSelection(a);
  key(SDLK_F2);
  GuiInputDialog* d = openDialog();
  ASSERT_NE(d, nullptr);
  dialogType(d, "xyz");
  // Escape cancels: the caption stays "Alt" and the map stays unmodified.
  dialogKey(d, SDLK_ESCAPE);
  EXPECT_EQ(app->mModalWindow, nullptr);
  EXPECT_STREQ(a->getCaption(), "Alt");
  EXPECT_FALSE(GlobalMap->isModified());
  // The cancelled dialog window is gone only after this call.
  app->processDestroyRequests();
  EXPECT_EQ(app->mWindows.size(), 1u);

  // Accepting the unchanged text still marks the map modified.
  key(SDLK_F2);
  d = openDialog();
  ASSERT_NE(d, nullptr);
  dialogClick(d, "ok");
  EXPECT_STREQ(a->getCaption(), "Alt");
  EXPECT_TRUE(GlobalMap->isModified());
}
