// GuiRecorder: writes what a person does in the application's windows as a
// screenplay that the runner (GuiDemoRunner) can play back. The engine shows
// it every real event before the event is routed, so the recorder sees the
// widget under the pointer and the window titles as they were when the person
// acted; it names pointer targets the way screenplays do (a named widget, a
// part the application names, a point) and writes the file when the program
// ends, with a closing block of checks that the application supplies.
// Owned by whoever creates it (the entry point keeps it on the stack); the
// engine only refers to it through setRecorder() and never deletes it.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class GuiEngine;
class GuiObject;

class GuiRecorder {
public:
    // Where the runner's pointer is to go: a named control or part
    // ("move_to NAME"), a point of the application's own coordinates
    // ("move_to @X,Y") or a window pixel ("move X Y").
    struct Target {
        enum Kind { None, Name, Point, Pixel };
        Kind kind = None;
        std::string text;   // the name, "@X,Y", or "X Y" for a pixel
        long cellX = 0;     // grid cell of a point or pixel: drag moves are
        long cellY = 0;     // written once per cell crossed
    };

    // How precisely a target must reproduce the pointer position.
    enum class Purpose {
        Click,  // a press and release in one place: a name is best
        Exact,  // a press, move or release of a drag: the very point
    };

    // Names what lies under window point (x, y) of `object` (the widget under
    // the pointer, or the widget that holds a drag). Returns false when the
    // object is none of the application's own; the application answers for
    // its diagram.
    using Resolver = std::function<bool(GuiObject* object, int x, int y, Purpose purpose, Target& out)>;
    // The closing checks: pairs of value target and expected value.
    using ClosingChecks = std::function<std::vector<std::pair<std::string, std::string>>()>;
    // The window title of an SDL window id ("" when unknown).
    using TitleSource = std::function<std::string(Uint32 windowId)>;
    // The target under a window point of a window; used instead of the
    // engine's windows by tests of the recorder's rules.
    using Locator = std::function<Target(Uint32 windowId, int x, int y, Purpose purpose)>;

    // Grid of pixel targets: a drag across widgets writes one move per cell.
    static constexpr int kPixelCell = 10;
    // Pauses longer than this become "wait" lines, capped at kMaxWaitMs.
    static constexpr Uint32 kMinWaitMs = 1000;
    static constexpr Uint32 kMaxWaitMs = 5000;
    // Time-out written with "wait_window" and "wait_window_closed", seconds.
    static constexpr int kWindowTimeout = 10;
    // A press becomes a drag when the pointer leaves this many pixels around it.
    static constexpr int kDragSlop = 2;
    // Interval of the copy kept beside the target while recording.
    static constexpr Uint32 kSaveIntervalMs = 5000;

    // The engine may be null (tests drive the recorder with a locator and a
    // title source of their own).
    explicit GuiRecorder(GuiEngine* engine);

    GuiRecorder(const GuiRecorder&) = delete;
    GuiRecorder& operator=(const GuiRecorder&) = delete;

    // Sets the file to write and checks that it can be written: the file
    // itself must be missing or regular, and a file beside it can be made.
    // False with the reason in `error` (German) otherwise.
    bool open(const std::string& path, std::string& error);
    const std::string& path() const { return mPath; }
    // The copy written every few seconds while recording ("FILE.part").
    std::string partialPath() const { return mPath + ".part"; }

    void setResolver(Resolver resolver) { mResolver = std::move(resolver); }
    void setClosingChecks(ClosingChecks checks) { mClosing = std::move(checks); }
    void setTitleSource(TitleSource source) { mTitleSource = std::move(source); }
    void setLocator(Locator locator) { mLocator = std::move(locator); }
    // Comment lines written at the top of the file (without "# ").
    void setHeader(std::vector<std::string> comments) { mHeader = std::move(comments); }
    // The window whose title the closing block selects; the main window when
    // the engine has one.
    void setMainTitle(const std::string& title) { mMainTitle = title; }

    // --- Engine hooks ---------------------------------------------------
    // Every real event, before it is routed; `ticks` is the time of the turn.
    void observe(const SDL_Event& event, Uint32 ticks);
    // After the event was routed and the destroyed windows were removed;
    // `quitRequested` tells whether the application now wants to end.
    void afterEvent(bool quitRequested);
    // Once per loop turn: windows opened or closed outside an event, a quit
    // requested outside an event, and the copy beside the target every
    // kSaveIntervalMs.
    void update(Uint32 ticks, bool quitRequested);
    // The program ends: drops the steps that ended it, appends the closing
    // block and "finish", and replaces the file atomically. False (and a
    // message through the SDL log) when it cannot be written.
    bool finish();

    // The window set as seen by a test without an engine: the recorder
    // compares it with the previous one at afterEvent and update.
    void setWindowsForTest(const std::vector<std::pair<Uint32, std::string>>& windows);

