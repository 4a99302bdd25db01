// Playback of screenplays against the fixture application in real windows:
// pointer moves and clicks reach the widgets, waits and checks end with their
// exact messages, real input interrupts, and the side files are written.
//
// The engine runs on a test clock that advances 16 ms per loop turn, so
// durations are measured in loop turns and the tests do not sleep.
#include "FixtureApp.h"
#include "GuiDemoRunner.h"
#include "GuiWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr Uint32 kTurnMs = 16;
// Starts above zero, so a recorded tick time is never 0 and a zero pressAt below can stand for
// "not found".
Uint32 gTestTicks = 1000;
// Handed to GuiSetTickSource so engine time moves only when turn() advances gTestTicks.
Uint32 testTicks() { return gTestTicks; }

// Collects SDL log lines while installed.
std::vector<std::string> gLog;
// Keeps only the message text; category and priority are dropped.
void collectLog(void*, int, SDL_LogPriority, const char* message) { gLog.push_back(message); }

// Needs an exact match of a whole log line.
bool logHas(const std::string& text)
{
    for (const std::string& line : gLog)
        if (line == text) return true;
    return false;
}

// Counts lines that begin with the prefix (rfind at position 0), so messages with detail appended
// still count.
int logCount(const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : gLog)
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

// One fixture application with a runner, driven turn by turn.
class Playback : public ::testing::Test {
protected:
    // Installs the log capture and the test clock before any application exists, and makes a
    // working directory named after the process id and the test name so that concurrent test
    // processes do not share files.
    void SetUp() override
    {
        gLog.clear();
        SDL_LogGetOutputFunction(&mOldLog, &mOldLogData);
        SDL_LogSetOutputFunction(collectLog, nullptr);
        GuiSetTickSource(testTicks);
        mDir = fs::temp_directory_path() /
               ("velmaris-playback-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mDir);
    }

    void TearDown() override
    {
        // Destroys application and runner first, while the test clock and log hook are still
        // installed; the environment variables are cleared because a runner built later reads
        // them, and removal takes an error code so a leftover file cannot throw from teardown.
        restart();
        GuiSetTickSource(nullptr);
        SDL_LogSetOutputFunction(mOldLog, mOldLogData);
        for (const char* name : {"GUI_DEMO_TRACE", "GUI_DEMO_SCENES", "GUI_DEMO_START_GATE", "GUI_DEMO_WINDOW_ID_FILE"})
            unsetenv(name);
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }

    // The engine refers to the runner until its destructor has run: the
    // application goes first.
    void restart()
    {
        mApp.reset();
        mRunner.reset();
        mLoopOver = false;
    }

    // Builds the application and a runner that reads the environment as it is now.
    void start(const std::string& screenplay, double speed = 1.0)
    {
        // Each call makes fresh objects, so a test that starts twice must restart() in between;
        // mStartTicks is taken after runStart so elapsed times count from the first turn.
        mApp = std::make_unique<FixtureApp>();
        mRunner = std::make_unique<GuiDemoRunner>(mApp.get());
        ASSERT_TRUE(mRunner->loadFromString(screenplay)) << mRunner->error();
        mRunner->setSpeed(speed);
        mApp->setDemoRunner(mRunner.get());
        mApp->runStart();
        mStartTicks = gTestTicks;
    }

    // One loop turn; false once the main loop is over.
    bool turn()
    {
        // Once runTurn has returned false it is never called again; the clock advances by one turn
        // only after a turn that kept the loop alive.
        if (mLoopOver) return false;
        if (!mApp->runTurn()) {
            mLoopOver = true;
            return false;
        }
        gTestTicks += kTurnMs;
        return true;
    }

    // Runs turns until the loop ends or the runner reaches a final state (and
    // then a few more, so that the quit is carried out); returns the turns.
    int play(int maxTurns = 2000)
    {
        // A final state is any state other than Idle and Running; the three extra turns let a
        // finish or a failure end the loop so mLoopOver can be checked. maxTurns caps a screenplay
        // that never ends at 2000 turns, 32 s of test time.
        int turns = 0;
        while (turns < maxTurns && turn()) {
            ++turns;
            const auto s = mRunner->state();
            if (s != GuiDemoRunner::Idle && s != GuiDemoRunner::Running) {
                for (int i = 0; i < 3 && turn(); ++i) ++turns;
                break;
            }
        }
        return turns;
    }

    void playToEnd(const std::string& screenplay, double speed = 1.0)
    {
        start(screenplay, speed);
        play();
    }

    // Looks only in the main window's widget tree and returns an empty string when the name is
    // unknown or the control has no value.
    std::string valueOf(const char* name)
    {
        std::string out;
        GuiObject* o = mApp->mainWindow()->main_window->findByName(name);
        if (o) o->getValueText(out);
        return out;
    }

    // Screen position of the window; the runner's cursor is in screen coordinates, so tests
    // subtract this to get window coordinates.
    SDL_Point windowPos(AppWindow* w)
    {
        SDL_Point p{0, 0};
        SDL_GetWindowPosition(w->window, &p.x, &p.y);
        return p;
    }

    std::unique_ptr<FixtureApp> mApp;
    std::unique_ptr<GuiDemoRunner> mRunner;
    bool mLoopOver = false;
    Uint32 mStartTicks = 0;
    fs::path mDir;
    SDL_LogOutputFunction mOldLog = nullptr;
    void* mOldLogData = nullptr;
};

TEST_F(Playback, MoveToAndClickSendTheButtonCommandThatWaitCommandSees)
{
    playToEnd("window Testfenster\n"
              "move_to ok\n"
              "click\n"
              "wait_command button ok 1\n"
              "expect meldung \"OK gedrückt 1\"\n"
              "finish\n");
    // finish ends the loop, the single click yields exactly one command in all, and the cursor is
    // shown again once the screenplay is over.
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished) << mRunner->error();
    EXPECT_TRUE(mLoopOver) << "finish quits the application";
    ASSERT_EQ(mApp->mOkClicks, 1);
    EXPECT_EQ(mApp->mCommands, std::vector<int>{GUI_CMD_BUTTON});
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(Playback, NextStepWaitsWhileTheApplicationHasBackgroundWorkPending)
{
    start("key a\nkey b\nfinish\n");
    // Work that the first key started (a save being written) holds the second.
    bool holding = true;
    // The predicate turns true once the first key has reached the application, which stands for
    // work that key started; holding lets the test release it.
    mApp->workPending = [&] { return holding && mApp->mKeyDowns >= 1; };
    for (int i = 0; i < 200 && mApp->mKeyDowns < 1; ++i) turn();
    ASSERT_EQ(mApp->mKeyDowns, 1);
    // 50 turns (800 ms) with work pending: the second key must not arrive, and the runner stays
    // Running rather than failing.
    for (int i = 0; i < 50; ++i) turn();
    EXPECT_EQ(mApp->mKeyDowns, 1);
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Running);
    holding = false;
    // After the release, play runs the second key and finish.
    play();
    EXPECT_EQ(mApp->mKeyDowns, 2);
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);
}

