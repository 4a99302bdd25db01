// GuiComboBox: shows the selected entry of its own item list in a box with a
// drop-down arrow; pressing it opens a GuiComboBoxDropDown below it. A change of the
// selection is reported as GUI_CMD_COMBOBOX_CHANGED with the box's id as source id
// and the chosen item's id as parameter. Owned by its root window; the drop-down is
// a popup of the same root. The arrow picture is kept once per renderer until
// ReleaseArrowTexture (the engine calls it when a window's renderer goes away).
#pragma once

#include "GuiListCtrl.h"

#include <SDL_ttf.h>

#include <string>
#include <vector>

class GuiComboBoxDropDown;

// Cached arrow picture of one renderer; texture is null when decoding failed.
struct ComboArrowTexture {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
};

class GuiComboBox : public GuiObject {
 public:
  typedef GuiListItem item;

  std::vector<item> mItems;
  int mSelected;              // -1: none
  TTF_Font* mFont;
  SDL_Color mColor;           // face
  SDL_Color mTextColor;
  SDL_Color mBorderColor;
  bool mDropDownOpen;
  GuiComboBoxDropDown* mDropDown;  // the open drop-down (owned by the root), or null
  int mDropDownHeight;
  int mArrowWidth;

  GuiComboBox(GuiObject* parent, int id, int x, int y, int w, int h, SDL_Color face, SDL_Color text,
              TTF_Font* font, int dropDownHeight);

  // Appends; the first item added to a box without selection becomes selected.
  int addItem(int id, const std::string& label);
  void clear();
  int getSelectedId() const;
  int getSelectedIndex() const { return mSelected; }
  std::string getSelectedLabel() const;
  GuiComboBoxDropDown* getDropDown() const { return mDropDown; }
  // Out of range selects nothing without a command. Otherwise selects the index and,
  // with notify, sends GUI_CMD_COMBOBOX_CHANGED, even when it was selected already.
  void setSelectedIndex(int index, bool notify);
  void setSelectedId(int id, bool notify);

  void openDropDown();
  void closeDropDown(bool unused);
  // A drop-down entry was chosen: select it with a command, then close.
  void onDropDownSelected(int index);
  // Called by the drop-down's destructor: when the root deleted it on its own, the
  // box counts as closed.
  void dropDownDeleted(GuiComboBoxDropDown* dropDown);

  static void ReleaseArrowTexture(SDL_Renderer* renderer);
  // Whether an arrow entry is cached for the renderer (diagnostics and tests).
  static bool HasArrowTexture(SDL_Renderer* renderer);

  bool getValueText(std::string& out) const override;
  bool setValueText(const std::string& value) override;
  bool wantsRenderCache() const override;
  const char* className() const override;
  void update(Uint32 now) override;
  void render(SDL_Renderer* renderer) override;
  void handleEvent(GuiEvent& event) override;
  void loseFocus() override;
  void refreshLayout() override;
  ~GuiComboBox() override;

 private:
  // The root closed the drop-down during the current event (a press outside every
  // popup, which may be the press on this box). Cleared by update().
  bool mClosedByRoot = false;
};
