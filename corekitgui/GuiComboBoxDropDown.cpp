// GuiComboBoxDropDown: keys and presses that choose an entry or close the list.
#include "GuiComboBoxDropDown.h"

#include "GuiComboBox.h"
#include "GuiWindow.h"

GuiComboBoxDropDown::GuiComboBoxDropDown(GuiObject* parent, int id, int x, int y, int w, int h,
                                         SDL_Color background, TTF_Font* font)
    : GuiListCtrl(parent, id, x, y, w, h, background, font), mOwner(nullptr) {}

// Unhooks from the owner box when the root deletes the list on its own; a null owner means the box
// is already gone and there is nobody to tell.
GuiComboBoxDropDown::~GuiComboBoxDropDown() {
  if (mOwner) mOwner->dropDownDeleted(this);
}

const char* GuiComboBoxDropDown::className() const { return "GuiComboBoxDropDown"; }

// With an owner the box does the closing, so its open state and drop-down pointer stay in step.
// Without one, the popups above this list close first, which leaves it on top for closeTopPopup.
void GuiComboBoxDropDown::closeWithoutChoice() {
  if (mOwner) {
    mOwner->closeDropDown(false);
  } else if (mWindow) {
    // The box went away while its list was open: the list closes itself.
    mWindow->closePopupsAfter(this);
    mWindow->closeTopPopup(false);
  }
}

void GuiComboBoxDropDown::choose(int index) {
  if (mOwner)
    mOwner->onDropDownSelected(index);
  else
    closeWithoutChoice();
}

void GuiComboBoxDropDown::handleEvent(GuiEvent& event) {
  if (event.type == GE_RawSDL && event.raw) {
    const SDL_Event& e = *event.raw;
    if (e.type == SDL_KEYDOWN) {
      const SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
        if (mSelected >= 0)
          choose(mSelected);
        else
          closeWithoutChoice();
        return;
      }
      if (k == SDLK_ESCAPE) {
        closeWithoutChoice();
        return;
      }
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
      // Only a press that changes the selection to a real entry counts as a choice; a press on the
      // already selected entry or outside every entry leaves the list open.
      const int before = mSelected;
      GuiListCtrl::handleEvent(event);
      if (mSelected != before && mSelected >= 0) choose(mSelected);
      return;
    }
  }
  GuiListCtrl::handleEvent(event);
}
