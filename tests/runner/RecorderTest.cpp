// The recorder without windows: how it writes typed text, keys and pauses,
// and how it turns a stream of SDL events into screenplay steps (clicks,
// drags coalesced per grid cell, double clicks, dialogs, the steps that end
// the program). Every screenplay it produces is read back by the runner's
// own loader.
#include "GuiDemoRunner.h"
#include "GuiRecorder.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each line gets its own newline, the last one included, so the result is a complete screenplay
// text; an empty vector gives an empty string.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The steps the runner's loader makes of a screenplay; fails the test when
// it refuses it.
std::vector<GuiDemoRunner::Step> load(const std::string& text) {
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; a refused text therefore fails the test but still returns whatever steps the
    // runner holds.
    GuiDemoRunner runner(nullptr);
    EXPECT_TRUE(runner.loadFromString(text)) << runner.error() << "\n" << text;
    return runner.steps();
}

// Read in binary so the bytes are compared exactly; a file that cannot be opened yields an empty
// string, which makes the later find and equality checks fail instead of crashing.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each case is split into type lines, loaded back, and its pieces joined again; the cases cover
// quotes, runs of backslashes before and after quotes, tabs, a leading '#', two-byte characters
// and a text longer than one piece.
TEST(RecorderFormat, TypedTextComesBackFromTheLoaderUnchanged) {
    // 17 characters of 2 bytes give 34 bytes, over the 31-byte piece limit, so the split must land
    // on an even offset to stay between characters.
    const std::string umlauts = "äöüÄÖÜßäöüÄÖÜßäöü";  // 34 bytes of two-byte characters
    const std::string cases[] = {
        "Hallo",
        "mit Leer zeichen\tund Tab",
        "Anführung \"innen\"",
        "\"",
        "\\",
        "ende\\",
        "zwei\\\\",
        "drei\\\\\\",
        "a\\\"b",
        "a\\\\\"b",
        "\\\\\\\"",
        "x\\y",
        "#kein Kommentar",
        umlauts,
        std::string(100, 'x'),
        "<b>fett</b><br>neu",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const std::vector<std::string> lines = GuiRecorder::typeLines(text);
        ASSERT_FALSE(lines.empty());
        const auto steps = load(joinLines(lines));
        ASSERT_EQ(steps.size(), lines.size());
        std::string back;
        for (const auto& step : steps) {
            ASSERT_EQ(step.command, GuiDemoRunner::Command::Type);
            ASSERT_EQ(step.args.size(), 1u);
            // A piece holds at most 31 bytes, so the 100 'x' case needs at least four pieces (3 ×
            // 31 = 93 < 100).
            EXPECT_LE(step.args[0].size(), 31u);
            // Cut between characters: no piece starts with a continuation byte.
            ASSERT_FALSE(step.args[0].empty());
            // Bytes of the form 10xxxxxx are UTF-8 continuation bytes; masking with 0xC0 and
            // comparing with 0x80 detects them.
            EXPECT_NE(static_cast<unsigned char>(step.args[0][0]) & 0xC0, 0x80);
            back += step.args[0];
        }
        EXPECT_EQ(back, text);
    }
    // Short text fits in one line and is quoted because of its blank; empty text produces no line
    // at all.
    EXPECT_EQ(GuiRecorder::typeLines("Hallo Welt"), std::vector<std::string>{"type \"Hallo Welt\""});
    EXPECT_TRUE(GuiRecorder::typeLines("").empty());
}