TEST_F(Playback, ToggleButtonValuesAreSetCheckedAndAwaited)
{
    // "raster" is set with the spellings 1 and false and read back as 1 and 0; a real press and
    // release then toggle it from 0 to 1, and set also writes a label's text.
    playToEnd("set raster 1\n"
              "expect raster 1\n"
              "set raster false\n"
              "expect raster 0\n"
              "move_to raster\n"
              "mouse_down\n"
              "mouse_up\n"
              "wait_value raster 1 1\n"
              "set meldung \"von außen\"\n"
              "expect meldung \"von außen\"\n"
              "finish\n");
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished) << mRunner->error();
}

TEST_F(Playback, KeysTextAndWheelArriveWithTheirModifiers)
{
    // keyText shows ctrl+s as "ctrl+S"; the two type steps append to one text; wheel -3 plus 1
    // gives -2.
    playToEnd("key ctrl+s\n"
              "expect taste ctrl+S\n"
              "key shift+Tab\n"
              "expect taste shift+Tab\n"
              "type \"äb\"\n"
              "type c\n"
              "expect text äbc\n"
              "wheel -3\n"
              "wheel 1\n"
              "expect rad -2\n"
              "finish\n");
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished) << mRunner->error();
}

TEST_F(Playback, WaitValueCompletesOnceTheValueChanges)
{
    // The message changes 21 main-window frames after the click, so the wait must poll until then
    // within its 3-second limit.
    playToEnd("move_to langsam\n"
              "click\n"
              "wait_value meldung \"Langsam fertig\" 3\n"
              "finish\n");
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished) << mRunner->error();
}

TEST_F(Playback, SecondWindowIsAwaitedSelectedAndAwaitedClosed)
{
    // The second window is opened by a click in the main window, selected by its title and closed
    // by its own button.
    playToEnd("move_to zweitfenster\n"
              "click\n"
              "wait_window Zweitfenster 2\n"
              "window Zweitfenster\n"
              "move_to schliessen\n"
              "click\n"
              "wait_window_closed Zweitfenster 2\n"
              "window Testfenster\n"
              "finish\n");
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished) << mRunner->error();
    // secondWindow() is null because onCommand clears it on the close click.
    EXPECT_EQ(mApp->secondWindow(), nullptr);
}

TEST_F(Playback, MouseUpKeepsObservedCommandsAndInputStepsClearThem)
{
    // The command of a press and release survives mouse_up, so the following wait_command, which
    // names the command kind by the number 1000 here, still sees it.
    playToEnd("move_to ok\n"
              "mouse_down\n"
              "mouse_up\n"
              "wait_command 1000 ok 0.5\n"
              "finish\n");
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished) << mRunner->error();

    restart();
    playToEnd("move_to ok\n"
              "click\n"
              "key a\n"
              "wait_command button 0.2\n");
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Failed);
    EXPECT_EQ(mRunner->error(), "Zeile 4: Zeitüberschreitung beim Warten auf Kommando button");
}

struct FailingCase {
    const char* screenplay;
    const char* error;
};

