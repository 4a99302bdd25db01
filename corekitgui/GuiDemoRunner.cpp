// Screenplay runner: loader, playback with synthetic input, tracing and the
// on-screen overlay.
#include "GuiDemoRunner.h"

#include "GuiEngine.h"
#include "GuiMenu.h"
#include "GuiMenuItem.h"
#include "GuiWindow.h"
#include "SafeFile.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Command = GuiDemoRunner::Command;

// One row per screenplay word: parseLine finds the row by its word and checks the argument count
// against minArgs and maxArgs, both inclusive.
struct CommandRow {
    const char* word;
    Command command;
    int minArgs;
    int maxArgs;
};

// The screenplay commands; the index of a row equals its Command value.
const CommandRow COMMANDS[] = {
    {"scene", Command::Scene, 1, 1},
    {"wait", Command::Wait, 1, 1},
    {"window", Command::Window, 1, 1},
    {"move", Command::Move, 2, 3},
    {"move_to", Command::MoveTo, 1, 2},
    {"mouse_speed", Command::MouseSpeed, 1, 1},
    {"click", Command::Click, 0, 1},
    {"mouse_down", Command::MouseDown, 0, 1},
    {"mouse_up", Command::MouseUp, 0, 1},
    {"wheel", Command::Wheel, 1, 1},
    {"key", Command::Key, 1, 1},
    {"type", Command::Type, 1, 1},
    {"wait_window", Command::WaitWindow, 2, 2},
    {"wait_window_closed", Command::WaitWindowClosed, 2, 2},
    {"wait_command", Command::WaitCommand, 2, 3},
    {"set", Command::Set, 2, 2},
    {"expect", Command::Expect, 2, 2},
    {"wait_value", Command::WaitValue, 3, 3},
    {"finish", Command::Finish, 0, 0},
};

struct GuiCommandName {
    const char* name;
    int id;
};

// Names that "wait_command" accepts for the toolkit's command ids.
const GuiCommandName GUI_COMMANDS[] = {
    {"button", 1000},
    {"menu", 1001},
    {"image_panel", 1002},
    {"combobox_changed", 1003},
    {"slider_changed", 1004},
    {"modal_closed", 9999},
    {"propertygrid_changed", 1015},
    {"treelist_selected", 1016},
    {"treelist_expanded", 1017},
};

// Longest text a single "type" step may carry (SDL's text-input event holds
// 32 bytes including the terminator).
constexpr size_t MAX_TYPE_BYTES = 31;

// Click highlight duration in seconds and the press-to-release time of "click".
constexpr double CLICK_PULSE = 0.35;
constexpr double CLICK_HOLD = 0.12;

// Scene title timing in milliseconds.
constexpr Uint32 SCENE_SHOW_MS = 2500;
constexpr double SCENE_FADE_MS = 300.0;

// Indexing by the enum value is only correct while the rows of COMMANDS stay in Command order.
const char* commandWord(Command c) {
    return COMMANDS[static_cast<int>(c)].word;
}

// The carriage return counts as blank, so a screenplay with CRLF line ends tokenizes like one with
// plain newlines.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Durations, time-outs and speeds: a whole token read as a double in the
// classic locale, not negative.
bool parseNumber(const std::string& token, double& out) {
    // Example: "1.5" gives 1.5; "1.5s" fails because the stream stops before the s and peek is not
    // at the end; "-2" is read but refused below.
    if (token.empty()) return false;
    std::istringstream in(token);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (in.fail()) return false;
    if (in.peek() != std::char_traits<char>::eof()) return false;
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused as well.
    if (!(value >= 0)) return false;
    out = value;
    return true;
}

// Coordinates, wheel steps and numeric command ids: strtol base 10 over the
// whole token. Values outside the int range are refused, since events and
// window coordinates carry ints.
bool parseInteger(const std::string& token, long& out) {
    if (token.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(token.c_str(), &end, 10);
    // Refuses a token with no digits read and any trailing text, e.g. "12px" stops at p.
    if (end == token.c_str() || *end != '\0') return false;
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = value;
    return true;
}

bool parseButton(const std::vector<std::string>& args, int& button) {
    if (args.empty() || args[0] == "left") {
        button = SDL_BUTTON_LEFT;
        return true;
    }
    if (args[0] == "middle") {
        button = SDL_BUTTON_MIDDLE;
        return true;
    }
    if (args[0] == "right") {
        button = SDL_BUTTON_RIGHT;
        return true;
    }
    return false;
}

// "ctrl+shift+Tab": modifier words joined by "+", then a key name that SDL
// knows. A "+" that is the last character belongs to the key name.
// Double-click time and radius as SDL applies them to real input (its hints,
// else 500 ms and 32 pixels).
Uint32 doubleClickTime() {
    // A missing, empty, zero or unparsable hint falls back to 500 ms; the value only numbers
    // synthetic presses in pushButton.
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    const long ms = hint && *hint ? std::strtol(hint, nullptr, 10) : 0;
    return ms > 0 ? static_cast<Uint32>(ms) : 500;
}

// Zero is a valid radius here, and an unparsable hint reads as zero; only a missing, empty or
// negative hint gives 32.
int doubleClickRadius() {
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS);
    const long px = hint && *hint ? std::strtol(hint, nullptr, 10) : -1;
    return px >= 0 ? static_cast<int>(px) : 32;
}

