// GuiComboBoxDropDown: the list that a combo box opens as a popup below itself.
// Created at each opening and deleted when it closes (by the box or by the root
// closing every popup). It reports the chosen entry to its owner box.
#pragma once

#include "GuiListCtrl.h"

class GuiComboBox;

class GuiComboBoxDropDown : public GuiListCtrl {
 public:
  GuiComboBox* mOwner;  // the box that opened it; null once the box is gone

  GuiComboBoxDropDown(GuiObject* parent, int id, int x, int y, int w, int h, SDL_Color background,
                      TTF_Font* font);

  const char* className() const override;
  // Return or keypad Enter chooses the selected entry, Escape closes without a
  // choice, a left press that selects another entry chooses it; the rest is the
  // list's own behaviour.
  void handleEvent(GuiEvent& event) override;
  // Tells the owner that it is closed when the root deleted the drop-down itself.
  ~GuiComboBoxDropDown() override;

 private:
  void closeWithoutChoice();
  void choose(int index);
};