const FailingCase kFailing[] = {
    {"expect gibtsnicht 1", "Zeile 1: Control \"gibtsnicht\" nicht gefunden"},
    {"expect meldung falsch", "Zeile 1: \"meldung\" hat \"\" statt \"falsch\""},
    {"expect ok 1", "Zeile 1: Control \"ok\" hat keinen Wert"},
    {"expect statusleiste Bereit", "Zeile 1: Control \"statusleiste\" hat keinen Wert"},
    {"expect ok.teil 1", "Zeile 1: Control \"ok.teil\" hat keinen Wert"},
    {"expect nix.teil 1", "Zeile 1: Control \"nix.teil\" nicht gefunden"},
    {"set raster vielleicht", "Zeile 1: ungültiger Wert \"vielleicht\" für Control \"raster\""},
    {"set gibtsnicht 1", "Zeile 1: Control \"gibtsnicht\" nicht gefunden"},
    {"wait_value gibtsnicht 1 5", "Zeile 1: Control \"gibtsnicht\" nicht gefunden"},
    {"# Kommentar\nwindow Nirgends", "Zeile 2: Fenster \"Nirgends\" nicht gefunden"},
    {"move_to gibtsnicht", "Zeile 1: Control \"gibtsnicht\" nicht gefunden"},
    {"move_to verdeckt", "Zeile 1: Control \"verdeckt\" nicht erreichbar (Mitte 440,215 trifft GuiLabel \"deckel\")"},
    {"wait_window Nirgends 0.5", "Zeile 1: Zeitüberschreitung bei Öffnen von Fenster \"Nirgends\""},
    {"wait_window_closed Testfenster 0", "Zeile 1: Zeitüberschreitung bei Schließen von Fenster \"Testfenster\""},
    {"wait_command menu 0.3", "Zeile 1: Zeitüberschreitung beim Warten auf Kommando menu"},
    {"wait_value meldung x 0.2", "Zeile 1: Zeitüberschreitung: \"meldung\" hat \"\" statt \"x\""},
    // The selected window goes away: later steps have no window.
    {"move_to zweitfenster\nclick\nwait_window Zweitfenster 2\nwindow Zweitfenster\n"
     "move_to schliessen\nclick\nwait_window_closed Zweitfenster 2\nexpect ok 1",
     "Zeile 8: kein Fenster ausgewählt"},
    {"move_to zweitfenster\nclick\nwait_window Zweitfenster 2\nwindow Zweitfenster\n"
     "move_to schliessen\nclick\nwait_window_closed Zweitfenster 2\nmove 1 1",
     "Zeile 8: kein Fenster ausgewählt"},
    {"move_to zweitfenster\nclick\nwait_window Zweitfenster 2\nwindow Zweitfenster\n"
     "move_to schliessen\nclick\nwait_window_closed Zweitfenster 2\nwheel 1",
     "Zeile 8: kein Fenster ausgewählt"},
};

TEST_F(Playback, FailuresStopWithTheirMessageAndQuitTheApplication)
{
    // Each case gets a fresh application and an empty log, so logHas sees only this case's lines;
    // the logged error is the runner's message behind the prefix "Demo-Fehler in ".
    for (const FailingCase& c : kFailing) {
        SCOPED_TRACE(c.screenplay);
        restart();
        gLog.clear();
        playToEnd(c.screenplay);
        EXPECT_EQ(mRunner->state(), GuiDemoRunner::Failed);
        EXPECT_EQ(mRunner->error(), c.error);
        EXPECT_TRUE(mLoopOver) << "a failure quits the application";
        EXPECT_TRUE(logHas(std::string("Demo-Fehler in ") + c.error));
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    }
}

TEST_F(Playback, EmptyScreenplayFinishesInTheFirstRunningUpdate)
{
    // A screenplay holding only a comment has no steps, so the first turn already reaches
    // Finished.
    start("# nichts\n");
    ASSERT_TRUE(turn());
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);
    // Without "finish" the application keeps running.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(turn());
}

TEST_F(Playback, WaitIsDividedBySpeedButTimeOutsAreNot)
{
    // Counts test ticks from start until the runner leaves Idle and Running; restart() comes first
    // since each call builds a new application.
    const auto elapsedFor = [&](const std::string& screenplay, double speed) {
        restart();
        start(screenplay, speed);
        while (mRunner->state() == GuiDemoRunner::Idle || mRunner->state() == GuiDemoRunner::Running) {
            if (!turn()) break;
        }
        return static_cast<int>(gTestTicks - mStartTicks);
    };
    const int one = elapsedFor("wait 2\nfinish\n", 1.0);
    const int two = elapsedFor("wait 2\nfinish\n", 2.0);
    // wait 2 takes 2000 ms at speed 1 and 1000 ms at speed 2, within three turns (48 ms).
    EXPECT_NEAR(one, 2000, 3 * kTurnMs);
    EXPECT_NEAR(two, 1000, 3 * kTurnMs);

    // A 1-second timeout still takes about 1000 ms at speed 4: speed shortens waits, not
    // time-outs.
    const int timeout = elapsedFor("wait_window Nirgends 1\n", 4.0);
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Failed);
    EXPECT_NEAR(timeout, 1000, 3 * kTurnMs);
}