// Example: "ctrl+shift+Tab" splits off ctrl, then shift, leaving Tab for SDL_GetKeyFromName. In
// "ctrl++" the second plus is last, so the loop stops with "+" as the key name. An unknown
// modifier word such as "meta+a" fails the whole combo. Only left-hand modifier bits are set.
bool parseKeyCombo(const std::string& combo, SDL_Keycode& key, Uint16& mod) {
    std::string rest = combo;
    Uint16 modifiers = KMOD_NONE;
    for (;;) {
        size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        std::string word = rest.substr(0, plus);
        if (word == "ctrl") {
            modifiers |= KMOD_LCTRL;
        } else if (word == "shift") {
            modifiers |= KMOD_LSHIFT;
        } else if (word == "alt") {
            modifiers |= KMOD_LALT;
        } else {
            return false;
        }
        rest = rest.substr(plus + 1);
    }
    if (rest.empty()) return false;
    SDL_Keycode k = SDL_GetKeyFromName(rest.c_str());
    if (k == SDLK_UNKNOWN) return false;
    key = k;
    mod = modifiers;
    return true;
}

// Names from GUI_COMMANDS are tried first; anything else must be a plain decimal int, so "1003"
// and "combobox_changed" give the same id.
bool commandIdOf(const std::string& text, int& id) {
    for (const GuiCommandName& row : GUI_COMMANDS) {
        if (text == row.name) {
            id = row.id;
            return true;
        }
    }
    long value = 0;
    if (!parseInteger(text, value)) return false;
    id = static_cast<int>(value);
    return true;
}

// Splits one line into tokens; false (with the message) on an unclosed quote.
bool tokenize(const std::string& line, std::vector<std::string>& tokens, std::string& message) {
    // Example: click "OK button" x gives three tokens: click, OK button and x. Quotes only group
    // when they start a token; a quote inside a bare word stays part of it.
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) return true;
        std::string token;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Inside quotes a backslash before a quote yields the quote itself and does not
                // end the token; a backslash before any other character is copied as it is.
                if (c == '\\' && i + 1 < n) {
                    char next = line[i + 1];
                    if (next == '"') {
                        token += '"';
                        i += 2;
                        continue;
                    }
                    if (next == '\\') {
                        token += "\\\\";
                        i += 2;
                        continue;
                    }
                }
                token += c;
                ++i;
            }
            // The line ended inside quotes; the partial token is discarded and the whole load
            // fails.
            if (!closed) {
                message = "Anführungszeichen nicht geschlossen";
                return false;
            }
        } else {
            while (i < n && !isBlank(line[i])) token += line[i++];
        }
        tokens.push_back(std::move(token));
    }
}

// Screen position of the SDL window, or 0,0 when there is none.
SDL_Point windowPosition(const AppWindow* w) {
    SDL_Point p{0, 0};
    if (w && w->window) SDL_GetWindowPosition(w->window, &p.x, &p.y);
    return p;
}

// Pointer picture: 15 rows of 10 cells, each drawn as a 2 x 2 square.
const char* const CURSOR_ROWS[15] = {
    "X.........", "XX........", "XOX.......", "XOOX......", "XOOOX.....",
    "XOOOOX....", "XOOOOOX...", "XOOOOOOX..", "XOOOOOOOX.", "XOOOOXXXXX",
    "XOOXOOX...", "XOX.XOOX..", "XX..XOOX..", "X....XOOX.", "......XX..",
};

} // namespace

// Each variable only has to exist: GUI_DEMO_TRACE turns tracing on even when empty; the others are
// taken as paths, and an empty one leaves its feature off.
GuiDemoRunner::GuiDemoRunner(GuiEngine* engine) : mEngine(engine) {
    mTrace = std::getenv("GUI_DEMO_TRACE") != nullptr;
    if (const char* s = std::getenv("GUI_DEMO_SCENES")) mScenesPath = s;
    if (const char* s = std::getenv("GUI_DEMO_START_GATE")) mStartGate = s;
    if (const char* s = std::getenv("GUI_DEMO_WINDOW_ID_FILE")) mWindowIdPath = s;
}

GuiDemoRunner::~GuiDemoRunner() {
    // The engine normally released the font already; closing a font after
    // TTF_Quit would touch freed FreeType state, so only close while SDL_ttf
    // is still up.
    if (mTitleFont && TTF_WasInit() > 0) releaseFonts();
}

// ---------------------------------------------------------------------------
// Loader

bool GuiDemoRunner::load(const std::string& path) {
    // Only a regular file is read, without blocking and up to a size limit: a
    // FIFO, a device such as /dev/zero or a directory is not a screenplay.
    std::string text;
    // Any failure of the read, including a non-regular file or one over the limit, gives the same
    // message naming only the path.
    if (!corekit::ReadRegularFile(path, corekit::kScreenplaySizeLimit, text).ok()) {
        mError = "Drehbuch nicht lesbar: " + path;
        return false;
    }
    return loadFromString(text);
}

// Line numbers start at 1 and count blank and comment lines too, so messages and traces point at
// the text. A final newline adds no empty last line, since the loop stops at the end of the text.
bool GuiDemoRunner::loadFromString(const std::string& text) {
    mSteps.clear();
    mError.clear();
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        ++lineNo;
        if (!parseLine(text.substr(pos, end - pos), lineNo)) {
            // A single bad line empties the whole step list, so a partly loaded screenplay never
            // runs; mError keeps that line's message.
            mSteps.clear();
            return false;
        }
        pos = end + 1;
    }
    return true;
}

