// The file chooser on real folders in a temporary directory: what it lists, how it
// is walked by clicks and keys, every message it gives (in the language of the
// environment: German under LANG=de_DE.UTF-8, English otherwise), the overwrite
// confirmation, names that are not UTF-8, unreadable folders and large folders.
#include "GuiTestSupport.h"

#include "GuiButton.h"
#include "GuiFileDialog.h"
#include "GuiListCtrl.h"
#include "GuiTextCtrl.h"
#include "GuiTranslation.h"
#include "corekitc.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace guitest;

namespace {

// LANG alone decides the language of these tests (CTest runs them under
// LANG=C.UTF-8 and LANG=de_DE.UTF-8): the variables that would win over it are
// removed and the language is taken from the environment again.
void useLanguageOfLang() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(var);
  // GuiSetLanguage runs in SetUp before any dialog opens, so every button label and message in a
  // test comes out in the language that germanEnvironment predicts from the same LANG.
  GuiSetLanguage(ckTrSystemLanguage());
}

// Any LANG that starts with "de" counts as German, since rfind at position 0 is a prefix test; an
// unset LANG gives English. For example, "de_DE.UTF-8" gives true and "C.UTF-8" gives false.
bool germanEnvironment() {
  const char* v = std::getenv("LANG");
  return v && std::string(v).rfind("de", 0) == 0;
}

// An expected text in both languages. get reads LANG on each call, so it always agrees with the
// language that useLanguageOfLang set.
struct Text {
  const char* en;
  const char* de;
  std::string get() const { return germanEnvironment() ? de : en; }
};

const Text kSelectFile{"Please select a file.", "Bitte eine Datei auswählen."};
const Text kEnterName{"Please enter a file name.", "Bitte einen Dateinamen eingeben."};
const Text kNotFound{"File not found.", "Datei nicht gefunden."};
const Text kIsFolder{"This is a folder, not a file name.", "Das ist ein Ordner, kein Dateiname."};
const Text kOverwrite{"The file already exists. Click \"Save\" again to overwrite it.",
                      "Datei existiert bereits - nochmal auf \"Speichern\" klicken zum Überschreiben."};
// These two are prefixes. The dialog's message is expected to be the prefix, one space, and the
// absolute normalized path, for example "Directory not found: <dir>/nirgends".
const Text kNoFolder{"Directory not found:", "Verzeichnis nicht gefunden:"};
const Text kUnreadable{"Cannot read directory:", "Verzeichnis kann nicht gelesen werden:"};
const Text kOpen{"Open", "Öffnen"};
const Text kSave{"Save", "Speichern"};
const Text kCancel{"Cancel", "Abbrechen"};

// Each test gets a fresh TestApp with one main window and its own folder tree. The tree holds sub/
// with tief/, innen.vlm and zwei.vlm, then Andere/, the hidden .versteckt/ and .geheim.vlm, and
// a.vlm, B.vlm and notiz.txt. commandHook fills the result fields when a dialog closes.
struct ChooserFixture : public ::testing::Test {
  TestApp app;
  AppWindow* mainWin = nullptr;
  GuiFileDialog* dlg = nullptr;
  // open fills this, and every synthetic mouse, key and text event carries it, so events reach the
  // dialog and not the main window.
  Uint32 did = 0;  // the dialog window's id
  fs::path dir;
  // closed counts the closes. result, accepted and answer hold the values of the last dialog that
  // closed; result stays -1 and answer stays empty until one does.
  int closed = 0;
  int result = -1;
  bool accepted = false;
  std::string answer;