TEST_F(Playback, MovesFollowTheSmoothCurveWithinTheirDurationBounds)
{
    // The pointer starts in the middle of the window; record it every turn.
    start("move 360 180\nmove 2360 180\nwait 1\n");
    // The window is 520 x 360, so the pointer starts at 260,180; the first move goes 100 pixels
    // right to 360, the second 2000 further to 2360.
    ASSERT_TRUE(turn());
    const SDL_Point pos = windowPos(mApp->mainWindow());
    const float x0 = mRunner->cursorX();
    ASSERT_FLOAT_EQ(x0, pos.x + 260.0f) << "pointer starts at the window centre";

    std::vector<std::pair<Uint32, float>> samples;
    // Samples are taken each turn for up to 3000 ms after t0, as (ms since t0, pointer x).
    const Uint32 t0 = gTestTicks;
    while (turn() && gTestTicks - t0 < 3000) samples.emplace_back(gTestTicks - t0, mRunner->cursorX());

    // 100 pixels at 500 px/s take the lower bound of 0.5 s.
    Uint32 firstDone = 0;
    for (const auto& [t, x] : samples) {
        if (x == pos.x + 360.0f) {
            firstDone = t;
            break;
        }
        // s(p) = (3 - 2p) p^2 sampled a turn late at most.
        const double pLo = std::max(0.0, (t - 2.0 * kTurnMs) / 500.0);
        const double pHi = std::min(1.0, t / 500.0);
        const double lo = x0 + 100 * (3 - 2 * pLo) * pLo * pLo;
        const double hi = x0 + 100 * (3 - 2 * pHi) * pHi * pHi;
        EXPECT_GE(x, lo - 1) << "t=" << t;
        EXPECT_LE(x, hi + 1) << "t=" << t;
    }
    // The first leg ends within two turns of 500 ms.
    EXPECT_NEAR(static_cast<double>(firstDone), 500.0, 2.0 * kTurnMs);

    // 2000 pixels take the upper bound of 2 s.
    Uint32 secondDone = 0;
    for (const auto& [t, x] : samples) {
        if (x == pos.x + 2360.0f) {
            secondDone = t;
            break;
        }
    }
    // The second leg ends 2000 ms after the first, within three turns.
    EXPECT_NEAR(static_cast<double>(secondDone - firstDone), 2000.0, 3.0 * kTurnMs);
}

TEST_F(Playback, PointerFollowsTheSelectedWindowWhenItMoves)
{
    start("move_to ok 1\nwait 0.5\n");
    AppWindow* w = mApp->mainWindow();
    // After 20 turns (320 ms) the pointer is still on its way when the window moves 40 right and
    // 30 down; 100 more turns leave time for the move to end.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(turn());
    const SDL_Point before = windowPos(w);
    SDL_SetWindowPosition(w->window, before.x + 40, before.y + 30);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(turn());
    const SDL_Point after = windowPos(w);
    // Confirms the window really moved; otherwise the checks below would prove nothing.
    ASSERT_NE(after.x, before.x) << "the window did not move";
    // The centre of "ok" (20,20 120x30) in window coordinates.
    EXPECT_EQ(std::lround(mRunner->cursorX()) - after.x, 80);
    EXPECT_EQ(std::lround(mRunner->cursorY()) - after.y, 35);
}

TEST_F(Playback, RealKeyPressInterruptsAndStillReachesTheApplication)
{
    // wait 5 keeps the runner Running through the whole test.
    start("wait 5\nfinish\n");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(turn());
    ASSERT_EQ(mRunner->state(), GuiDemoRunner::Running);

    // Real pointer motion is swallowed while the screenplay runs.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = mApp->mainWindow()->id;
    motion.motion.x = 3;
    motion.motion.y = 4;
    SDL_PushEvent(&motion);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(turn());
    // The pushed motion to 3,4 is dropped while the screenplay runs, so the widget tree never sees
    // x = 3.
    EXPECT_NE(mApp->mainWindow()->main_window->mMouseX, 3);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = mApp->mainWindow()->id;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_x;
    key.key.keysym.scancode = SDL_SCANCODE_X;
    // A real key press without modifiers: it interrupts the runner and still reaches the
    // application, whose label shows "X".
    SDL_PushEvent(&key);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(turn());
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Interrupted);
    EXPECT_TRUE(logHas("Demo durch Benutzereingabe unterbrochen"));
    EXPECT_EQ(valueOf("taste"), "X");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // Interrupted is final: the application runs on and real motion arrives.
    SDL_PushEvent(&motion);
    // Every turn must keep the loop alive, and the same motion now reaches the widgets.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(turn()) << "an interruption does not quit";
    EXPECT_EQ(mApp->mainWindow()->main_window->mMouseX, 3);
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Interrupted);
}

TEST_F(Playback, ScreenplayWithoutFinishLeavesTheApplicationRunning)
{
    start("move_to ok\nclick\n");
    // 300 turns, 4.8 s of test time, let the move and click end; without finish only the shutdown
    // below ends the loop.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(turn());
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);
    EXPECT_EQ(mApp->mOkClicks, 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    mApp->shutdown();
    play();
    EXPECT_TRUE(mLoopOver);
}