// Every argument is validated here, so startStep and continueStep can parse the stored raw strings
// again without checking the results.
bool GuiDemoRunner::parseLine(const std::string& line, int lineNo) {
    std::vector<std::string> tokens;
    std::string message;
    auto failLine = [&](const std::string& msg) {
        mError = "Zeile " + std::to_string(lineNo) + ": " + msg;
        return false;
    };
    if (!tokenize(line, tokens, message)) return failLine(message);
    // A first token beginning with # marks a comment line, whether written as #note or # note, and
    // also when that token was quoted.
    if (tokens.empty() || tokens[0][0] == '#') return true;

    const CommandRow* row = nullptr;
    for (const CommandRow& r : COMMANDS) {
        if (tokens[0] == r.word) {
            row = &r;
            break;
        }
    }
    if (!row) return failLine("unbekannter Befehl " + tokens[0]);

    // Everything after the command word, e.g. move 10 20 has two arguments and move 10 20 1.5 has
    // three.
    std::vector<std::string> args(tokens.begin() + 1, tokens.end());
    const int count = static_cast<int>(args.size());
    if (count < row->minArgs || count > row->maxArgs)
        return failLine(std::string("falsche Anzahl Argumente für ") + row->word);

    double number = 0;
    long integer = 0;
    switch (row->command) {
    case Command::Wait:
        if (!parseNumber(args[0], number)) return failLine("ungültige Zeit");
        break;
    case Command::Move:
        if (!parseInteger(args[0], integer) || !parseInteger(args[1], integer))
            return failLine("ungültige Koordinate");
        if (count == 3 && !parseNumber(args[2], number)) return failLine("ungültige Zeit");
        break;
    case Command::MoveTo:
        if (count == 2 && !parseNumber(args[1], number)) return failLine("ungültige Zeit");
        break;
    case Command::MouseSpeed:
        if (!parseNumber(args[0], number) || !(number > 0))
            return failLine("ungültige Geschwindigkeit");
        break;
    case Command::Click:
    case Command::MouseDown:
    case Command::MouseUp: {
        int button = 0;
        if (!parseButton(args, button)) return failLine("unbekannte Maustaste " + args[0]);
        break;
    }
    case Command::Wheel:
        if (!parseInteger(args[0], integer)) return failLine("ungültige Schrittzahl");
        break;
    case Command::Key: {
        SDL_Keycode key = SDLK_UNKNOWN;
        Uint16 mod = 0;
        if (!parseKeyCombo(args[0], key, mod)) return failLine("unbekannte Taste " + args[0]);
        break;
    }
    case Command::Type:
        if (args[0].size() > MAX_TYPE_BYTES) return failLine("Text zu lang");
        break;
    case Command::WaitWindow:
    case Command::WaitWindowClosed:
    case Command::WaitCommand:
    case Command::WaitValue: {
        // For every wait command the last argument is the time-out in seconds, so wait_command
        // with a source name still takes it from the end.
        if (!parseNumber(args.back(), number)) return failLine("ungültige Zeit");
        int id = 0;
        // Only wait_command has a first argument that must resolve at load time; window titles and
        // control names are checked during playback.
        if (row->command == Command::WaitCommand && !commandIdOf(args[0], id))
            return failLine("unbekanntes Kommando " + args[0]);
        break;
    }
    case Command::Scene:
    case Command::Window:
    case Command::Set:
    case Command::Expect:
    case Command::Finish:
        break;
    }

    mSteps.push_back(Step{row->command, std::move(args), lineNo});
    return true;
}

// ---------------------------------------------------------------------------
// Engine access

void GuiDemoRunner::inject(const SDL_Event& event) {
    // Events go into the engine's injected queue; update does not start the next step until that
    // queue is empty, so each step's events are handled before the next step acts.
    mEngine->mInjectedEvents.push_back(event);
}

bool GuiDemoRunner::injectedQueueEmpty() const {
    return mEngine->mInjectedEvents.empty();
}

// mWindowId 0 means no window chosen; a chosen id whose window has closed also yields null.
AppWindow* GuiDemoRunner::window() const {
    if (mWindowId == 0) return nullptr;
    auto it = mEngine->mWindows.find(mWindowId);
    if (it == mEngine->mWindows.end()) return nullptr;
    return it->second;
}

// With equal titles the first window found in the map wins.
AppWindow* GuiDemoRunner::findWindow(const std::string& title) const {
    for (const auto& entry : mEngine->mWindows) {
        if (entry.second && entry.second->title == title) return entry.second;
    }
    return nullptr;
}

// Rounds to whole pixels, then subtracts the window position: cursor 512.6,300.4 with the window
// at 100,50 gives 413,250.
bool GuiDemoRunner::toWindow(float x, float y, int& wx, int& wy) const {
    AppWindow* w = window();
    if (!w || !w->window) return false;
    SDL_Point pos = windowPosition(w);
    wx = static_cast<int>(std::lround(x)) - pos.x;
    wy = static_cast<int>(std::lround(y)) - pos.y;
    return true;
}

// When the window followed in the last call has moved, the cursor and both ends of a running move
// shift by the same amount, so the pointer keeps its spot in the window. After a switch of windows
// only the new position is recorded, so nothing jumps.
void GuiDemoRunner::followWindow() {
    AppWindow* w = window();
    if (!w || !w->window) {
        mFollowedWindow = 0;
        return;
    }
    SDL_Point pos = windowPosition(w);
    if (mFollowedWindow == w->id) {
        const int dx = pos.x - mFollowedX;
        const int dy = pos.y - mFollowedY;
        if (dx != 0 || dy != 0) {
            mCursorX += dx;
            mCursorY += dy;
            mStartX += dx;
            mStartY += dy;
            mTargetX += dx;
            mTargetY += dy;
        }
    }
    mFollowedWindow = w->id;
    mFollowedX = pos.x;
    mFollowedY = pos.y;
}