  void SetUp() override {
    ASSERT_NE(GuiDefaultFont, nullptr);
    useLanguageOfLang();
    // open and GuiFileBox both work through GlobalGuiEngine, so it must point at app first.
    // TearDown sets it back to null because app dies with the fixture.
    GlobalGuiEngine = &app;
    mainWin = app.open(640, 520, SDL_Color{200, 200, 200, 255}, "Haupt");
    ASSERT_NE(mainWin, nullptr);
    // What the application does with dialog answers: OK and Cancel buttons answer,
    // the closed dialog is read and its window destroyed.
    app.commandHook = [this](AppWindow*, GuiEvent& e) {
      // Only button commands are routed, and only while a modal window is up. The dynamic_cast
      // skips modal windows that are not dialogs, and the source id chooses accept or cancel.
      if (e.cmd.cmd_id == GUI_CMD_BUTTON && app.mModalWindow) {
        auto* d = dynamic_cast<GuiDialog*>(app.mModalWindow);
        if (d && e.cmd.source_id == GUI_ID_MODAL_OK) d->onAccept();
        if (d && e.cmd.source_id == GUI_ID_MODAL_CANCEL) d->onCancel();
      } else if (e.cmd.cmd_id == GUI_CMD_MODAL_CLOSED) {
        // The closing dialog is read here, before its window is destroyed. Setting dlg to null
        // afterwards makes message() return "<closed>" and lets tests check dlg to see whether the
        // dialog is gone.
        auto* d = dynamic_cast<GuiFileDialog*>(e.cmd.source);
        ASSERT_NE(d, nullptr);
        ++closed;
        result = e.cmd.source_id;
        accepted = d->wasAccepted();
        answer = d->getPath();
        // This only requests destruction; tests call app.turns(2) before they expect the main
        // window to be the only one left.
        app.requestDestroy(e.window_id);
        dlg = nullptr;
      }
    };
    app.runStart();
    app.settle();
    // The pid and the test name keep the trees of parallel runs, and of the German and English
    // runs, apart. remove_all first clears whatever an aborted earlier run left behind.
    dir = fs::temp_directory_path() / ("velmaris-chooser-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "sub" / "tief");
    fs::create_directories(dir / "Andere");
    fs::create_directories(dir / ".versteckt");
    // The list holds a hidden file and a .txt file so that the default ".vlm" filter has something
    // to leave out.
    for (const char* f : {"a.vlm", "B.vlm", "notiz.txt", ".geheim.vlm", "sub/innen.vlm", "sub/zwei.vlm"}) touch(f);
  }
  void TearDown() override {
    GlobalGuiEngine = nullptr;
    std::error_code ec;
    // gesperrt may still have mode 0 from the unreadable-folder test, and remove_all could not go
    // into it without owner permissions being restored first. The error_code forms keep both calls
    // quiet when the folder does not exist.
    fs::permissions(dir / "gesperrt", fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  void touch(const std::string& name) { std::ofstream(dir / name) << "inhalt"; }
  // lexically_normal collapses "..", so at("nirgends") equals the path the dialog reports for
  // "../../nirgends" typed while in sub/tief.
  std::string at(const std::string& rel) const { return (dir / rel).lexically_normal().string(); }

  // exts defaults to {".vlm"}, and an empty vector lists every file. name is the initial file
  // name. The app is settled before any test reads rows or positions.
  void open(GuiFileDialog::Mode mode, const std::string& start, const std::string& name = "",
            std::vector<std::string> exts = {".vlm"}) {
    dlg = GuiFileBox(mode, "", start, exts, name);
    ASSERT_NE(dlg, nullptr);
    did = dlg->mAppWindow->id;
    app.settle();
  }
  std::string value(GuiObject* o) const {
    std::string s;
    o->getValueText(s);
    return s;
  }
  // The labels come back in list order: ".." first, and folders carry a trailing slash.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& it : dlg->fileList()->mItems) out.push_back(it.label);
    return out;
  }
  // A linear scan that returns -1 for a missing label. rowRect in rowPoint then fails, and the
  // EXPECT_TRUE reports that label.
  int rowOf(const std::string& label) const {
    for (int i = 0; i < dlg->fileList()->count(); ++i)
      if (dlg->fileList()->getItem(i)->label == label) return i;
    return -1;
  }
  SDL_Point rowPoint(const std::string& label) const {
    SDL_Rect r{0, 0, 0, 0};
    EXPECT_TRUE(dlg->fileList()->rowRect(rowOf(label), r)) << label;
    // The point is 30 pixels in from the row's left edge, at its vertical middle; a row at y=100
    // with h=20 gives y=110.
    return SDL_Point{r.x + 30, r.y + r.h / 2};
  }
  // A click is a down and an up at the same point in the dialog window, with no clock time between
  // them.
  void click(SDL_Point p) {
    app.send(down(did, p.x, p.y));
    app.send(up(did, p.x, p.y));
  }
  void clickRow(const std::string& label) { click(rowPoint(label)); }
  // On the test clock, 150 ticks between two clicks make a double click. Tests move the clock on
  // by 1000 before each doubleClickRow so that an earlier click cannot pair with the first of the
  // two.
  void doubleClickRow(const std::string& label) {
    const SDL_Point p = rowPoint(label);
    click(p);
    Clock::now += 150;
    click(p);
  }
  // This clicks the centre of a named part, for example x=50 for mX=10 and mWidth=80. The click
  // presses buttons and moves the focus to fields.
  void clickNamed(const std::string& name) {
    GuiObject* o = dlg->findByName(name);
    ASSERT_NE(o, nullptr) << name;
    click(SDL_Point{o->mX + o->mWidth / 2, o->mY + o->mHeight / 2});
  }
  void press(SDL_Keycode k, Uint16 mod = 0) { app.send(key(did, k, mod)); }
  // Text input takes this route and not key events. strncpy copies at most size-1 bytes and the
  // memset leaves the last byte zero, so a text longer than SDL's buffer is cut short but still
  // terminated.
  void type(const std::string& text) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = did;
    std::strncpy(e.text.text, text.c_str(), sizeof e.text.text - 1);
    app.send(e);
  }
  // "<closed>" equals no expected message, so a test whose dialog closed too early fails on the
  // message check.
  std::string message() const { return dlg ? dlg->message() : std::string("<closed>"); }
};

}  // namespace