TEST_F(Playback, StartGateHoldsPlaybackUntilTheFileIsRemoved)
{
    const fs::path gate = mDir / "gate";
    // The gate exists from the start, so playback stays Idle through 30 turns.
    std::ofstream(gate) << "x";
    const fs::path idFile = mDir / "window.id";
    setenv("GUI_DEMO_START_GATE", gate.c_str(), 1);
    setenv("GUI_DEMO_WINDOW_ID_FILE", idFile.c_str(), 1);
    start("finish\n");
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(turn());
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Idle);
    // The window id is published while the gate still holds playback back,
    // once (or its absence reported once without X11).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "x11")
        EXPECT_TRUE(fs::exists(idFile));
    else
        EXPECT_EQ(logCount("Demo: X11-Fenster-ID nicht verfügbar"), 1);
    // Unset before the gate goes, so the runner built by the second start below publishes nothing.
    unsetenv("GUI_DEMO_WINDOW_ID_FILE");
    fs::remove(gate);
    play();
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);

    // A gate path that never existed holds nothing back.
    restart();
    // No file exists at this path, so the first turn already runs finish.
    setenv("GUI_DEMO_START_GATE", (mDir / "nie").c_str(), 1);
    start("finish\n");
    ASSERT_TRUE(turn());
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);
}

TEST_F(Playback, ScenesFileRecordsSceneStartsInsteadOfTitles)
{
    const fs::path scenes = mDir / "scenes.txt";
    // Old contents that the runner must overwrite.
    std::ofstream(scenes) << "alter Inhalt\n";
    setenv("GUI_DEMO_SCENES", scenes.c_str(), 1);
    start("scene \"Erste Szene\"\nwait 1.5\nscene Zweite\nwait 0.1\nfinish\n");
    // Keeps the last non-empty title seen; with a scenes file it stays empty.
    std::string titleSeen;
    while (turn())
        if (!mRunner->sceneTitle().empty()) titleSeen = mRunner->sceneTitle();
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);
    EXPECT_EQ(titleSeen, "") << "no title on screen with a scenes file";
    EXPECT_TRUE(logHas("Demo-Szene: Erste Szene"));

    std::ifstream in(scenes);
    std::string line1, line2, extra;
    ASSERT_TRUE(std::getline(in, line1));
    ASSERT_TRUE(std::getline(in, line2));
    EXPECT_FALSE(std::getline(in, extra)) << "the file is truncated at the start";
    // Each line holds a tick time, a tab and the scene title; the two starts lie 1.5 s apart, the
    // length of the first wait, within two turns.
    const size_t tab1 = line1.find('\t'), tab2 = line2.find('\t');
    ASSERT_NE(tab1, std::string::npos);
    ASSERT_NE(tab2, std::string::npos);
    EXPECT_EQ(line1.substr(tab1 + 1), "Erste Szene");
    EXPECT_EQ(line2.substr(tab2 + 1), "Zweite");
    const int t1 = std::stoi(line1.substr(0, tab1));
    const int t2 = std::stoi(line2.substr(0, tab2));
    EXPECT_NEAR(t2 - t1, 1500, 2 * kTurnMs);
}

TEST_F(Playback, UnwritableScenesFileIsLoggedAndPlaybackGoesOn)
{
    // The directory "fehlt" is never made, so the file cannot be opened; the runner logs this and
    // plays on.
    const fs::path scenes = mDir / "fehlt" / "scenes.txt";
    setenv("GUI_DEMO_SCENES", scenes.c_str(), 1);
    playToEnd("scene A\nfinish\n");
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);
    EXPECT_TRUE(logHas("Demo: Szenendatei " + scenes.string() + " nicht schreibbar"));
}