// Motion is only injected when both positions map into a chosen window and the whole-pixel
// position changed, so sub-pixel steps of a slow move send nothing. The state field carries held
// buttons, so moves between mouse_down and mouse_up act as drags.
void GuiDemoRunner::setCursor(float x, float y) {
    int oldX = 0, oldY = 0, newX = 0, newY = 0;
    const bool oldOk = toWindow(mCursorX, mCursorY, oldX, oldY);
    mCursorX = x;
    mCursorY = y;
    const bool newOk = toWindow(mCursorX, mCursorY, newX, newY);
    if (!oldOk || !newOk || (oldX == newX && oldY == newY)) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = 0;
    e.motion.windowID = mWindowId;
    e.motion.which = 0;
    e.motion.state = mButtons;
    e.motion.x = newX;
    e.motion.y = newY;
    e.motion.xrel = newX - oldX;
    e.motion.yrel = newY - oldY;
    inject(e);
}

void GuiDemoRunner::pushButton(int button, bool down) {
    int x = 0, y = 0;
    if (!toWindow(mCursorX, mCursorY, x, y)) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = 0;
    e.button.windowID = mWindowId;
    e.button.which = 0;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    // Press counting follows SDL's double-click rule but on the runner's frame ticks: with 500 ms
    // and 32 px, a left press at 100,100 and another 300 ms later at 110,95 in the same window
    // give clicks 2, a third gives 3, capped at 255. Another button, window, distance or delay
    // restarts at 1.
    if (down) {
        const Uint32 limit = doubleClickTime();
        const int radius = doubleClickRadius();
        const bool again = mClickCount > 0 && button == mLastPressButton && mWindowId == mLastPressWindow &&
                           mLastTicks - mLastPressTicks <= limit && std::abs(x - mLastPressX) <= radius &&
                           std::abs(y - mLastPressY) <= radius;
        mClickCount = again ? static_cast<Uint8>(std::min(mClickCount + 1, 255)) : 1;
        mLastPressTicks = mLastTicks;
        mLastPressWindow = mWindowId;
        mLastPressButton = button;
        mLastPressX = x;
        mLastPressY = y;
    }
    // A release carries the count of its press.
    e.button.clicks = mClickCount > 0 ? mClickCount : 1;
    // Button n sets bit n-1, the layout of SDL's button mask: right (3) gives 4.
    const Uint32 bit = 1u << (button - 1);
    if (down) {
        mButtons |= bit;
        mClickPulse = CLICK_PULSE;
    } else {
        mButtons &= ~bit;
    }
    inject(e);
}

// A combo that does not parse injects nothing. Down and up are queued together, so the key is
// pressed and released within one step.
void GuiDemoRunner::pushKey(const std::string& combo) {
    SDL_Keycode key = SDLK_UNKNOWN;
    Uint16 mod = 0;
    if (!parseKeyCombo(combo, key, mod)) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.timestamp = 0;
    e.key.windowID = mWindowId;
    e.key.state = SDL_PRESSED;
    e.key.repeat = 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    inject(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    inject(e);
}

// ---------------------------------------------------------------------------
// Playback

bool GuiDemoRunner::acceptRealEvent(const SDL_Event& event) {
    // The result tells whether a real event may pass. Outside playback all pass. During playback a
    // key or button press stops the demo and is passed on, while real motion, releases and wheel
    // turns are dropped so they cannot disturb the synthetic cursor and buttons.
    if (mState != Running) return true;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
        SDL_Log("Demo durch Benutzereingabe unterbrochen");
        stop(Interrupted);
        return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return false;
    default:
        return true;
    }
}

// Recorded commands feed wait_command. The source name is the object's name; for a menu, an item
// whose id equals the command's source id replaces it, the last such item winning.
void GuiDemoRunner::observeCommand(const GuiEvent& event) {
    if (mState != Running) return;
    Seen seen{event.cmd.cmd_id, std::string()};
    GuiObject* source = event.cmd.source;
    if (source) {
        seen.source = source->mName;
        if (auto* menu = dynamic_cast<GuiMenu*>(source)) {
            for (const GuiMenuItem* item : menu->mItems) {
                if (item && item->mId == event.cmd.source_id) seen.source = item->mName;
            }
        }
    }
    mSeenCommands.push_back(std::move(seen));
}

void GuiDemoRunner::advance() {
    ++mIndex;
    mStarted = false;
}

// Reports the line of the current step, or 0 once playback has run past the last step, then ends
// playback and asks the engine to quit.
void GuiDemoRunner::fail(const std::string& message) {
    const int line = mIndex < mSteps.size() ? mSteps[mIndex].line : 0;
    mError = "Zeile " + std::to_string(line) + ": " + message;
    SDL_Log("Demo-Fehler in %s", mError.c_str());
    stop(Failed);
    mEngine->mQuitRequested = true;
}

// Held buttons are released first so the GUI sees a release for each synthetic press; without a
// window pushButton injects nothing, yet the mask is cleared all the same.
void GuiDemoRunner::stop(State state) {
    static const int buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT};
    for (int b : buttons) {
        if (mButtons & (1u << (b - 1))) pushButton(b, false);
    }
    mButtons = 0;
    mState = state;
    mSceneTitle.clear();
    releaseFonts();
    SDL_ShowCursor(SDL_ENABLE);
}