// With the .vlm filter, hidden entries and notiz.txt are left out, and folders come before files,
// each group sorted ignoring case (a.vlm before B.vlm). Open puts the focus on the list; Save puts
// it on the name field.
TEST_F(ChooserFixture, ShowsTheFolderWithItsPartsAndTranslatedButtons) {
  open(GuiFileDialog::Mode::Open, dir.string());
  EXPECT_EQ(dlg->mAppWindow->title, kOpen.get());
  EXPECT_EQ(value(dlg->findByName("path")), dir.string());
  EXPECT_EQ(rows(), (std::vector<std::string>{"..", "Andere/", "sub/", "a.vlm", "B.vlm"}));
  auto* ok = dynamic_cast<GuiButton*>(dlg->findByName("ok"));
  auto* cancel = dynamic_cast<GuiButton*>(dlg->findByName("cancel"));
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->mLabel, kOpen.get());
  EXPECT_EQ(cancel->mLabel, kCancel.get());
  EXPECT_NE(dlg->findByName("message"), nullptr);
  EXPECT_EQ(dlg->mFocus, dlg->fileList());
  EXPECT_EQ(app.mModalWindow, dlg);
  // All extensions: the text file is listed too, hidden entries still are not.
  press(SDLK_ESCAPE);
  // Escape closed the first dialog, and the hook set dlg to null, so this open starts from a clean
  // state.
  open(GuiFileDialog::Mode::Save, dir.string(), "", {});
  EXPECT_EQ(rows(), (std::vector<std::string>{"..", "Andere/", "sub/", "a.vlm", "B.vlm", "notiz.txt"}));
  EXPECT_EQ(dynamic_cast<GuiButton*>(dlg->findByName("ok"))->mLabel, kSave.get());
  EXPECT_EQ(dlg->mFocus, dlg->nameField());
}