TEST_F(Playback, TraceLinesDescribeTheObjectUnderThePointer)
{
    setenv("GUI_DEMO_TRACE", "", 1);
    playToEnd("move_to ok\n"
              "move 440 265\n"
              "move -30 -30\n"
              "expect \"meldung\" \"\"\n"
              "finish\n");
    ASSERT_EQ(mRunner->state(), GuiDemoRunner::Finished) << mRunner->error();
    std::vector<std::string> trace;
    for (const std::string& line : gLog)
        if (line.rfind("Demo-Trace ", 0) == 0) trace.push_back(line);
    // One trace line per step: five steps, five lines.
    ASSERT_EQ(trace.size(), 5u);
    const SDL_Point pos = windowPos(mApp->mainWindow());
    const std::string window = "Fenster " + std::to_string(pos.x) + "," + std::to_string(pos.y) + " 520x360";
    // Groups 1 and 2 hold the step's line and text, 5 the window, 6 and 7 the cursor in window
    // coordinates, 8 what lies under it; the frame number and milliseconds in groups 3 and 4 are
    // not checked.
    const std::regex head(R"(Demo-Trace Zeile (\d+): (.*) \| Frame (\d+), (\d+) ms \| (.*) \| Cursor (-?\d+),(-?\d+) auf (.*))");
    struct Expected {
        const char* line;
        const char* text;
        int x, y;
        const char* what;
    };
    // Each line shows the pointer as it was before that step: 260,180 is the start, on "text" (x
    // 20..360, y 170..194); 80,35 is the centre of "ok"; 440,265 lies on the unnamed button at
    // 380,250; -30,-30 lies outside the window, shown as "-". The quotes of the expect step do not
    // appear in its text.
    const Expected expected[] = {
        {"1", "move_to ok", 260, 180, "GuiLabel \"text\""},
        {"2", "move 440 265", 80, 35, "GuiButton \"ok\""},
        {"3", "move -30 -30", 440, 265, "GuiButton"},
        {"4", "expect meldung ", -30, -30, "-"},
        {"5", "finish", -30, -30, "-"},
    };
    for (size_t i = 0; i < trace.size(); ++i) {
        SCOPED_TRACE(trace[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(trace[i], m, head));
        EXPECT_EQ(m[1], expected[i].line);
        EXPECT_EQ(m[2], expected[i].text);
        EXPECT_EQ(m[5], window);
        EXPECT_EQ(std::stoi(m[6]), expected[i].x);
        EXPECT_EQ(std::stoi(m[7]), expected[i].y);
        EXPECT_EQ(m[8], expected[i].what);
    }
}

TEST_F(Playback, OverlayDrawsThePointerAndTheSceneTitle)
{
    struct Pixel {
        Uint8 r, g, b;
    };
    std::vector<std::pair<SDL_Point, Pixel>> wanted;
    std::vector<Pixel> got;
    bool titleFrame = false;
    Pixel titleBox{0, 0, 0};
    // The title appears with the first step; the pointer reaches 100,100 during the second second.
    start("scene \"Hallo Welt\"\nwait 1\nmove 100 100\nwait 1\nfinish\n");
    // A 520 x 360 window gets the smallest title size, 16 pixels; the box
    // reaches 8 pixels above the text.
    int titleWidth = 0, titleHeight = 0;
    {
        // Measures the title with the same 16-pixel font, so the sample point can be placed
        // relative to the text height.
        TTF_Font* font = GuiOpenFontAtSize(16);
        ASSERT_NE(font, nullptr);
        TTF_SizeUTF8(font, "Hallo Welt", &titleWidth, &titleHeight);
        TTF_CloseFont(font);
    }
    mApp->afterRender = [&](AppWindow* w, SDL_Renderer* r) {
        // Only frames of the main window while the screenplay runs are read.
        if (w != mApp->mainWindow() || !mRunner->running()) return;
        auto read = [&](int x, int y) {
            Uint32 px = 0;
            SDL_Rect rect{x, y, 1, 1};
            SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &px, 4);
            return Pixel{Uint8(px >> 16), Uint8(px >> 8), Uint8(px)};
        };
        // Mid-scene: the title box darkens the window background (200 grey)
        // near the left end of the box, above the text baseline.
        const Uint32 age = gTestTicks - mStartTicks;
        // Sampled once between 600 and 1500 ms, when the title is fully faded in; 360 * 0.85 = 306
        // is the text's lower edge, so the point lies 4 pixels above the text top, inside the
        // box's 8-pixel margin, in the window's middle column.
        if (!titleFrame && age > 600 && age < 1500 && !mRunner->sceneTitle().empty()) {
            titleFrame = true;
            titleBox = read(260, static_cast<int>(360 * 0.85) - titleHeight - 4);
        }
        const SDL_Point pos = windowPos(w);
        const int px = std::lround(mRunner->cursorX()) - pos.x;
        const int py = std::lround(mRunner->cursorY()) - pos.y;
        // Read once, in the first frame with the pointer exactly at 100,100; the offsets count
        // from the pointer tip.
        if (px == 100 && py == 100 && got.empty()) {
            got.push_back(read(px, py));          // tip: dark
            got.push_back(read(px + 2, py + 5));  // row 2, column 1: light
            got.push_back(read(px + 19, py + 1)); // row 0, column 9: transparent
        }
    };
    play();
    ASSERT_EQ(mRunner->state(), GuiDemoRunner::Finished);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ((std::tuple(got[0].r, got[0].g, got[0].b)), std::tuple(7, 12, 15));
    EXPECT_EQ((std::tuple(got[1].r, got[1].g, got[1].b)), std::tuple(245, 250, 243));
    // The third point shows the plain 200 grey background.
    EXPECT_EQ((std::tuple(got[2].r, got[2].g, got[2].b)), std::tuple(200, 200, 200));
    ASSERT_TRUE(titleFrame);
    // Black at alpha 153 over grey 200: 200 * (1 - 0.6) = 80.
    EXPECT_NEAR(titleBox.r, 80, 3);
    EXPECT_NEAR(titleBox.g, 80, 3);
}

