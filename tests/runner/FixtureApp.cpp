/*
 * Builds a small application on the GUI engine whose main window holds named buttons, labels and a
 * status bar, and answers its events so tests can watch the results. onEvent routes each event: a
 * modal-closed command goes to onDialogClosed, anything arriving while a modal window is set goes
 * to onModalEvent, other commands go to onCommand, and raw input goes to onRaw and then to the
 * window's widget tree. The handlers record command ids in mCommands and write what they saw into
 * labels that tests read back by name. onFrame advances the slow button's countdown, updates the
 * widgets and, only when a frame is needed, clears, draws, calls afterRender and presents.
 */
#include "FixtureApp.h"

#include "GuiButton.h"
#include "GuiFileDialog.h"
#include "GuiLabel.h"
#include "GuiStatusBar.h"
#include "GuiWindow.h"

#include <stdexcept>

namespace {

const SDL_Color kFace{0, 0, 0, 0};
const SDL_Color kWindowBackground{200, 200, 200, 255};

// Creates a left-aligned label of fixed height 24 in the window background colour and names it,
// since the runner's steps find controls only by these names; the returned pointer lets the caller
// keep it as a member or change its geometry.
GuiLabel* addLabel(GuiWindow* root, const char* name, int x, int y, int w, const std::string& text)
{
    auto* label = root->addChild(new GuiLabel(nullptr, -1, x, y, w, 24, kWindowBackground, text,
                                              GuiDefaultFont, GuiLabel::LABEL_LEFT));
    label->setName(name);
    return label;
}

// Every button is 120 x 30 in kFace; flags pass straight through, and the fixture gives 1 only to
// "raster", the button the tests toggle.
GuiButton* addButton(GuiWindow* root, const char* name, int id, int x, int y, const char* label, int flags)
{
    auto* button = root->addChild(new GuiButton(nullptr, id, x, y, 120, 30, kFace, label, GuiDefaultFont, flags));
    button->setName(name);
    return button;
}

// Modifiers are written in the fixed order ctrl, shift, alt ahead of the key name, so Ctrl+S shows
// as "ctrl+S" and Shift+Tab as "shift+Tab", the texts the screenplays expect.
std::string keyText(const SDL_Keysym& k)
{
    std::string text;
    if (k.mod & KMOD_CTRL) text += "ctrl+";
    if (k.mod & KMOD_SHIFT) text += "shift+";
    if (k.mod & KMOD_ALT) text += "alt+";
    return text + SDL_GetKeyName(k.sym);
}

} // namespace

FixtureApp::FixtureApp()
{
    GlobalGuiEngine = this;
    mMain = createAppWindow(this, kMainTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 520, 360, 0,
                            kWindowBackground);
    // Throwing here keeps a fixture without a widget tree from reaching the tests, which all
    // dereference main_window.
    if (!mMain || !mMain->main_window) throw std::runtime_error("fixture window could not be created");
    MainAppWindow = mMain;
    mMain->main_window->setName("hauptfenster");

    GuiWindow* root = mMain->main_window;
    addButton(root, "ok", ID_OK, 20, 20, "OK", 0);
    addButton(root, "zweitfenster", ID_OPEN_SECOND, 160, 20, "Zweitfenster", 0);
    addButton(root, "raster", ID_TOGGLE, 300, 20, "Raster", 1);
    addButton(root, "langsam", ID_SLOW, 20, 60, "Langsam", 0);
    // Named covered button: the label added after it lies on top of it.
    addButton(root, "verdeckt", ID_COVERED, 380, 200, "Verdeckt", 0);
    // Same rectangle as "verdeckt" and, with the height raised from 24 to 30, it covers the button
    // completely, so the button's centre 380 + 120/2, 200 + 30/2 = 440,215 hits this label
    // instead.
    addLabel(root, "deckel", 380, 200, 120, "Deckel")->mHeight = 30;
    // Unnamed push button, for descriptions of unnamed widgets.
    root->addChild(new GuiButton(nullptr, -1, 380, 250, 120, 30, kFace, "Ohne Namen", GuiDefaultFont, 0));

    // The tests read these labels back by name; all start empty except "rad", which shows the
    // wheel sum 0.
    mMessage = addLabel(root, "meldung", 20, 110, 340, "");
    mKeyLabel = addLabel(root, "taste", 20, 140, 340, "");
    mTextLabel = addLabel(root, "text", 20, 170, 340, "");
    mWheelLabel = addLabel(root, "rad", 20, 200, 340, "0");
    addButton(root, "datei_oeffnen", ID_OPEN_FILE, 160, 60, "Öffnen…", 0);
    addButton(root, "datei_speichern", ID_SAVE_FILE, 300, 60, "Speichern…", 0);
    mAnswerLabel = addLabel(root, "antwort", 20, 290, 480, "");

    mStatus = root->addChild(new GuiStatusBar(nullptr, -1, SDL_Color{230, 230, 230, 255}, GuiDefaultFont));
    mStatus->setName("statusleiste");
    // The status bar sits on the bottom edge of the 360-pixel-high window: its top is the window
    // height minus its own height.
    mStatus->mY = 360 - mStatus->mHeight;
    mStatus->setText("Bereit", 0);
}

