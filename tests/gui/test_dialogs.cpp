// Message boxes and input boxes in real dialog windows over a main window, answered
// by keys and clicks through an application hook that treats a running dialog the
// way the editor's main window does.
#include "GuiTestSupport.h"

#include "GuiButton.h"
#include "GuiInputDialog.h"
#include "GuiLabel.h"
#include "GuiMessageBoxDialog.h"
#include "GuiTextCtrl.h"

using namespace guitest;

namespace {

// The modal branch of an application hook: Escape cancels, Return accepts, the OK
// and Cancel buttons answer, Yes and No reach the dialog's onCommand, and a closed
// dialog is remembered and its window destroyed.
class DialogApp : public TestApp {
 public:
  // One record per GUI_CMD_MODAL_CLOSED command. result is the command's source_id, which the
  // tests compare with a ModalResult cast to int. value and accepted are filled only when the
  // source is a GuiInputDialog; every other dialog leaves them "" and false.
  struct Answer {
    int result;
    GuiObject* source;
    std::string value;
    bool accepted;
  };
  // Appended in the order dialogs close. Tests that open several dialogs clear it before each case
  // and then read index 0.
  std::vector<Answer> answers;

  // The close command is checked before the modal test, so it is recorded whether or not a dialog
  // is still registered as modal when it arrives.
  void onEvent(AppWindow* window, GuiEvent& event) override {
    if (event.type == GE_Command && event.cmd.cmd_id == GUI_CMD_MODAL_CLOSED) {
      Answer a{event.cmd.source_id, event.cmd.source, "", false};
      if (auto* in = dynamic_cast<GuiInputDialog*>(event.cmd.source)) {
        a.value = in->getValue();
        a.accepted = in->wasAccepted();
      }
      answers.push_back(a);
      // The request is carried out after the current event. This is why the tests run app.turns(2)
      // after each answer before expecting only the main window to be left.
      requestDestroy(event.window_id);
      return;
    }
    // With no dialog running, the hook behaves exactly like the plain test application.
    if (!mModalWindow) {
      TestApp::onEvent(window, event);
      return;
    }
    // dialog stays null when there is no window or its root is not a GuiDialog. In that case
    // button answers and the Return and Escape shortcuts are skipped.
    auto* dialog = window ? dynamic_cast<GuiDialog*>(window->main_window) : nullptr;
    // Every command that arrives while a dialog runs ends here. Commands that are not button
    // presses, or that come without a dialog, are swallowed rather than passed to TestApp.
    if (event.type == GE_Command) {
      if (event.cmd.cmd_id == GUI_CMD_BUTTON && dialog) {
        // OK and Cancel are answered by the hook itself. Any other button, such as yes or no, goes
        // to onCommand, which the click test shows closing with Yes or No.
        if (event.cmd.source_id == GUI_ID_MODAL_OK)
          dialog->onAccept();
        else if (event.cmd.source_id == GUI_ID_MODAL_CANCEL)
          dialog->onCancel();
        else
          dialog->onCommand(event);
      }
      return;
    }
    // Events for any other window are dropped while a dialog is modal. The single-line test relies
    // on this: a key sent to the main window leaves the typed value unchanged.
    if (!window || window->main_window != mModalWindow) return;
    if (event.raw->type == SDL_KEYDOWN && dialog) {
      // Escape and Return never reach the dialog's widgets. The multi-line test still shows Return
      // ending in a line break and no answer, so what onAccept does there is up to the dialog.
      if (event.raw->key.keysym.sym == SDLK_ESCAPE) return dialog->onCancel();
      if (event.raw->key.keysym.sym == SDLK_RETURN) return dialog->onAccept();
    }
    // Clicks, text input and all other keys go to the dialog root's own handling. This is how
    // typed text reaches the input box's text control.
    window->main_window->handleEvent(event);
  }
};

struct DialogFixture : public ::testing::Test {
  DialogApp app;
  AppWindow* main = nullptr;
  void SetUp() override {
    // GuiMessageBox and GuiInputBox depend on MainAppWindow and GlobalGuiEngine. The last test
    // shows that a null MainAppWindow makes both return nullptr.
    main = app.open(800, 600);
    ASSERT_NE(main, nullptr);
    MainAppWindow = main;
    GlobalGuiEngine = &app;
    // The start of the loop and its first events are worked off here, so no test sees leftover
    // frame requests or window-system events.
    app.runStart();
    app.settle();
  }
  void TearDown() override {
    // Both globals are cleared before the app member is destroyed, so no later test reaches this
    // fixture's engine through them.
    GlobalGuiEngine = nullptr;
    MainAppWindow = nullptr;
  }
  // Gives null for a null root. press and clickOn dereference the result, so they need a dialog
  // that is still open.
  AppWindow* windowOf(GuiWindow* root) { return root ? root->mAppWindow : nullptr; }
  void press(GuiWindow* root, SDL_Keycode k) { app.send(key(windowOf(root)->id, k)); }
  void clickOn(GuiWindow* root, const std::string& name) {
    GuiObject* b = root->findByName(name);
    ASSERT_NE(b, nullptr) << name;
    const Uint32 wid = windowOf(root)->id;
    // Aims at the button's centre using integer halves. For example, mX 100 with mWidth 75 gives x
    // = 100 + 37 = 137.
    const int x = b->mX + b->mWidth / 2, y = b->mY + b->mHeight / 2;
    app.send(motion(wid, x, y));
    app.send(down(wid, x, y));
    app.send(up(wid, x, y));
  }
  // Only direct children are looked at, in child order. The expected name lists therefore follow
  // the order in which the buttons were created.
  std::vector<std::string> buttonNames(GuiWindow* root) {
    std::vector<std::string> names;
    for (GuiObject* c : root->mChildren)
      if (dynamic_cast<GuiButton*>(c)) names.push_back(c->mName);
    return names;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Message box

TEST(MessageBoxLines, WrapsAtFortyBytesAndKeepsEmptyLines) {
  // Each text comes with the lines expected back. Empty input gives one empty line, and runs of
  // blanks or tabs shrink to one space. A word longer than 40 bytes stays whole on its own line.
  // "eins … sieben" is 38 bytes; adding " acht" would make 43, so the break falls before "acht".
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"kurz", {"kurz"}},
      {"x\n\ny", {"x", "", "y"}},
      {std::string(100, 'a'), {std::string(100, 'a')}},
      {"ab  cd\tef", {"ab cd ef"}},
      {"eins zwei drei vier fuenf sechs sieben acht neun zehn",
       {"eins zwei drei vier fuenf sechs sieben", "acht neun zehn"}},
      {"a " + std::string(45, 'b') + " c", {"a", std::string(45, 'b'), "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GuiMessageBoxLines(c.text), c.lines) << c.text;
  std::string many;
  // 200 pieces of "x " make 400 bytes, which must all be split into lines of at most 40 bytes.
  for (int i = 0; i < 200; ++i) many += "x ";
  for (const std::string& l : GuiMessageBoxLines(many)) EXPECT_LE(l.size(), 40u);
}

TEST_F(DialogFixture, ButtonSetsFollowTheFlags) {
  struct Case {
    long flags;
    std::vector<std::string> names;
  } cases[] = {
      {0, {"ok"}},
      {GUI_MB_OK, {"ok"}},
      {GUI_MB_YES_NO, {"yes", "no"}},
      {GUI_MB_OK_CANCEL, {"ok", "cancel"}},
      {GUI_MB_YES_NO | GUI_MB_CANCEL, {"yes", "no", "cancel"}},
  };
  for (const Case& c : cases) {
    GuiMessageBoxDialog* d = GuiMessageBox("Frage", "Titel", c.flags, -1, -1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(buttonNames(d), c.names) << c.flags;
    EXPECT_EQ(app.mModalWindow, d);
    EXPECT_STREQ(d->className(), "GuiMessageBoxDialog");
    // Each dialog is closed so that the next case can open its own modal dialog. The two turns let
    // its deferred destruction run.
    d->onCancel();
    app.turns(2);
  }
  // One answer per case. Afterwards no dialog is modal and only the main window is left.
  EXPECT_EQ(app.answers.size(), 5u);
  EXPECT_EQ(app.mModalWindow, nullptr);
  EXPECT_EQ(app.mWindows.size(), 1u);  // every dialog window was destroyed
}

TEST_F(DialogFixture, WindowSizeAndLabelPlacement) {
  GuiMessageBoxDialog* small = GuiMessageBox("Hallo", "T", GUI_MB_OK, -1, -1);
  ASSERT_NE(small, nullptr);
  // With the formula shown below, one short line without an icon would need far less than 320 by
  // 130. These figures are therefore the box's lower limits. Without an icon the text starts 16
  // pixels in.
  EXPECT_EQ(small->mWidth, 320);
  EXPECT_EQ(small->mHeight, 130);
  auto* label = dynamic_cast<GuiLabel*>(small->mChildren.front());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->mX, 16);
  small->onCancel();
  app.turns(2);

  // The first paragraph wraps after the 38-byte "sieben" and leaves "acht neun zehn"; "elf"
  // follows as a third line.
  const std::string longText = "eins zwei drei vier fuenf sechs sieben acht neun zehn\nelf";
  GuiMessageBoxDialog* warn = GuiMessageBox(longText, "T", GUI_MB_ICON_WARNING, -1, -1);
  ASSERT_NE(warn, nullptr);
  // Three lines, the longest 38 bytes: 8 * 38 + 44 + 32 wide, 3 * 20 + 75 high.
  EXPECT_EQ(warn->mWidth, 8 * 38 + 44 + 32);
  EXPECT_EQ(warn->mHeight, 135);
  auto* first = dynamic_cast<GuiLabel*>(warn->mChildren.front());
  ASSERT_NE(first, nullptr);
  // The icon adds 44 pixels, so the first label moves from 16 to 16 + 44 = 60.
  EXPECT_EQ(first->mX, 60);
  EXPECT_EQ(first->mText, "eins zwei drei vier fuenf sechs sieben");
  warn->onCancel();
  app.turns(2);
}

TEST_F(DialogFixture, IconsAreDrawnAndTheDefaultButtonFramed) {
  struct Case {
    long flags;
    int x, y;  // icon pixel
    Uint8 r, g, b;
  } cases[] = {
      {GUI_MB_ICON_WARNING, 16, 28, 242, 178, 25},
      {GUI_MB_ICON_ERROR, 5, 16, 204, 31, 31},
      {GUI_MB_ICON_QUESTION, 5, 16, 38, 102, 204},
      {GUI_MB_ICON_INFO, 16, 20, 255, 255, 255},
  };
  for (const Case& c : cases) {
    // Yes/No is added so there are two buttons, and only then is the default button framed.
    GuiMessageBoxDialog* d = GuiMessageBox("Text", "T", c.flags | GUI_MB_YES_NO, -1, -1);
    ASSERT_NE(d, nullptr);
    Frame f = Frame::of(windowOf(d));
    EXPECT_TRUE(sameRGB(f.at(16 + c.x, 16 + c.y), c.r, c.g, c.b, 3)) << c.flags << ": " << rgb(f.at(16 + c.x, 16 + c.y));
    ASSERT_NE(d->mDefaultButton, nullptr);
    EXPECT_EQ(d->mDefaultButton->mName, "yes");
    // The blue frame is checked two and three pixels left of the default button, so it is at least
    // those two pixels wide.
    EXPECT_TRUE(sameRGB(f.at(d->mDefaultButton->mX - 2, d->mDefaultButton->mY + 5), 32, 96, 208));
    EXPECT_TRUE(sameRGB(f.at(d->mDefaultButton->mX - 3, d->mDefaultButton->mY + 5), 32, 96, 208));
    d->onCancel();
    app.turns(2);
  }
  // One button: no frame; no icon flag: the dialog background where the icon would be.
  GuiMessageBoxDialog* d = GuiMessageBox("Text", "T", GUI_MB_OK, -1, -1);
  Frame f = Frame::of(windowOf(d));
  // With one button, the pixel two to the left of it keeps the 200,200,200 background. At 32,32
  // that background also stands where an icon would be.
  EXPECT_TRUE(sameRGB(f.at(d->mDefaultButton->mX - 2, d->mDefaultButton->mY + 5), 200, 200, 200));
  EXPECT_TRUE(sameRGB(f.at(32, 32), 200, 200, 200));
  d->onCancel();
  app.turns(2);
}

TEST_F(DialogFixture, ReturnAnswersTheDefaultButtonEscapeTheCancelAnswer) {
  struct Case {
    long flags;
    SDL_Keycode k;
    ModalResult result;
  } cases[] = {
      {GUI_MB_YES_NO, SDLK_RETURN, ModalResult::Yes},
      {GUI_MB_YES_NO | GUI_MB_DEFAULT_BUTTON_2, SDLK_RETURN, ModalResult::No},
      {GUI_MB_YES_NO | GUI_MB_CANCEL | GUI_MB_DEFAULT_BUTTON_3, SDLK_RETURN, ModalResult::Cancel},
      {GUI_MB_OK | GUI_MB_DEFAULT_BUTTON_2, SDLK_RETURN, ModalResult::Ok},
      {GUI_MB_YES_NO, SDLK_ESCAPE, ModalResult::No},
      {GUI_MB_YES_NO | GUI_MB_CANCEL, SDLK_ESCAPE, ModalResult::Cancel},
      {GUI_MB_OK, SDLK_ESCAPE, ModalResult::Ok},
  };
  for (const Case& c : cases) {
    app.answers.clear();
    GuiMessageBoxDialog* d = GuiMessageBox("Weiter?", "T", c.flags, -1, -1);
    ASSERT_NE(d, nullptr);
    press(d, c.k);
    // The answer is already recorded when press returns, because the hook closes the dialog while
    // the key event is handled.
    ASSERT_EQ(app.answers.size(), 1u) << c.flags;
    EXPECT_EQ(app.answers[0].result, static_cast<int>(c.result)) << c.flags << " key " << c.k;
    EXPECT_EQ(app.answers[0].source, d);
    app.turns(2);
  }
}

TEST_F(DialogFixture, ClickingYesOrNoAnswersThroughTheCommand) {
  for (auto [name, result] : {std::pair{"yes", ModalResult::Yes}, std::pair{"no", ModalResult::No}}) {
    app.answers.clear();
    GuiMessageBoxDialog* d = GuiMessageBox("Weiter?", "T", GUI_MB_YES_NO, -1, -1);
    // The dialog gets two turns before it is clicked. The same pattern comes before every click in
    // this file.
    app.turns(2);
    clickOn(d, name);
    ASSERT_EQ(app.answers.size(), 1u) << name;
    EXPECT_EQ(app.answers[0].result, static_cast<int>(result));
    app.turns(2);
  }
}

// ---------------------------------------------------------------------------
// Input box

TEST_F(DialogFixture, SingleLineInputReturnAcceptsTheTypedText) {
  GuiInputDialog* d = GuiInputBox("Name:", "Name ändern", "alt", GUI_INPUT_NONE);
  ASSERT_NE(d, nullptr);
  // The single-line box is 420 by 117 with a 24-pixel text control. On opening, the control
  // becomes the text-input target.
  EXPECT_EQ(d->mHeight, 117);
  EXPECT_EQ(d->mWidth, 420);
  EXPECT_EQ(d->mText->mHeight, 24);
  EXPECT_EQ(app.mActiveEditable, static_cast<IEditable*>(d->mText));
  EXPECT_EQ(d->getValue(), "alt");
  const Uint32 wid = windowOf(d)->id;
  // Backspace removes the final "t" of "alt". The text-input event then appends its escaped bytes,
  // so the expected value is "al" followed by those bytes.
  app.send(key(wid, SDLK_BACKSPACE));
  SDL_Event t;
  // The event is zeroed so that every field not set below is zero, and the text is copied into
  // SDL's fixed text buffer.
  std::memset(&t, 0, sizeof(t));
  t.type = SDL_TEXTINPUT;
  t.text.windowID = wid;
  std::strcpy(t.text.text, "\xC3\xA4");
  app.send(t);
  // Keys sent to the main window meanwhile reach nothing.
  app.send(key(main->id, SDLK_a));
  press(d, SDLK_RETURN);
  ASSERT_EQ(app.answers.size(), 1u);
  EXPECT_EQ(app.answers[0].result, static_cast<int>(ModalResult::Ok));
  EXPECT_TRUE(app.answers[0].accepted);
  EXPECT_EQ(app.answers[0].value, "al\xC3\xA4");
  // Closing hands the target back to whatever the main window had before, which here is nothing.
  EXPECT_EQ(app.mActiveEditable, nullptr);  // the main window's target is back
  app.turns(2);
  EXPECT_EQ(app.mWindows.size(), 1u);
}

TEST_F(DialogFixture, MultiLineReturnBreaksTheLineAndOkAccepts) {
  GuiInputDialog* d = GuiInputBox("Beschriftung:", "Beschriftung ändern", "oben", GUI_INPUT_MULTILINE);
  ASSERT_NE(d, nullptr);
  // The multi-line box and its text control are both 96 pixels taller than the single-line ones:
  // 213 - 117 = 96 and 120 - 24 = 96.
  EXPECT_EQ(d->mHeight, 213);
  EXPECT_EQ(d->mText->mHeight, 120);
  // Return adds a line break and leaves the dialog open and modal.
  press(d, SDLK_RETURN);
  EXPECT_TRUE(app.answers.empty());
  EXPECT_EQ(app.mModalWindow, d);
  EXPECT_EQ(d->getValue(), "oben\n");
  app.turns(2);
  clickOn(d, "ok");
  ASSERT_EQ(app.answers.size(), 1u);
  EXPECT_TRUE(app.answers[0].accepted);
  EXPECT_EQ(app.answers[0].value, "oben\n");
  app.turns(2);
}

TEST_F(DialogFixture, OkClickAcceptsSingleLineAndEscapeOrCancelCancel) {
  GuiInputDialog* d = GuiInputBox("Name:", "T", "x", GUI_INPUT_NONE);
  app.turns(2);
  clickOn(d, "ok");
  ASSERT_EQ(app.answers.size(), 1u);
  EXPECT_TRUE(app.answers[0].accepted);
  app.turns(2);
  // Both ways of cancelling run on a multi-line box. Escape cancels there even though Return does
  // not accept. The value stays "x" and accepted stays false.
  for (bool byKey : {true, false}) {
    app.answers.clear();
    GuiInputDialog* c = GuiInputBox("Name:", "T", "x", GUI_INPUT_MULTILINE);
    app.turns(2);
    if (byKey)
      press(c, SDLK_ESCAPE);
    else
      clickOn(c, "cancel");
    ASSERT_EQ(app.answers.size(), 1u);
    EXPECT_EQ(app.answers[0].result, static_cast<int>(ModalResult::Cancel));
    EXPECT_FALSE(app.answers[0].accepted);
    EXPECT_EQ(app.answers[0].value, "x");
    app.turns(2);
  }
}

TEST_F(DialogFixture, WithoutMainWindowNothingOpens) {
  MainAppWindow = nullptr;
  // With no main window, neither factory opens anything and no modal state is set.
  EXPECT_EQ(GuiInputBox("a", "b", "c", 0), nullptr);
  EXPECT_EQ(GuiMessageBox("a", "b", 0, -1, -1), nullptr);
  EXPECT_EQ(app.mModalWindow, nullptr);
}