TEST_F(Playback, ClickHighlightStartsAtTheFullColourAndFades)
{
    // A point on the top edge of the highlight square as it starts
    // (d = 12), left of the pointer picture; plain background otherwise.
    std::vector<std::tuple<Uint32, int, int, int>> samples;
    start("move 250 250\nclick\nwait 1\nfinish\n");
    mApp->afterRender = [&](AppWindow* w, SDL_Renderer* r) {
        if (w != mApp->mainWindow() || !mRunner->running()) return;
        const SDL_Point pos = windowPos(w);
        if (std::lround(mRunner->cursorX()) - pos.x != 250 || std::lround(mRunner->cursorY()) - pos.y != 250) return;
        Uint32 px = 0;
        // 9 left of and 12 above the pointer.
        SDL_Rect rect{250 - 9, 250 - 12, 1, 1};
        SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        samples.emplace_back(gTestTicks, int((px >> 16) & 0xff), int((px >> 8) & 0xff), int(px & 0xff));
    };
    play();
    ASSERT_EQ(mRunner->state(), GuiDemoRunner::Finished);
    ASSERT_FALSE(samples.empty());
    Uint32 pressAt = 0;
    for (const auto& [t, r, g, b] : samples) {
        // The first frame showing the full highlight colour marks the press.
        if (r == 240 && g == 208 && b == 91) {
            pressAt = t;
            break;
        }
    }
    ASSERT_NE(pressAt, 0u) << "no frame shows the fresh highlight";
    for (const auto& [t, r, g, b] : samples) {
        // The t > pressAt test guards the unsigned difference, which would wrap for samples taken
        // before the press.
        if (t > pressAt && t - pressAt < 300) {
            // The square has grown past this point (or faded on it).
            EXPECT_FALSE(r == 240 && g == 208 && b == 91) << t - pressAt;
        }
        // After 400 ms the highlight is gone and only the background shows.
        if (t - pressAt > 400 && t > pressAt) {
            EXPECT_EQ(std::tuple(r, g, b), std::tuple(200, 200, 200)) << t - pressAt;
        }
    }
}

TEST_F(Playback, SceneTitleFadesInAndOutAndExpires)
{
    // (age of the scene in ms, grey value inside the title box above the text)
    std::vector<std::pair<int, int>> samples;
    // Measures "Titel" at 16 pixels to find the sample row as in the overlay test.
    start("scene Titel\nwait 3\nfinish\n");
    int titleWidth = 0, titleHeight = 0;
    {
        TTF_Font* font = GuiOpenFontAtSize(16);
        ASSERT_NE(font, nullptr);
        TTF_SizeUTF8(font, "Titel", &titleWidth, &titleHeight);
        TTF_CloseFont(font);
    }
    mApp->afterRender = [&](AppWindow* w, SDL_Renderer* r) {
        // Samples only while a title is set, so every sample age is below 2500.
        if (w != mApp->mainWindow() || mRunner->sceneTitle().empty()) return;
        Uint32 px = 0;
        SDL_Rect rect{260, static_cast<int>(360 * 0.85) - titleHeight - 4, 1, 1};
        SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        samples.emplace_back(static_cast<int>(gTestTicks - mStartTicks), static_cast<int>((px >> 16) & 0xff));
    };
    // The scene step runs on the first turn.
    ASSERT_TRUE(turn());
    EXPECT_EQ(mRunner->sceneTitle(), "Titel");
    while (turn() && gTestTicks - mStartTicks < 2400) {
    }
    EXPECT_EQ(mRunner->sceneTitle(), "Titel");
    while (turn() && gTestTicks - mStartTicks < 2600) {
    }
    // Still shown at 2400 ms, gone by 2600 ms.
    EXPECT_EQ(mRunner->sceneTitle(), "") << "the title is dropped after 2.5 s";

    // Black box at alpha round(153 a) over the grey (200) background, with
    // a = min((2500 - age) / 300, min(age / 300, 1)).
    ASSERT_GT(samples.size(), 100u);
    bool sawFadeIn = false, sawFull = false, sawFadeOut = false;
    for (const auto& [age, grey] : samples) {
        SCOPED_TRACE(age);
        ASSERT_LT(age, 2500);
        // At age 150, a = 0.5, alpha = 77 and grey = 200 * 178 / 255 ≈ 139.6; at age 2400, a =
        // 1/3, alpha = 51 and grey = 160.
        const double a = std::min((2500 - age) / 300.0, std::min(age / 300.0, 1.0));
        const long alpha = std::lround(153 * a);
        EXPECT_NEAR(grey, 200 * (255 - alpha) / 255.0, 2.0);
        // These flags prove the samples cover fade-in, full strength and fade-out.
        sawFadeIn |= age > 0 && age < 300;
        sawFull |= age >= 300 && age <= 2200;
        sawFadeOut |= age >= 2390 && age < 2500;
    }
    EXPECT_TRUE(sawFadeIn && sawFull && sawFadeOut);
}