// The expected lines show modifiers written in the order ctrl, shift, alt, left and right variants
// written alike, NumLock dropped, and nothing written for modifier keys alone or unknown keys.
TEST(RecorderFormat, KeysAreWrittenWithTheirModifiersAndReadBack) {
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        const char* line;
    };
    const Case cases[] = {
        {SDLK_z, KMOD_LCTRL, "key ctrl+z"},
        {SDLK_z, KMOD_RCTRL | KMOD_LSHIFT, "key ctrl+shift+z"},
        {SDLK_F2, KMOD_NONE, "key F2"},
        {SDLK_F2, KMOD_LSHIFT | KMOD_NUM, "key shift+F2"},
        {SDLK_RETURN, KMOD_NONE, "key Return"},
        {SDLK_ESCAPE, KMOD_NONE, "key Escape"},
        {SDLK_DELETE, KMOD_NONE, "key Delete"},
        {SDLK_PLUS, KMOD_LCTRL, "key ctrl++"},
        {SDLK_q, KMOD_LALT, "key alt+q"},
        {SDLK_SPACE, KMOD_NONE, "key Space"},
        {SDLK_LCTRL, KMOD_LCTRL, ""},
        {SDLK_RSHIFT, KMOD_RSHIFT, ""},
        {SDLK_UNKNOWN, KMOD_NONE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = GuiRecorder::keyLine(c.key, c.mod);
        EXPECT_EQ(line, c.line);
        // Only non-empty lines are loaded, because an empty line yields no step to check.
        if (!line.empty()) load(line + "\n");
    }
    // A key name with a blank is quoted and still one key.
    const std::string pageUp = GuiRecorder::keyLine(SDLK_KP_ENTER, KMOD_NONE);
    ASSERT_FALSE(pageUp.empty());
    // Converting the loaded argument back through SDL_GetKeyFromName proves the quoting kept the
    // blank-containing name as one argument.
    const auto steps = load(pageUp + "\n");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(SDL_GetKeyFromName(steps[0].args[0].c_str()), SDLK_KP_ENTER);
}

// Up to 1000 ms yields no wait; longer pauses are cut, not rounded, to one decimal (4999 ms gives
// 4.9), whole seconds are written without a decimal (1001 ms gives 1), and anything longer is
// capped at 5.
TEST(RecorderFormat, PausesBecomeWaitsOfAtMostFiveSeconds) {
    EXPECT_EQ(GuiRecorder::waitLine(0), "");
    EXPECT_EQ(GuiRecorder::waitLine(1000), "");
    EXPECT_EQ(GuiRecorder::waitLine(1001), "wait 1");
    EXPECT_EQ(GuiRecorder::waitLine(1500), "wait 1.5");
    EXPECT_EQ(GuiRecorder::waitLine(4999), "wait 4.9");
    EXPECT_EQ(GuiRecorder::waitLine(60000), "wait 5");
}

// Tokens are quoted when they contain a blank, start with '#' or are empty; a newline cannot be
// represented, so formatToken returns false.
TEST(RecorderFormat, TokensAreQuotedOnlyWhenTheyMustBe) {
    std::string out;
    ASSERT_TRUE(GuiRecorder::formatToken("Velmaris", out));
    EXPECT_EQ(out, "Velmaris");
    ASSERT_TRUE(GuiRecorder::formatToken("Ungespeicherte Änderungen", out));
    EXPECT_EQ(out, "\"Ungespeicherte Änderungen\"");
    ASSERT_TRUE(GuiRecorder::formatToken("#7.node0", out));
    EXPECT_EQ(out, "\"#7.node0\"");
    ASSERT_TRUE(GuiRecorder::formatToken("", out));
    EXPECT_EQ(out, "\"\"");
    EXPECT_FALSE(GuiRecorder::formatToken("zeile\nzwei", out));
}

// A recorder fed with events of two made-up windows: the main window 1
// ("Velmaris") has a named button left of x = 50 and a diagram everywhere
// else, where a click names the point's grid cell "#C<cx>" and a drag gives
// the point; window 2 ("Beschriftung") has an "ok" button.
class RecorderEvents : public ::testing::Test {
protected:
    GuiRecorder recorder{nullptr};
    // feed advances the clock 16 ms per event, far below the 1000 ms wait threshold, so only the
    // explicit jumps in a test produce waits.
    Uint32 now = 1000;
    // The windows open before any event; feedOpening swaps in a different set while an event is
    // handled.
    std::vector<std::pair<Uint32, std::string>> windows{{1, "Velmaris"}};