TEST_F(ChooserFixture, ClicksPickFilesAndDoubleClicksWalkFolders) {
  open(GuiFileDialog::Mode::Open, dir.string());
  // A single click on a file copies its name into the name field.
  clickRow("B.vlm");
  EXPECT_EQ(value(dlg->nameField()), "B.vlm");
  clickRow("sub/");  // a single click on a folder only selects it
  EXPECT_EQ(value(dlg->findByName("path")), dir.string());

  Clock::now += 1000;
  doubleClickRow("sub/");
  EXPECT_EQ(dlg->folder(), at("sub"));
  EXPECT_EQ(value(dlg->findByName("path")), at("sub"));
  EXPECT_EQ(rows(), (std::vector<std::string>{"..", "tief/", "innen.vlm", "zwei.vlm"}));
  EXPECT_EQ(value(dlg->nameField()), "");

  Clock::now += 1000;
  // Going up selects the folder that was just left, so the list's value becomes "sub/".
  doubleClickRow("..");
  EXPECT_EQ(dlg->folder(), dir.string());
  EXPECT_EQ(value(dlg->fileList()), "sub/");  // the folder we came from

  // Two clicks far apart are two single clicks.
  clickRow("Andere/");
  Clock::now += 1000;
  clickRow("Andere/");
  EXPECT_EQ(dlg->folder(), dir.string());

  Clock::now += 1000;
  // A double click on a file answers like OK: one close with ModalResult::Ok and the file's full
  // path.
  doubleClickRow("a.vlm");
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(result, static_cast<int>(ModalResult::Ok));
  EXPECT_EQ(answer, at("a.vlm"));
  // Two turns carry out the destroy request; afterwards there is no modal window and only the main
  // window remains.
  app.turns(2);
  EXPECT_EQ(app.mModalWindow, nullptr);
  EXPECT_EQ(app.mWindows.size(), 1u);
}

