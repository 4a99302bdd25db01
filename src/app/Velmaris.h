// Velmaris: the application object. A GuiEngine that creates the process-wide
// settings and map, opens the main window with the editor panel, the menu bar and the
// tool bar, and implements the engine's two hooks: onEvent for every routed SDL event
// and every command, onFrame for drawing a window. The entry point creates one
// instance with new, runs it and deletes it; the instance owns GlobalMap and
// GlobalSettings.
#pragma once

#include "GuiButton.h"
#include "GuiEngine.h"
#include "GuiImageButton.h"
#include "Document.h"
#include "VelmarisPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DocumentCommands;
class ExportCommand;

class GuiMenuBar;
class GuiMenu;

// The menu bar of the main window; set by the Velmaris constructor, cleared by its
// destructor.
extern GuiMenuBar* menubar1;

class Velmaris : public GuiEngine {
 public:
  // Command ids of the application's menus. The File and Edit items and AppQuit are
  // used by menu items; the others are reserved for menus that do not exist yet.
  enum Command : uint16_t {
    None = 0,
    FileNew = 257,
    FileOpen = 258,
    FileSave = 259,
    FileSaveAs = 260,
    FileExport = 261,
    FileQuit = 511,
    EditUndo = 513,
    EditRedo = 514,
    EditCopy = 515,
    EditPaste = 516,
    EditCut = 517,
    EditDuplicate = 518,
    EditDelete = 519,
    EditSelectAll = 520,
    ViewZoomIn = 769,
    ViewZoomOut = 770,
    ToolRun = 4097,
    ToolBuild = 4098,
    AppQuit = 65535,
  };

  // Item ids of the recent-files submenu: entry i (0 = most recent) has RecentFile1 + i.
  enum { RecentFile1 = 1100, RecentFileLast = 1109 };

  Document* mDocument;                  // owned; GlobalMap is its map
  VelmarisPanel* mVelmarisPanel;        // owned by the main window's root
  GuiButtonGroup mToolGroup;            // radio group of the tool buttons
  std::vector<GuiButton*> mToolButtons; // indexed by VelmarisPanel::Tool; owned by the root
  GuiImageButton* mModeButton;          // view-mode toggle; owned by the root

  // Builds the settings, the map, the main window, the editor panel, the menu bar and
  // the tool bar. Exceptions of the engine's construction propagate.
  Velmaris();
  // Closes the main window, then deletes the map and the settings (which writes the
  // settings file).
  ~Velmaris() override;
  void onFrame(AppWindow* window) override;
  void onEvent(AppWindow* window, GuiEvent& event) override;

  void createToolBar();
  // Presses the button of tool t (unless it already is) and highlights exactly the
  // pressed tool buttons.
  void showTool(VelmarisPanel::Tool t);
  // Presses and highlights the mode button in the shape view mode, releases it
  // otherwise.
  void showViewMode();

  // The editor panel (the entry point loads the diagram through it).
  VelmarisPanel* panel() const { return mVelmarisPanel; }
  // The file commands and the safe keeping of the document.
  DocumentCommands* documents() const { return mDocuments.get(); }
  // "Exportieren..." of the File menu.
  ExportCommand* exporter() const { return mExport.get(); }
  // The window's close button asks about unsaved changes first.
  bool onCloseRequested(AppWindow* window) override;
  // A save is being written in the background: the screenplay's next step waits.
  bool backgroundWorkPending() const override;
  // Loads the diagram named at start (through the panel, as the entry point expects)
  // and records it as the document and the most recent file.
  bool openAtStart(const std::string& path);
  Document* document() const { return mDocument; }

  // Quick exit: set by the program's entry when nothing runs after this object is
  // deleted but the end of the process. The destructor then leaves a large diagram
  // (kQuickExitObjects shapes and connections or more) to the end of the process
  // instead of freeing it object by object; the settings are still written and the
  // window and SDL are still shut down. Never taken in sanitizer builds, and off by
  // default, so tests see the full teardown.
  void setQuickExit(bool on) { mQuickExit = on; }
  static constexpr size_t kQuickExitObjects = 5000;

  bool mQuickExit = false;

  // Highlight of pressed tool bar buttons.
  static constexpr SDL_Color kHighlight{150, 190, 240, 255};

 private:
  void buildMenus(AppWindow* window);
  void handleModalEvent(AppWindow* window, GuiEvent& event);
  void handleCommand(GuiEvent& event);
  void focusPanel();
  // Ctrl+letter: the main window's shortcuts. True when the key was one (taken or
  // not): such keys never reach the editor panel.
  bool handleShortcut(const SDL_Keysym& key);
  // Runs an item of the Edit menu on the editor panel; false for other ids.
  bool runEditCommand(int id);
  // Opens the export chooser unless a dialog of the file commands is open.
  void startExport();

  std::unique_ptr<DocumentCommands> mDocuments;
  std::unique_ptr<ExportCommand> mExport;
  bool mStarted = false;  // the first frame has offered the recovery
};