    void SetUp() override {
        // Any id other than 1 or 2 is the unsaved-changes dialog, which the tests use as window 3.
        recorder.setTitleSource([](Uint32 id) {
            return id == 1 ? std::string("Velmaris") : id == 2 ? std::string("Beschriftung")
                                                                : std::string("Ungespeicherte Änderungen");
        });
        // Windows 2 and 3 always give a named button; in window 1 a click left of x = 50 names the
        // tool, other clicks name the grid cell, and drags return a pixel or point together with
        // its cell.
        recorder.setLocator([](Uint32 window, int x, int y, GuiRecorder::Purpose purpose) {
            GuiRecorder::Target t;
            if (window == 2 || window == 3) {
                t.kind = GuiRecorder::Target::Name;
                t.text = window == 2 ? "ok" : "no";
                return t;
            }
            if (x < 50 && purpose == GuiRecorder::Purpose::Click) {
                t.kind = GuiRecorder::Target::Name;
                t.text = "tool_rectangle";
                return t;
            }
            if (x < 50) {
                t.kind = GuiRecorder::Target::Pixel;
                t.text = std::to_string(x) + " " + std::to_string(y);
                t.cellX = x / 10;
                t.cellY = y / 10;
                return t;
            }
            if (purpose == GuiRecorder::Purpose::Click) {
                t.kind = GuiRecorder::Target::Name;
                t.text = "#C" + std::to_string(x / 10);
                return t;
            }
            t.kind = GuiRecorder::Target::Point;
            t.text = "@" + std::to_string(x) + "," + std::to_string(y);
            t.cellX = x / 10;
            t.cellY = y / 10;
            return t;
        });
        recorder.setMainTitle("Velmaris");
        recorder.setWindowsForTest(windows);
    }

    // Every event goes through observe and then afterEvent without a quit and with an unchanged
    // window set.
    void feed(SDL_Event e) {
        recorder.observe(e, now);
        recorder.afterEvent(false);
        now += 16;
    }
    void button(Uint32 type, int x, int y, Uint8 b = SDL_BUTTON_LEFT, Uint32 window = 1) {
        feed(guitest::button(type, window, x, y, b));
    }
    void click(int x, int y, Uint32 window = 1) {
        button(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT, window);
        button(SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT, window);
    }
    void motion(int x, int y, Uint32 window = 1) { feed(guitest::motion(window, x, y)); }
    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint32 window = 1) { feed(guitest::key(window, sym, mod)); }
    void typed(const char* text, Uint32 window = 1) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        feed(e);
    }
    // The window set changes while the event is handled.
    void feedOpening(SDL_Event e, const std::vector<std::pair<Uint32, std::string>>& after, bool quit = false) {
        recorder.observe(e, now);
        recorder.setWindowsForTest(after);
        recorder.afterEvent(quit);
        now += 16;
    }
    std::vector<std::string> lines() const { return recorder.lines(); }
};

// The first action is preceded by its window line, and "#C12" is quoted because it starts with
// '#'.
TEST_F(RecorderEvents, AClickNamesTheWidgetOrThePartUnderThePointer) {
    click(10, 10);
    click(123, 40);
    EXPECT_EQ(lines(), (std::vector<std::string>{"window Velmaris", "move_to tool_rectangle", "click",
                                                  "move_to \"#C12\"", "click"}));
}

// The second click at the same spot writes no move_to, so replaying it gives a double click; the
// third, at a new cell, moves first.
TEST_F(RecorderEvents, ADoubleClickIsTwoClicksWithoutAMoveBetween) {
    click(200, 100);
    click(200, 100);
    click(300, 100);
    EXPECT_EQ(lines(), (std::vector<std::string>{"window Velmaris", "move_to \"#C20\"", "click", "click",
                                                  "move_to \"#C30\"", "click"}));
}