void GuiDemoRunner::update(Uint32 ticks) {
    // Finished, Failed and Interrupted are final; nothing here starts playback again from them.
    if (mState == Finished || mState == Failed || mState == Interrupted) return;

    if (mState == Idle) {
        // The window id file is tried on each idle frame until a window exists, and before the
        // gate check, so it can be written while playback still waits.
        if (!mWindowIdPath.empty() && !mWindowIdWritten) writeWindowId();
        if (!mStartGate.empty()) {
            // Opened without blocking: a FIFO as the gate must not stop the loop.
            const int gate = open(mStartGate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            // As long as the gate path can be opened, playback stays idle; it starts on the first
            // frame after the path has gone.
            if (gate >= 0) {
                close(gate);
                return;
            }
        }
        mState = Running;
        mStartTicks = mLastTicks = ticks;
        if (!mScenesPath.empty()) {
            // Only a missing or regular file is created or emptied; a device or
            // FIFO under that name counts as unwritable and stays as it is.
            corekit::FileResult result;
            const int fd = corekit::OpenRegularForWriting(mScenesPath, true, result);
            if (fd < 0 || close(fd) != 0)
                SDL_Log("Demo: Szenendatei %s nicht schreibbar", mScenesPath.c_str());
        }
        // Playback starts on the main window, else the active one, with the cursor in its centre:
        // an 800 x 600 window at 100,50 puts it at 500,350.
        AppWindow* w = MainAppWindow ? MainAppWindow : mEngine->activeAppWindow();
        if (w && w->window) {
            mWindowId = w->id;
            SDL_Point pos = windowPosition(w);
            int ww = 0, wh = 0;
            SDL_GetWindowSize(w->window, &ww, &wh);
            mCursorX = static_cast<float>(pos.x + ww / 2);
            mCursorY = static_cast<float>(pos.y + wh / 2);
        }
        // drawOverlay draws the synthetic pointer instead; stop shows the system pointer again.
        SDL_ShowCursor(SDL_DISABLE);
    }

    // Running.
    followWindow();
    // The unsigned difference survives tick wrap-around. Capping a frame at 50 ms keeps a stall
    // from skipping ahead: after a 2 s pause a move advances only 0.05 s.
    double dt = static_cast<Uint32>(ticks - mLastTicks) / 1000.0;
    if (dt > 0.05) dt = 0.05;
    mLastTicks = ticks;
    ++mFrames;
    mClickPulse = std::max(0.0, mClickPulse - dt);
    // Time is added only to a step that was already running; a step started during this call
    // begins at zero.
    if (mStarted) mElapsed += dt;

    // Several steps can finish in one frame: instant steps advance in startStep and the loop goes
    // on, until a step needs more time, injected events are pending, or playback ends.
    while (mState == Running) {
        if (!mStarted) {
            if (!injectedQueueEmpty()) return;
            if (mIndex >= mSteps.size()) {
                stop(Finished);
                return;
            }
            mStarted = true;
            mElapsed = 0;
            startStep(mSteps[mIndex]);
            continue;
        }
        // Progress runs from 0 to 1: a 0.8 s step after 0.2 s has p 0.25. A step without duration
        // sees p 1 at once.
        double p = mDuration > 0 ? mElapsed / mDuration : 1.0;
        if (mDuration <= 0 || p > 1) p = 1;
        if (!continueStep(mSteps[mIndex], p)) return;
    }
}

// Sets start, target and duration of a move; returns false after fail() when no window is chosen
// or the target control cannot be found or reached.
bool GuiDemoRunner::startMove(const Step& step) {
    AppWindow* w = window();
    if (!w || !w->window) {
        fail("kein Fenster ausgewählt");
        return false;
    }
    followWindow();
    mStartX = mCursorX;
    mStartY = mCursorY;
    const SDL_Point pos = windowPosition(w);
    bool explicitDuration = false;
    double duration = 0;
    if (step.command == Command::Move) {
        long x = 0, y = 0;
        parseInteger(step.args[0], x);
        parseInteger(step.args[1], y);
        // move coordinates are relative to the window's top-left corner and become screen
        // coordinates here.
        mTargetX = static_cast<float>(pos.x + static_cast<double>(x));
        mTargetY = static_cast<float>(pos.y + static_cast<double>(y));
        if (step.args.size() == 3) explicitDuration = parseNumber(step.args[2], duration);
    } else {
        const std::string& name = step.args[0];
        GuiWindow* root = w->main_window;
        // A name that is no object may name a part of one; findPart then gives the object and the
        // part's rectangle.
        GuiObject* object = root ? root->findByName(name) : nullptr;
        SDL_Rect rect{0, 0, 0, 0};
        if (object) {
            rect = SDL_Rect{object->mX, object->mY, object->mWidth, object->mHeight};
        } else if (!root || !root->findPart(name, object, rect) || !object) {
            fail("Control \"" + name + "\" nicht gefunden");
            return false;
        }
        GuiLocation location;
        // locate decides where the target can be hit; on failure the message tells what lies at
        // the rectangle's centre instead.
        if (!root->locate(object, rect, location)) {
            fail("Control \"" + name + "\" nicht erreichbar" + whatIsHit(w, rect));
            return false;
        }
        mTargetX = static_cast<float>(location.center.x + pos.x);
        mTargetY = static_cast<float>(location.center.y + pos.y);
        if (step.args.size() == 2) explicitDuration = parseNumber(step.args[1], duration);
    }
    if (!explicitDuration) {
        const double dx = mTargetX - mStartX;
        const double dy = mTargetY - mStartY;
        // Without an explicit time the duration follows the distance: from 0,0 to 300,400 is 500
        // px, which at a mouse speed of 1000 px per second gives 0.5 s; the result stays between
        // 0.5 s and 2 s.
        duration = std::clamp(std::sqrt(dx * dx + dy * dy) / mMouseSpeed, 0.5, 2.0);
    }
    mDuration = duration / mSpeed;
    return true;
}

// Steps that are done at once call advance here; the others set mDuration and finish in
// continueStep.
void GuiDemoRunner::startStep(const Step& step) {
    if (mTrace) trace(step);
    mDuration = 0;
    const auto& a = step.args;
    switch (step.command) {
    case Command::Scene:
        SDL_Log("Demo-Szene: %s", a[0].c_str());
        // With a scenes file the title is written there and not shown; without one drawSceneTitle
        // shows it over the window.
        if (!mScenesPath.empty()) {
            logScene(a[0]);
        } else {
            mSceneTitle = a[0];
            mSceneTicks = mLastTicks;
        }
        advance();
        break;
    case Command::Wait: {
        double seconds = 0;
        parseNumber(a[0], seconds);
        mDuration = seconds / mSpeed;
        break;
    }
    case Command::Window: {
        AppWindow* w = findWindow(a[0]);
        if (!w) {
            fail("Fenster \"" + a[0] + "\" nicht gefunden");
            return;
        }
        mWindowId = w->id;
        followWindow();
        advance();
        break;
    }
    case Command::Move:
    case Command::MoveTo:
        // A failed move has already ended playback through fail(), so the result needs no check.
        startMove(step);
        break;
    case Command::MouseSpeed: {
        double speed = 0;
        if (parseNumber(a[0], speed) && speed > 0) mMouseSpeed = speed;
        advance();
        break;
    }
    case Command::Click: {
        int button = SDL_BUTTON_LEFT;
        parseButton(a, button);
        // Clearing the seen commands before each input step lets wait_command match only commands
        // that came after this input.
        mSeenCommands.clear();
        pushButton(button, true);
        // The press is sent now; continueStep sends the release once the hold time has passed.
        mDuration = CLICK_HOLD / mSpeed;
        break;
    }
    case Command::MouseDown: {
        int button = SDL_BUTTON_LEFT;
        parseButton(a, button);
        mSeenCommands.clear();
        pushButton(button, true);
        advance();
        break;
    }
    case Command::MouseUp: {
        int button = SDL_BUTTON_LEFT;
        parseButton(a, button);
        pushButton(button, false);
        advance();
        break;
    }
    case Command::Wheel: {
        int x = 0, y = 0;
        if (!toWindow(mCursorX, mCursorY, x, y)) {
            fail("kein Fenster ausgewählt");
            return;
        }
        long steps = 0;
        parseInteger(a[0], steps);
        mSeenCommands.clear();
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.timestamp = 0;
        e.wheel.windowID = mWindowId;
        e.wheel.which = 0;
        e.wheel.x = 0;
        e.wheel.y = static_cast<Sint32>(steps);
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        inject(e);
        advance();
        break;
    }
    case Command::Key:
        mSeenCommands.clear();
        pushKey(a[0]);
        advance();
        break;
    case Command::Type: {
        mSeenCommands.clear();
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_TEXTINPUT;
        e.text.timestamp = 0;
        e.text.windowID = mWindowId;
        const size_t n = std::min(a[0].size(), sizeof(e.text.text) - 1);
        std::memcpy(e.text.text, a[0].data(), n);
        e.text.text[n] = '\0';
        inject(e);
        advance();
        break;
    }
    case Command::WaitWindow:
    case Command::WaitWindowClosed:
    case Command::WaitCommand:
    case Command::WaitValue: {
        double timeout = 0;
        parseNumber(a.back(), timeout);
        // Wait time-outs are not divided by mSpeed, unlike wait, click and moves.
        mDuration = timeout;
        break;
    }
    case Command::Set: {
        std::string current;
        // Reading first makes set fail, with the read error, on a control that has no value.
        if (!valueOf(a[0], current)) return;
        GuiObject* object = nullptr;
        std::string part;
        if (!valueTarget(a[0], object, part)) return;
        mSeenCommands.clear();
        const bool ok = part.empty() ? object->setValueText(a[1]) : object->setValueTextOf(part, a[1]);
        if (!ok) {
            fail("ungültiger Wert \"" + a[1] + "\" für Control \"" + a[0] + "\"");
            return;
        }
        advance();
        break;
    }
    case Command::Expect: {
        std::string actual;
        if (!valueOf(a[0], actual)) return;
        if (actual != a[1]) {
            fail("\"" + a[0] + "\" hat \"" + actual + "\" statt \"" + a[1] + "\"");
            return;
        }
        advance();
        break;
    }
    case Command::Finish:
        stop(Finished);
        mEngine->mQuitRequested = true;
        break;
    }
}

// Returns true when the step finished and the next one may start in the same frame; false to wait
// for a later frame or after a failure.
bool GuiDemoRunner::continueStep(const Step& step, double p) {
    const auto& a = step.args;
    switch (step.command) {
    case Command::Wait:
        if (p < 1) return false;
        break;
    case Command::Move:
    case Command::MoveTo:
        if (p >= 1) {
            setCursor(mTargetX, mTargetY);
        } else {
            // Smoothstep 3p² − 2p³ starts and ends slowly: p 0.25 gives 0.156, p 0.5 gives 0.5.
            const double s = (3.0 - 2.0 * p) * p * p;
            setCursor(static_cast<float>(mStartX + (mTargetX - mStartX) * s),
                      static_cast<float>(mStartY + (mTargetY - mStartY) * s));
            return false;
        }
        break;
    case Command::Click:
        if (p < 1) return false;
        {
            int button = SDL_BUTTON_LEFT;
            parseButton(a, button);
            pushButton(button, false);
        }
        break;
    // Each wait succeeds as soon as its condition holds, even before the time-out; it fails only
    // when p has reached 1 without it.
    case Command::WaitWindow:
        if (!findWindow(a[0])) {
            if (p < 1) return false;
            fail("Zeitüberschreitung bei Öffnen von Fenster \"" + a[0] + "\"");
            return false;
        }
        break;
    case Command::WaitWindowClosed:
        if (findWindow(a[0])) {
            if (p < 1) return false;
            fail("Zeitüberschreitung bei Schließen von Fenster \"" + a[0] + "\"");
            return false;
        }
        break;
    case Command::WaitCommand: {
        int id = 0;
        commandIdOf(a[0], id);
        // With three arguments the middle one must equal the recorded source name, e.g.
        // wait_command menu Open 2.
        const bool withSource = a.size() == 3;
        const bool seen = std::any_of(mSeenCommands.begin(), mSeenCommands.end(), [&](const Seen& s) {
            return s.cmd == id && (!withSource || s.source == a[1]);
        });
        if (!seen) {
            if (p < 1) return false;
            fail("Zeitüberschreitung beim Warten auf Kommando " + a[0]);
            return false;
        }
        break;
    }
    case Command::WaitValue: {
        std::string actual;
        // A missing control or value has already ended playback through fail().
        if (!valueOf(a[0], actual)) return false;
        if (actual != a[1]) {
            if (p < 1) return false;
            fail("Zeitüberschreitung: \"" + a[0] + "\" hat \"" + actual + "\" statt \"" + a[1] + "\"");
            return false;
        }
        break;
    }
    default:
        // Steps without a running phase complete in startStep; nothing to do.
        break;
    }
    advance();
    return true;
}

// First the whole name is tried as a control; otherwise the text before the first dot is the
// control and the rest the part, so "a.b.c" looks for control a with part b.c.
bool GuiDemoRunner::valueTarget(const std::string& name, GuiObject*& object, std::string& part) {
    AppWindow* w = window();
    GuiWindow* root = w ? w->main_window : nullptr;
    if (!root) {
        fail("kein Fenster ausgewählt");
        return false;
    }
    object = root->findByName(name);
    part.clear();
    if (object) return true;
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        object = root->findByName(name.substr(0, dot));
        if (object) {
            part = name.substr(dot + 1);
            return true;
        }
    }
    fail("Control \"" + name + "\" nicht gefunden");
    return false;
}