// The loop rereads begin() on each pass and ends only once destroyWindow has emptied mWindows; the
// global engine pointer is cleared only if no other engine has replaced it meanwhile.
FixtureApp::~FixtureApp()
{
    while (!mWindows.empty()) destroyWindow(mWindows.begin()->first);
    if (GlobalGuiEngine == this) GlobalGuiEngine = nullptr;
}

void FixtureApp::openSecond()
{
    // Only one second window exists at a time: further clicks do nothing while mSecond is set.
    if (mSecond) return;
    mSecond = createAppWindow(this, kSecondTitle, 40, 40, 260, 120, 0, kWindowBackground);
    // If creation fails no close button is added; a null result leaves mSecond empty, so the next
    // click tries again.
    if (!mSecond || !mSecond->main_window) return;
    addButton(mSecond->main_window, "schliessen", ID_CLOSE_SECOND, 20, 40, "Schließen", 0);
}

void FixtureApp::onCommand(const GuiEvent& event)
{
    // Each command id is recorded before filtering, so mCommands also lists commands that are not
    // button presses.
    mCommands.push_back(event.cmd.cmd_id);
    if (event.cmd.cmd_id != GUI_CMD_BUTTON) return;
    switch (event.cmd.source_id) {
    case ID_OK:
        ++mOkClicks;
        mMessage->setValueText("OK gedrückt " + std::to_string(mOkClicks));
        mStatus->setText("Klicks: " + std::to_string(mOkClicks), 0);
        break;
    case ID_OPEN_SECOND:
        openSecond();
        break;
    case ID_CLOSE_SECOND:
        // mSecond is cleared at once rather than when the window really goes, so secondWindow()
        // reads null from here on and another click can open a new window while the old one still
        // awaits destruction.
        if (mSecond) requestDestroy(mSecond->id);
        mSecond = nullptr;
        break;
    case ID_OPEN_FILE:
        // The dialog's outcome comes back later as the modal-closed command that onDialogClosed
        // handles.
        GuiFileBox(GuiFileDialog::Mode::Open, "Datei öffnen", "", {".vlm"}, "");
        break;
    case ID_SAVE_FILE:
        GuiFileBox(GuiFileDialog::Mode::Save, "Datei speichern", "", {".vlm"}, "neu");
        break;
    case ID_SLOW:
        // The message changes a while after the click, for waits on values.
        mSlowCountdown = 20;
        break;
    default:
        break;
    }
}

// Quit is honoured for events from any window; keys, text and wheel are counted and shown only
// when they come from the main window, so mKeyDowns ignores the second window.
void FixtureApp::onRaw(AppWindow* window, const SDL_Event& e)
{
    // SIGTERM and SIGINT arrive as a quit event: end the application.
    if (e.type == SDL_QUIT) shutdown();
    if (window != mMain) return;
    switch (e.type) {
    case SDL_KEYDOWN:
        ++mKeyDowns;
        mKeyLabel->setValueText(keyText(e.key.keysym));
        break;
    case SDL_TEXTINPUT:
        // Text is appended, so the steps type "äb" and then type c leave "äbc".
        mTextLabel->setValueText(mTextLabel->mText + e.text.text);
        break;
    case SDL_MOUSEWHEEL:
        // The wheel deltas add up: -3 and then 1 show "-2".
        mWheelSum += e.wheel.y;
        mWheelLabel->setValueText(std::to_string(mWheelSum));
        break;
    default:
        break;
    }
}