// The press is in cell 10 and the motions reach x = 160, cell 16; the release at 163 is also in
// cell 16 but is still written because it is the end point.
TEST_F(RecorderEvents, ADragWritesItsPointsOncePerGridCell) {
    button(SDL_MOUSEBUTTONDOWN, 100, 100);
    for (int x = 101; x <= 160; ++x) motion(x, 100 + (x % 3));
    button(SDL_MOUSEBUTTONUP, 163, 101);
    const std::vector<std::string> got = lines();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[1], "move_to @100,100");
    EXPECT_EQ(got[2], "mouse_down");
    EXPECT_EQ(got.back(), "mouse_up");
    EXPECT_EQ(got[got.size() - 2], "move_to @163,101");
    // Cells 10 to 16 were crossed: six moves at most, plus the release point.
    const auto moves = std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.rfind("move_to", 0) == 0; });
    // One move to the press point, at most one per newly entered cell 11 to 16, and one to the
    // release point.
    EXPECT_LE(moves, 1 + 6 + 1);
    EXPECT_GE(moves, 3);
    load(recorder.text(true));
}

// The middle button records every motion in window pixels with "move x y" rather than coalescing
// it by cell.
TEST_F(RecorderEvents, TheMiddleButtonPansInWindowPixels) {
    button(SDL_MOUSEBUTTONDOWN, 300, 200, SDL_BUTTON_MIDDLE);
    motion(320, 200);
    motion(340, 210);
    button(SDL_MOUSEBUTTONUP, 340, 210, SDL_BUTTON_MIDDLE);
    EXPECT_EQ(lines(), (std::vector<std::string>{"window Velmaris", "move 300 200", "mouse_down middle",
                                                  "move 320 200", "move 340 210", "mouse_up middle"}));
}

// The click's release is stamped 1016 and the clock is then 1032, so the key comes 2516 ms later
// and is written as 2.5; the second key comes 60016 ms later and is capped at 5.
TEST_F(RecorderEvents, PausesBeforeAnActionBecomeWaits) {
    click(200, 100);
    now += 2500;
    key(SDLK_F5);
    now += 60000;
    key(SDLK_F5);
    EXPECT_EQ(lines(), (std::vector<std::string>{"window Velmaris", "move_to \"#C20\"", "click", "wait 2.5",
                                                  "key F5", "wait 5", "key F5"}));
}

// F2 opens window 2, so the recorder awaits it and switches to it; both text inputs merge into one
// type line, and the release that closes the dialog adds a wait for the close and a switch back.
TEST_F(RecorderEvents, ADialogIsAwaitedAndTypedTextIsCollected) {
    feedOpening(guitest::key(1, SDLK_F2), {{1, "Velmaris"}, {2, "Beschriftung"}});
    key(SDLK_a, KMOD_LCTRL, 2);
    typed("Ha", 2);
    typed("llo \"Welt\"", 2);
    button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, 2);
    feedOpening(guitest::button(SDL_MOUSEBUTTONUP, 2, 10, 10), {{1, "Velmaris"}});
    click(200, 100);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "window Velmaris", "key F2", "wait_window Beschriftung 10", "window Beschriftung",
                           "key ctrl+a", "type \"Hallo \\\"Welt\\\"\"", "move_to ok", "click",
                           "wait_window_closed Beschriftung 10", "window Velmaris", "move_to \"#C20\"", "click"}));
    // text(true) closes the screenplay, and the loader turns that ending into a Finish step.
    const auto steps = load(recorder.text(true));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().command, GuiDemoRunner::Command::Finish);
}