bool GuiDemoRunner::valueOf(const std::string& name, std::string& out) {
    GuiObject* object = nullptr;
    std::string part;
    if (!valueTarget(name, object, part)) return false;
    const bool ok = part.empty() ? object->getValueText(out) : object->getValueTextOf(part, out);
    if (!ok) {
        fail("Control \"" + name + "\" hat keinen Wert");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Tracing and side files

bool GuiDemoRunner::isPopup(AppWindow* window, const GuiObject* object) const {
    if (!object || !window || !window->main_window) return false;
    const auto& popups = window->main_window->mPopups;
    return std::find(popups.begin(), popups.end(), object) != popups.end();
}

// Short text for the object at a window point, e.g. GuiComboBoxDropDown "list", with a note when
// it is an open popup; "-" when nothing is there.
std::string GuiDemoRunner::describeObject(AppWindow* window, int x, int y) const {
    GuiWindow* root = window ? window->main_window : nullptr;
    GuiObject* object = root ? root->objectAt(x, y) : nullptr;
    if (!object) return "-";
    std::string text = object->className();
    if (!object->mName.empty()) text += " \"" + object->mName + "\"";
    if (isPopup(window, object)) text += ", offenes Popup";
    return text;
}

// Tests the rectangle's centre: x 10, y 20, w 100, h 30 gives 60,35.
std::string GuiDemoRunner::whatIsHit(AppWindow* window, const SDL_Rect& rect) const {
    const int cx = rect.x + rect.w / 2;
    const int cy = rect.y + rect.h / 2;
    std::string text = " (Mitte " + std::to_string(cx) + "," + std::to_string(cy) + " ";
    const std::string what = describeObject(window, cx, cy);
    if (what == "-") return text + "liegt außerhalb des Fensters)";
    return text + "trifft " + what + ")";
}

// Logs the step with frame number, ticks, window geometry and what lies under the cursor.
void GuiDemoRunner::trace(const Step& step) const {
    std::string text = commandWord(step.command);
    for (const std::string& arg : step.args) text += " " + arg;
    AppWindow* w = window();
    int px = 0, py = 0;
    if (!w || !toWindow(mCursorX, mCursorY, px, py)) {
        SDL_Log("Demo-Trace Zeile %d: %s | kein Fenster", step.line, text.c_str());
        return;
    }
    const SDL_Point pos = windowPosition(w);
    const std::string what = describeObject(w, px, py);
    SDL_Log("Demo-Trace Zeile %d: %s | Frame %u, %u ms | Fenster %d,%d %dx%d | Cursor %d,%d auf %s",
            step.line, text.c_str(), static_cast<unsigned>(mFrames), static_cast<unsigned>(mLastTicks),
            pos.x, pos.y, w->w, w->h, px, py, what.c_str());
}

// Appends one line: milliseconds since playback started, a tab and the title. A failure is only
// logged; playback goes on.
void GuiDemoRunner::logScene(const std::string& title) const {
    bool ok = false;
    corekit::FileResult result;
    const int fd = corekit::OpenRegularForWriting(mScenesPath, false, result);
    if (fd >= 0) {
        if (FILE* f = fdopen(fd, "a")) {
            const int written = std::fprintf(f, "%u\t%s\n", static_cast<unsigned>(mLastTicks - mStartTicks),
                                             title.c_str());
            const bool closed = std::fclose(f) == 0;
            ok = written > 0 && closed;
        } else {
            close(fd);
        }
    }
    if (!ok) SDL_Log("Demo: Szenendatei %s nicht schreibbar", mScenesPath.c_str());
}

void GuiDemoRunner::writeWindowId() {
    AppWindow* w = MainAppWindow ? MainAppWindow : mEngine->activeAppWindow();
    if (!w || !w->window) return;
    // Set before the attempt, so a failed write is not retried on later frames.
    mWindowIdWritten = true;

    bool ok = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Only an X11 window id is written; otherwise just the message below is logged.
    if (SDL_GetWindowWMInfo(w->window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        // Only a missing or regular file is created or replaced (through a
        // symbolic link, the file it points to); a device or FIFO under that
        // name is left alone and reported like an unwritable path.
        std::string target;
        corekit::FileResult result = corekit::ResolveWriteTarget(mWindowIdPath, target);
        // The id goes to a neighbour file that is synced and renamed over the target, so a reader
        // sees either the old file or the complete new id.
        const std::string tmp = target + ".tmp";
        const int fd = result.ok() ? corekit::OpenRegularForWriting(tmp, true, result) : -1;
        FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (fd >= 0 && !f) close(fd);
        if (f) {
            const int written = std::fprintf(f, "%lu\n", static_cast<unsigned long>(info.info.x11.window));
            bool good = written > 0 && std::fflush(f) == 0;
            good = (fsync(fileno(f)) == 0) && good;
            good = (std::fclose(f) == 0) && good;
            if (good && std::rename(tmp.c_str(), target.c_str()) == 0) {
                ok = true;
            } else {
                std::remove(tmp.c_str());
            }
        }
    }
    if (!ok) SDL_Log("Demo: X11-Fenster-ID nicht verfügbar (%s)", mWindowIdPath.c_str());
}

// ---------------------------------------------------------------------------
// Overlay

void GuiDemoRunner::releaseFonts() {
    if (mTitleFont) TTF_CloseFont(mTitleFont);
    mTitleFont = nullptr;
    mTitleFontSize = 0;
}

// The pointer and click highlight are drawn into whichever window is passed, at the cursor's place
// relative to it; the scene title only into the chosen window.
void GuiDemoRunner::drawOverlay(AppWindow* window, SDL_Renderer* renderer) {
    if (mState != Running || !window || !renderer) return;
    const SDL_Point pos = windowPosition(window);
    const int px = static_cast<int>(std::lround(mCursorX)) - pos.x;
    const int py = static_cast<int>(std::lround(mCursorY)) - pos.y;

    if (window->id == mWindowId) drawSceneTitle(window, renderer);

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // The highlight fades and grows over CLICK_PULSE: right after a press alpha is 255 and d 12, a
    // 24 px square; half way alpha is 127 and d 16, a 32 px square.
    if (mClickPulse > 0) {
        const Uint8 alpha = static_cast<Uint8>(std::clamp(mClickPulse * 255.0 / CLICK_PULSE, 0.0, 255.0));
        const int d = static_cast<int>((CLICK_PULSE - mClickPulse) * 28) + 12;
        SDL_SetRenderDrawColor(renderer, 240, 208, 91, alpha);
        const SDL_Rect square{px - d, py - d, 2 * d, 2 * d};
        SDL_RenderDrawRect(renderer, &square);
    }
    // Each cell other than a dot becomes a 2 x 2 square, X dark and any other character light; the
    // top-left cell sits on the pointer position.
    for (int r = 0; r < 15; ++r) {
        for (int c = 0; c < 10; ++c) {
            const char cell = CURSOR_ROWS[r][c];
            if (cell == '.') continue;
            if (cell == 'X') {
                SDL_SetRenderDrawColor(renderer, 7, 12, 15, 255);
            } else {
                SDL_SetRenderDrawColor(renderer, 245, 250, 243, 255);
            }
            const SDL_Rect square{px + 2 * c, py + 2 * r, 2, 2};
            SDL_RenderFillRect(renderer, &square);
        }
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}

// The title is dropped, with its font, once SCENE_SHOW_MS has passed since the scene step.
void GuiDemoRunner::drawSceneTitle(AppWindow* window, SDL_Renderer* renderer) {
    if (mSceneTitle.empty()) return;
    const Uint32 age = mLastTicks - mSceneTicks;
    if (age >= SCENE_SHOW_MS) {
        mSceneTitle.clear();
        releaseFonts();
        return;
    }
    const int ww = window->w;
    const int wh = window->h;
    // Font size follows the window: 900 x 600 gives min(50, 27.3), so 27; small windows get at
    // least 16. The font is reopened only when the size changes.
    const int size = std::max(16, static_cast<int>(std::lround(std::min(ww / 18.0, wh / 22.0))));
    if (size != mTitleFontSize || !mTitleFont) {
        releaseFonts();
        mTitleFont = GuiOpenFontAtSize(size);
        if (!mTitleFont) return;
        mTitleFontSize = size;
    }
    SDL_Surface* surface = TTF_RenderUTF8_Blended(mTitleFont, mSceneTitle.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    const int tw = surface->w;
    const int th = surface->h;
    SDL_FreeSurface(surface);
    if (!texture) return;

    // Opacity rises over the first SCENE_FADE_MS and falls over the last: age 100 ms gives 1/3,
    // 1000 ms gives 1, 2400 ms gives 1/3 again; the box reaches at most alpha 153.
    const double a = std::min((SCENE_SHOW_MS - age) / SCENE_FADE_MS, std::min(age / SCENE_FADE_MS, 1.0));
    // Centred horizontally with its bottom at 85 % of the window height, inside a box that is half
    // the font size larger on each side.
    const SDL_Rect text{(ww - tw) / 2, static_cast<int>(wh * 0.85) - th, tw, th};
    const int grow = size / 2;
    const SDL_Rect box{text.x - grow, text.y - grow, text.w + 2 * grow, text.h + 2 * grow};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, static_cast<Uint8>(std::lround(153 * a)));
    SDL_RenderFillRect(renderer, &box);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(std::lround(255 * a)));
    SDL_RenderCopy(renderer, texture, nullptr, &text);
    GuiRetireTexture(renderer, texture);
}