TEST_F(ChooserFixture, KeysWalkTheListAndTabMovesBetweenTheParts) {
  open(GuiFileDialog::Mode::Open, dir.string());
  // The list has the focus after opening, so the first Tab reaches filename and the fifth comes
  // back around to files.
  GuiObject* order[] = {dlg->findByName("filename"), dlg->findByName("ok"), dlg->findByName("cancel"),
                        dlg->findByName("path"), dlg->findByName("files")};
  for (GuiObject* expected : order) {
    press(SDLK_TAB);
    EXPECT_EQ(dlg->mFocus, expected) << expected->mName;
  }
  press(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_EQ(dlg->mFocus, dlg->findByName("path"));
  press(SDLK_TAB);
  ASSERT_EQ(dlg->mFocus, dlg->fileList());

  // The first Down selects row 0; rows 0 to 2 are "..", "Andere/" and "sub/", so three Downs land
  // on "sub/", and Return on a folder enters it.
  press(SDLK_DOWN);  // "..": selecting it changes nothing else
  press(SDLK_DOWN);
  press(SDLK_DOWN);
  EXPECT_EQ(value(dlg->fileList()), "sub/");
  press(SDLK_RETURN);
  EXPECT_EQ(dlg->folder(), at("sub"));
  // Selecting a file row with a key fills the name field, just as a click does.
  press(SDLK_END);
  EXPECT_EQ(value(dlg->fileList()), "zwei.vlm");
  EXPECT_EQ(value(dlg->nameField()), "zwei.vlm");
  press(SDLK_UP);
  EXPECT_EQ(value(dlg->nameField()), "innen.vlm");
  // Backspace goes to the parent folder and selects the folder that was left.
  press(SDLK_BACKSPACE);
  EXPECT_EQ(dlg->folder(), dir.string());
  EXPECT_EQ(value(dlg->fileList()), "sub/");
  // Home selects "..". From dir, Return goes to the temporary directory and selects dir's own row,
  // which is its name plus a slash.
  press(SDLK_HOME);
  press(SDLK_RETURN);  // ".." goes up
  EXPECT_EQ(dlg->folder(), dir.parent_path().string());
  EXPECT_EQ(value(dlg->fileList()), dir.filename().string() + "/");
  press(SDLK_RETURN);  // and back in
  EXPECT_EQ(dlg->folder(), dir.string());
  // End selects B.vlm, the last row of dir, and Return on a file row answers.
  press(SDLK_END);
  press(SDLK_RETURN);  // a file answers
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(answer, at("B.vlm"));
}

// Escape closes the dialog as Cancel, and getPath gives an empty string even though a.vlm was
// selected.
TEST_F(ChooserFixture, EscapeCancels) {
  open(GuiFileDialog::Mode::Open, dir.string());
  clickRow("a.vlm");
  press(SDLK_ESCAPE);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(result, static_cast<int>(ModalResult::Cancel));
  EXPECT_EQ(answer, "");
}

TEST_F(ChooserFixture, TheTypedPathIsVisitedOnReturnAndBadFoldersAreReported) {
  open(GuiFileDialog::Mode::Open, dir.string());
  // Clicking the path field gives it the focus, so the Return that follows visits its text;
  // setText fills the field without typing.
  clickNamed("path");
  dlg->pathField()->setText(at("sub/tief"));
  press(SDLK_RETURN);
  EXPECT_EQ(dlg->folder(), at("sub/tief"));
  // tief is empty, so only ".." is listed.
  EXPECT_EQ(rows(), std::vector<std::string>{".."});

  // A relative path is resolved against the current folder, sub/tief. Two levels up is dir, so the
  // missing folder reported is dir/nirgends.
  dlg->pathField()->setText("../../nirgends");
  press(SDLK_RETURN);
  EXPECT_EQ(message(), kNoFolder.get() + " " + at("nirgends"));
  EXPECT_EQ(dlg->folder(), at("sub/tief"));  // stays where it was
  EXPECT_EQ(rows(), std::vector<std::string>{".."});

  // A folder that cannot be read: the listing stays and the chooser goes on working.
  fs::create_directories(dir / "gesperrt");
  ::chmod(at("gesperrt").c_str(), 0);
  dlg->pathField()->setText(at("gesperrt"));
  // setfsuid returns the previous file-system id, which is kept so it can be restored.
  const uid_t oldFsuid = ::setfsuid(65534);  // as root, act as an ordinary user for the read
  // Only this one Return runs under the changed id; the later listing and TearDown use the old id
  // again.
  press(SDLK_RETURN);
  ::setfsuid(oldFsuid);
  EXPECT_EQ(message(), kUnreadable.get() + " " + at("gesperrt"));
  EXPECT_EQ(dlg->folder(), at("sub/tief"));
  dlg->pathField()->setText(dir.string());
  // A successful visit clears the message. Sorted ignoring case, the rows are "..", "Andere/",
  // "gesperrt/" and "sub/", which puts gesperrt at 2.
  press(SDLK_RETURN);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(rowOf("gesperrt/"), 2);
}

TEST_F(ChooserFixture, AStartFolderThatIsMissingIsReportedAndTheNearestFolderAboveIsShown) {
  // fehlt is missing too, so the dialog climbs up to sub, the nearest existing folder. The message
  // still names the whole path that was asked for.
  open(GuiFileDialog::Mode::Open, at("sub/fehlt/auch"));
  EXPECT_EQ(message(), kNoFolder.get() + " " + at("sub/fehlt/auch"));
  EXPECT_EQ(dlg->folder(), at("sub"));
}

// Each case opens a fresh dialog in dir, sets the name, and clicks OK once. An empty answer means
// the dialog must stay open with the given message and folder; otherwise it must have closed,
// accepted, with that path.
TEST_F(ChooserFixture, MessagesAndAnswersOfTheFileName) {
  touch("sub/vorhanden.vlm");
  struct Case {
    const char* what;
    GuiFileDialog::Mode mode;
    const char* name;       // typed into "filename"
    std::string message;    // after one click on the answer button
    std::string answer;     // "" while the dialog stays open
    std::string folder;     // the folder shown afterwards, "" = unchanged
  } cases[] = {
      {"open, empty", GuiFileDialog::Mode::Open, "", kSelectFile.get(), "", ""},
      {"open, missing", GuiFileDialog::Mode::Open, "fehlt.vlm", kNotFound.get(), "", ""},
      {"open, folder part missing", GuiFileDialog::Mode::Open, "nirgends/x.vlm", kNoFolder.get() + " " + at("nirgends"), "", ""},
      {"open, a folder enters it", GuiFileDialog::Mode::Open, "sub", "", "", at("sub")},
      {"open, relative path", GuiFileDialog::Mode::Open, "sub/innen.vlm", "", at("sub/innen.vlm"), ""},
      {"open, absolute path", GuiFileDialog::Mode::Open, "", "", "", ""},  // filled below
      {"open, unlisted extension", GuiFileDialog::Mode::Open, "notiz.txt", "", at("notiz.txt"), ""},
      {"save, empty", GuiFileDialog::Mode::Save, "", kEnterName.get(), "", ""},
      {"save, a folder", GuiFileDialog::Mode::Save, "sub", kIsFolder.get(), "", ""},
      {"save, folder part missing", GuiFileDialog::Mode::Save, "nirgends/neu", kNoFolder.get() + " " + at("nirgends"), "", ""},
      {"save, new name gets the extension", GuiFileDialog::Mode::Save, "neu", "", at("neu.vlm"), ""},
      {"save, own extension kept", GuiFileDialog::Mode::Save, "neu.tmp", "", at("neu.tmp"), ""},
      {"save, existing asks first", GuiFileDialog::Mode::Save, "sub/vorhanden", kOverwrite.get(), "", ""},
  };
  // dir differs from test to test, so the absolute case is filled in here. cases[5].name points
  // into absolute's buffer, which lives until the test ends.
  const std::string absolute = at("sub/zwei.vlm");
  cases[5].name = absolute.c_str();
  cases[5].answer = absolute;
  for (const Case& c : cases) {
    // The hook only ever adds to these fields, so they are reset for each case.
    closed = 0;
    answer.clear();
    open(c.mode, dir.string());
    // In Save mode a name without an extension gets ".vlm", as "neu" becomes neu.vlm;
    // "sub/vorhanden" becomes an existing file and so asks before overwriting.
    dlg->nameField()->setText(c.name);
    clickNamed("ok");
    if (c.answer.empty()) {
      ASSERT_NE(dlg, nullptr) << c.what;
      EXPECT_EQ(closed, 0) << c.what;
      EXPECT_EQ(message(), c.message) << c.what;
      EXPECT_EQ(dlg->folder(), c.folder.empty() ? dir.string() : c.folder) << c.what;
      // Escape closes the dialog that stayed open, so every case ends with the dialog closed.
      press(SDLK_ESCAPE);
    } else {
      EXPECT_EQ(closed, 1) << c.what;
      EXPECT_TRUE(accepted) << c.what;
      EXPECT_EQ(answer, c.answer) << c.what;
    }
    // Two turns let the destroy finish before the windows are counted.
    app.turns(2);
    EXPECT_EQ(app.mWindows.size(), 1u) << c.what;
  }
}

// The start name "a" becomes a.vlm, which exists, so the first Save warns. B.vlm warns again.
// Going back to "a" warns once more, because only the last warned name is remembered; only a
// second Save with the name unchanged answers.
TEST_F(ChooserFixture, OverwriteNeedsASecondSaveWithTheSameName) {
  open(GuiFileDialog::Mode::Save, dir.string(), "a");
  clickNamed("ok");
  EXPECT_EQ(message(), kOverwrite.get());
  // Another existing name asks again; the first one is forgotten.
  dlg->nameField()->setText("B.vlm");
  clickNamed("ok");
  EXPECT_EQ(message(), kOverwrite.get());
  EXPECT_EQ(closed, 0);
  dlg->nameField()->setText("a");
  clickNamed("ok");
  EXPECT_EQ(closed, 0);
  clickNamed("ok");
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(answer, at("a.vlm"));
}

TEST_F(ChooserFixture, TypedTextReachesTheFileNameAndReturnThereAnswers) {
  open(GuiFileDialog::Mode::Save, dir.string());
  ASSERT_EQ(dlg->mFocus, dlg->nameField());
  // Save put the focus on the name field, so both text inputs go there and are appended, including
  // the two-byte ä.
  type("plan");
  type("-ä");
  EXPECT_EQ(value(dlg->nameField()), "plan-ä");
  // Return in the name field answers like Save, and ".vlm" is added to the name.
  press(SDLK_RETURN);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(answer, at("plan-ä.vlm"));
}

// For display, listed names replace invalid bytes with U+FFFD (EF BF BD), while the entry keeps
// its raw bytes for opening.
TEST_F(ChooserFixture, NamesThatAreNotUtf8AreShownRepairedButOpenedByTheirBytes) {
  const std::string bad = "bad\xff.vlm";
  touch(bad);
  fs::create_directories(dir / "ordner\xfe");
  touch("ordner\xfe/drin.vlm");
  open(GuiFileDialog::Mode::Open, dir.string());
  const std::string shownFile = "bad\xEF\xBF\xBD.vlm";
  const std::string shownFolder = "ordner\xEF\xBF\xBD/";
  ASSERT_GE(rowOf(shownFile), 0);
  ASSERT_GE(rowOf(shownFolder), 0);

  doubleClickRow(shownFolder);
  // folder() keeps the raw byte, while the path field shows the repaired text.
  EXPECT_EQ(dlg->folder(), at("ordner\xfe"));
  EXPECT_EQ(value(dlg->findByName("path")), at("ordner") + "\xEF\xBF\xBD");
  // Return in the path field keeps the real folder behind the repaired text.
  clickNamed("path");
  // The path field holds the repaired text, yet Return still goes to the raw folder and not to a
  // folder named with the replacement character.
  press(SDLK_RETURN);
  EXPECT_EQ(dlg->folder(), at("ordner\xfe"));
  EXPECT_EQ(rows(), (std::vector<std::string>{"..", "drin.vlm"}));

  // By the Tab order, the list follows path, and Backspace there goes up one folder.
  press(SDLK_TAB);
  press(SDLK_BACKSPACE);
  ASSERT_EQ(dlg->folder(), dir.string());
  clickRow(shownFile);
  EXPECT_EQ(value(dlg->nameField()), shownFile);
  clickNamed("ok");
  EXPECT_EQ(closed, 1);
  // The name field showed the repaired name, but the answer carries the raw bytes of bad.
  EXPECT_EQ(answer, at(bad));
}

// findPart addresses a row as "files." plus its label and gives the list as owner with the row's
// rectangle. locate turns that into a location whose centre hits the same row; a label that is not
// listed gives false.
TEST_F(ChooserFixture, RowsCanBeAddressedAsPartsOfTheList) {
  open(GuiFileDialog::Mode::Open, dir.string());
  GuiObject* owner = nullptr;
  SDL_Rect r{0, 0, 0, 0};
  ASSERT_TRUE(dlg->findPart("files.sub/", owner, r));
  EXPECT_EQ(owner, dlg->fileList());
  GuiLocation loc;
  ASSERT_TRUE(dlg->locate(owner, r, loc));
  EXPECT_EQ(dlg->fileList()->hitTestItemIndex(loc.center.x, loc.center.y), rowOf("sub/"));
  EXPECT_FALSE(dlg->findPart("files.fehlt.vlm", owner, r));
}

TEST_F(ChooserFixture, TenThousandEntriesAreListedAndScrolledToTheEnd) {
  fs::create_directories(dir / "viele");
  // The zero-padded numbers sort in numeric order, so datei09999.vlm becomes the last row, after
  // "..".
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "datei%05d.vlm", i);
    std::ofstream(dir / "viele" / name);
  }
  open(GuiFileDialog::Mode::Open, at("viele"));
  ASSERT_EQ(dlg->fileList()->count(), 10001);
  EXPECT_TRUE(dlg->fileList()->mVScroll.mVisible);
  press(SDLK_END);
  EXPECT_EQ(value(dlg->nameField()), "datei09999.vlm");
  GuiListCtrl* list = dlg->fileList();
  // End scrolls so that the last row ends at the list's bottom: rows times row height, minus the
  // visible height. For example, 10001 rows of 20 in a 300-pixel list give 200020 - 300 = 199720.
  EXPECT_EQ(list->mScrollY, list->count() * list->mRowHeight - (list->mHeight));
  // The last row is drawn in the selection colour at the list's bottom.
  Frame f = Frame::of(dlg->mAppWindow);
  // The probe is 40 pixels left of the list's right edge and half a row above its bottom, so it
  // falls inside the last row.
  EXPECT_TRUE(sameRGB(f.at(list->mX + list->mWidth - 40, list->mY + list->mHeight - list->mRowHeight / 2), 0, 120, 215));
}