TEST_F(Playback, SceneTitleSizeFollowsTheWindowSize)
{
    // 900 x 660: the smaller of 900 / 18 = 50 and 660 / 22 = 30 gives a
    // 30-pixel title in a box 15 pixels larger on every side.
    start("wait 0.2\nscene Titel\nwait 2\nfinish\n");
    // Resized at once; the scene starts only after the 0.2 s wait, and sampling waits for the new
    // width and 1000 ms of age.
    SDL_SetWindowSize(mApp->mainWindow()->window, 900, 660);
    int tw = 0, th = 0;
    {
        TTF_Font* font = GuiOpenFontAtSize(30);
        ASSERT_NE(font, nullptr);
        TTF_SizeUTF8(font, "Titel", &tw, &th);
        TTF_CloseFont(font);
    }
    std::vector<int> column;
    mApp->afterRender = [&](AppWindow* w, SDL_Renderer* r) {
        if (w != mApp->mainWindow() || !column.empty() || mRunner->sceneTitle().empty()) return;
        if (w->w != 900 || gTestTicks - mStartTicks < 1000) return;
        // 10 pixels left of the text, inside the box's 15-pixel margin.
        const int x = (900 - tw) / 2 - 10;
        for (int y = 400; y < 660; ++y) {
            Uint32 px = 0;
            SDL_Rect rect{x, y, 1, 1};
            SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &px, 4);
            column.push_back(static_cast<int>((px >> 16) & 0xff));
        }
    };
    play();
    ASSERT_EQ(mRunner->state(), GuiDemoRunner::Finished);
    ASSERT_FALSE(column.empty()) << "the window did not take the new size";
    int top = -1, bottom = -1;
    for (int i = 0; i < static_cast<int>(column.size()); ++i) {
        // Rows within 3 of 80 belong to the box, the 200 grey darkened as in the overlay test.
        if (std::abs(column[i] - 80) <= 3) {
            if (top < 0) top = 400 + i;
            bottom = 400 + i;
        }
    }
    // With the text's lower edge at 660 * 0.85 = 561, the box starts th + 15 above it and spans th
    // + 30 rows.
    EXPECT_EQ(top, static_cast<int>(660 * 0.85) - th - 15);
    EXPECT_EQ(bottom - top + 1, th + 30);
}

TEST_F(Playback, WindowIdFileHoldsTheX11IdOfTheMainWindow)
{
    const fs::path idFile = mDir / "window.id";
    setenv("GUI_DEMO_WINDOW_ID_FILE", idFile.c_str(), 1);
    start("wait 0.5\nfinish\n");
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(turn());
    // No temporary file remains after ten turns.
    EXPECT_FALSE(fs::exists(idFile.string() + ".tmp"));
    const char* driver = SDL_GetCurrentVideoDriver();
    // Without X11 there is no id: one log line naming the file, and no file.
    if (!driver || std::string(driver) != "x11") {
        play();
        EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);
        EXPECT_EQ(logCount("Demo: X11-Fenster-ID nicht verfügbar (" + idFile.string() + ")"), 1);
        EXPECT_FALSE(fs::exists(idFile));
        return;
    }
    std::ifstream in(idFile);
    unsigned long id = 0;
    // The file holds the id as a decimal number.
    ASSERT_TRUE(in >> id);

    // The X server's own answer for the window with that title.
    FILE* pipe = popen("xwininfo -name Testfenster 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Window id: (0x[0-9a-f]+)"))) << out;
    // Compared with the hexadecimal id that the X server reports.
    EXPECT_EQ(id, std::stoul(m[1].str(), nullptr, 16));

    play();
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished);
    // With X11 no message about the window id is logged.
    EXPECT_EQ(logCount("Demo: X11-Fenster-ID"), 0);
}


// Counts the clicks that the application's button events carry.
class ClickCountingApp : public FixtureApp {
public:
    // Records the clicks field of each raw press and release before the fixture handles the event.
    std::vector<int> mPressClicks, mReleaseClicks;
    void onEvent(AppWindow* window, GuiEvent& event) override
    {
        if (event.type == GE_RawSDL && event.raw && event.raw->type == SDL_MOUSEBUTTONDOWN)
            mPressClicks.push_back(event.raw->button.clicks);
        if (event.type == GE_RawSDL && event.raw && event.raw->type == SDL_MOUSEBUTTONUP)
            mReleaseClicks.push_back(event.raw->button.clicks);
        FixtureApp::onEvent(window, event);
    }
};

TEST_F(Playback, ClicksInQuickSuccessionCountUpAsADoubleClickDoes)
{
    // Built by hand instead of with start(), which would make a plain FixtureApp; mApp owns it
    // while app keeps the derived type.
    auto* app = new ClickCountingApp;
    mApp.reset(app);
    mRunner = std::make_unique<GuiDemoRunner>(mApp.get());
    // Two and three clicks in one place; then one after a pause longer than
    // the double-click time, and one of another button.
    ASSERT_TRUE(mRunner->loadFromString("window Testfenster\n"
                                        "move_to ok\n"
                                        "click\n"
                                        "click\n"
                                        "click\n"
                                        "wait 0.6\n"
                                        "click\n"
                                        "click right\n"
                                        "finish\n"))
        << mRunner->error();
    mApp->setDemoRunner(mRunner.get());
    mApp->runStart();
    play();
    EXPECT_EQ(mRunner->state(), GuiDemoRunner::Finished) << mRunner->error();
    // Each further click in place within the double-click time raises the count, and the count
    // restarts at 1 both after the pause and for the right button.
    EXPECT_EQ(app->mPressClicks, (std::vector<int>{1, 2, 3, 1, 1}));
    // A release carries the count of its press.
    EXPECT_EQ(app->mReleaseClicks, app->mPressClicks);
}

} // namespace