// Records the command, shows the chosen path or "abgebrochen" in "antwort", then asks for the
// dialog window's destruction and for a new frame, since onFrame draws only when a frame is
// needed.
void FixtureApp::onDialogClosed(const GuiEvent& event)
{
    mCommands.push_back(event.cmd.cmd_id);
    if (auto* chooser = dynamic_cast<GuiFileDialog*>(event.cmd.source))
        mAnswerLabel->setValueText(chooser->wasAccepted() ? chooser->getPath() : "abgebrochen");
    requestDestroy(event.window_id);
    requestFrame();
}

void FixtureApp::onModalEvent(AppWindow* window, GuiEvent& event)
{
    // dialog stays null when the modal window is not a GuiDialog; then OK, Cancel, Escape and
    // Return are not translated and keys fall through to the modal window's widgets.
    auto* dialog = dynamic_cast<GuiDialog*>(mModalWindow);
    if (event.type == GE_Command) {
        mCommands.push_back(event.cmd.cmd_id);
        // Commands are recorded but never reach onCommand while a dialog runs; only the dialog's
        // OK and Cancel buttons act.
        if (event.cmd.cmd_id == GUI_CMD_BUTTON && dialog) {
            if (event.cmd.source_id == GUI_ID_MODAL_OK) dialog->onAccept();
            else if (event.cmd.source_id == GUI_ID_MODAL_CANCEL) dialog->onCancel();
        }
        return;
    }
    if (!event.raw) return;
    // A quit still ends the application while a dialog is open.
    if (event.raw->type == SDL_QUIT) shutdown();
    if (!window || window->main_window != mModalWindow) return;  // other windows wait
    if (event.raw->type == SDL_KEYDOWN && dialog) {
        if (event.raw->key.keysym.sym == SDLK_ESCAPE) {
            dialog->onCancel();
            return;
        }
        if (event.raw->key.keysym.sym == SDLK_RETURN) {
            dialog->onAccept();
            return;
        }
    }
    // Keys other than Escape and Return, and all other raw input of the modal window, go to its
    // widget tree.
    window->main_window->handleEvent(event);
}

void FixtureApp::onEvent(AppWindow* window, GuiEvent& event)
{
    // Handled before the modal check, because mModalWindow may still be set when the dialog
    // reports its closing.
    if (event.type == GE_Command && event.cmd.cmd_id == GUI_CMD_MODAL_CLOSED) {
        onDialogClosed(event);
        return;
    }
    if (mModalWindow) {
        onModalEvent(window, event);
        return;
    }
    if (event.type == GE_Command) {
        onCommand(event);
        return;
    }
    if (!window || !window->main_window || !event.raw) return;
    // The application's own handling runs before the widgets see the event.
    onRaw(window, *event.raw);
    window->main_window->handleEvent(event);
}

void FixtureApp::onFrame(AppWindow* window)
{
    if (!window || !window->main_window) return;
    // Set to 20 by the slow button; the post-decrement counts 20, 19, … 0, so the message appears
    // on the 21st main-window frame after the click and the countdown then rests at -1.
    if (window == mMain && mSlowCountdown >= 0 && mSlowCountdown-- == 0) {
        mMessage->setValueText("Langsam fertig");
        requestFrame();
    }
    // Widgets are updated with the engine's tick source on every frame, even when nothing is
    // redrawn.
    window->main_window->update(GuiTicks());
    // Drawing and presenting are skipped unless a frame was requested.
    if (!frameNeeded()) return;
    SDL_Renderer* renderer = window->renderer;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    window->main_window->render(renderer);
    if (afterRender) afterRender(window, renderer);
    SDL_RenderPresent(renderer);
}