// The expected text omits the Ctrl+Q, the dialog click and the later click; it switches back to
// the main window, writes one expect per closing check, and ends with finish.
TEST_F(RecorderEvents, WhatEndedTheProgramIsLeftOutAndTheChecksClose) {
    recorder.setClosingChecks([]() {
        return std::vector<std::pair<std::string, std::string>>{{"canvas.#3.node0", "100,40"},
                                                               {"canvas.#9.arrow1", "-5,7"}};
    });
    click(200, 100);
    // Ctrl+Q asks about the unsaved changes; "Nein" ends the program.
    feedOpening(guitest::key(1, SDLK_q, KMOD_LCTRL), {{1, "Velmaris"}, {3, "Ungespeicherte Änderungen"}});
    button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, 3);
    feedOpening(guitest::button(SDL_MOUSEBUTTONUP, 3, 10, 10), {{1, "Velmaris"}}, true);
    // Nothing after the end is recorded.
    click(300, 100);

    const std::string text = recorder.text(true);
    EXPECT_EQ(text,
              "window Velmaris\nmove_to \"#C20\"\nclick\n"
              "window Velmaris\n"
              "expect canvas.#3.node0 \"100,40\"\nexpect canvas.#9.arrow1 \"-5,7\"\nfinish\n");
    load(text);
}

TEST_F(RecorderEvents, AQuitThatWasCancelledStaysInTheRecording) {
    feedOpening(guitest::key(1, SDLK_q, KMOD_LCTRL), {{1, "Velmaris"}, {3, "Ungespeicherte Änderungen"}});
    button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, 3);
    // With quit false the dialog only closed, so the quit key is kept as an ordinary action.
    feedOpening(guitest::button(SDL_MOUSEBUTTONUP, 3, 10, 10), {{1, "Velmaris"}}, false);
    key(SDLK_F5);
    const std::vector<std::string> got = lines();
    ASSERT_FALSE(got.empty());
    // Index 0 is the window line, so the quit key is the first action.
    EXPECT_EQ(got[1], "key ctrl+q");
    EXPECT_EQ(got.back(), "key F5");
}

TEST(RecorderFile, TheScreenplayIsWrittenAtTheEndAndTheCopyBesideItGoes) {
    // The process id keeps parallel runs from sharing the folder.
    const fs::path dir = fs::temp_directory_path() / ("velmaris-recorder-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "sitzung.demo";
    {
        GuiRecorder recorder(nullptr);
        std::string error;
        ASSERT_TRUE(recorder.open(target.string(), error)) << error;
        // The copy beside the target exists from the start.
        EXPECT_TRUE(fs::exists(recorder.partialPath()));
        recorder.setMainTitle("Velmaris");
        recorder.setHeader({"Test"});
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = 1;
        e.key.keysym.sym = SDLK_F5;
        recorder.setTitleSource([](Uint32) { return std::string("Velmaris"); });
        recorder.observe(e, 100);
        recorder.afterEvent(false);
        // Every five seconds the copy is brought up to date.
        recorder.update(200, false);
        recorder.update(5300, false);
        EXPECT_NE(readFile(recorder.partialPath()).find("key F5"), std::string::npos);
        // finish writes the target with the header as a '#' comment line and removes the copy
        // beside it.
        ASSERT_TRUE(recorder.finish());
        EXPECT_FALSE(fs::exists(recorder.partialPath()));
    }
    EXPECT_EQ(readFile(target), "# Test\nwindow Velmaris\nkey F5\nwindow Velmaris\nfinish\n");
    // Only the target is left in the folder.
    size_t files = 0;
    // Only regular files are counted, so a leftover copy would raise the count above one.
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);

    // A folder that does not exist, or a directory as the target, is refused at once.
    GuiRecorder other(nullptr);
    std::string error;
    // A missing parent folder and a directory as the target are both refused at open, before any
    // event, with the error text filled in.
    EXPECT_FALSE(other.open((dir / "fehlt" / "x.demo").string(), error));
    EXPECT_NE(error.find("kann nicht geschrieben werden"), std::string::npos) << error;
    EXPECT_FALSE(other.open(dir.string(), error));
    fs::remove_all(dir);
}

}  // namespace