    // The lines recorded so far (without header and closing block).
    const std::vector<std::string>& lines() const { return mLines; }
    // The whole screenplay as finish() writes it.
    std::string text(bool withClosing) const;

    // --- Formatting (no state) --------------------------------------------
    // A token of the screenplay language for `value`: as it is when it holds
    // no white space, quote or leading "#", else quoted. False when the
    // loader could not give the value back (a quote or the end after an odd
    // number of backslashes).
    static bool formatToken(const std::string& value, std::string& out);
    // The "type" lines for a text: pieces of at most 31 bytes cut between
    // UTF-8 characters, quoted so that the loader gives each piece back; a
    // backslash that quoting cannot carry gets a line of its own.
    static std::vector<std::string> typeLines(const std::string& text);
    // "key" line of a key press; empty for a modifier key alone or a key
    // without a name.
    static std::string keyLine(SDL_Keycode key, Uint16 mod);
    // "wait" line for a pause, capped at 5 s; empty up to one second.
    static std::string waitLine(Uint32 pauseMs);
    // The pointer line of a target ("move_to NAME" or "move X Y").
    static std::string pointerLine(const Target& target);

private:
    enum class Mode { Idle, Pressed, Dragging };
    enum class DragKind { Point, Pixel, Widget };

    struct Pointer {
        Uint32 window = 0;
        int x = 0, y = 0;
        bool known = false;
    };

    Target locate(Uint32 window, int x, int y, Purpose purpose) const;
    Target locateInEngine(Uint32 window, int x, int y, Purpose purpose) const;
    Target dragTarget(int x, int y) const;
    std::string titleOf(Uint32 window) const;
    Uint32 routedWindow(Uint32 id) const;
    std::vector<std::pair<Uint32, std::string>> currentWindows() const;

    void press(const SDL_MouseButtonEvent& e);
    void release(const SDL_MouseButtonEvent& e);
    void motion(const SDL_MouseMotionEvent& e);
    void key(const SDL_KeyboardEvent& e);
    void typed(const SDL_TextInputEvent& e);
    void wheel(const SDL_MouseWheelEvent& e);

    // Turns a pending press into the start of a drag.
    void startDrag();
    void flushText();
    // Writes "wait" for the pause before this action and "window" when the
    // action happens in another window than the last one.
    void beginAction(Uint32 window);
    void writePointer(const Target& target, Uint32 window, int x, int y);
    void add(const std::string& line);
    void checkWindows();
    void end();
    bool keyMakesText(const SDL_KeyboardEvent& e) const;
    void writePartial(Uint32 ticks);

    GuiEngine* mEngine;
    std::string mPath;
    Resolver mResolver;
    ClosingChecks mClosing;
    TitleSource mTitleSource;
    Locator mLocator;
    std::vector<std::string> mHeader;
    std::string mMainTitle;

    std::vector<std::string> mLines;
    bool mEnded = false;           // the application quit: nothing more is recorded
    size_t mCut = std::string::npos;  // lines from here on ended the program
    size_t mEventMark = 0;         // first line of the event being observed
    size_t mEventCut = 0;          // where to cut if that event ends the program
    Uint32 mEventWindow = 0;       // window of the event being observed
    bool mInEvent = false;

    Uint32 mNow = 0;               // ticks of the event being observed
    Uint32 mLastActionTicks = 0;
    bool mAnyAction = false;
    Uint32 mWrittenWindow = 0;     // window the last "window" line selected
    Pointer mPointer;              // where the real pointer is
    Pointer mWrittenPointer;       // where the runner's pointer will be

    Mode mMode = Mode::Idle;
    DragKind mDragKind = DragKind::Pixel;
    Uint32 mButtons = 0;           // buttons held, bit (button - 1)
    // The press not yet written: it becomes a click or the start of a drag.
    int mPressButton = 0;
    Uint32 mPressTicks = 0;
    Pointer mPressAt;
    Target mPressClick;            // its target for a click
    Target mPressExact;            // its exact target, when on the diagram
    GuiObject* mDragObject = nullptr;  // widget that got the press of a drag
    Target mLastDragTarget;        // last target written during the drag

    std::string mText;             // typed text not yet written
    Uint32 mTextWindow = 0;

    // Open windows (id, title) and the first line of the event that opened
    // each of them (the question that a quit opens is cut with it).
    std::vector<std::pair<Uint32, std::string>> mWindows;
    bool mWindowsKnown = false;
    bool mTestWindows = false;
    std::vector<std::pair<Uint32, std::string>> mPendingTestWindows;
    std::map<Uint32, size_t> mOpenMarks;

    Uint32 mLastSave = 0;
    bool mDirty = false;
};
