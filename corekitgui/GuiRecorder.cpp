#include "GuiRecorder.h"

#include "GuiButton.h"
#include "GuiComboBox.h"
#include "GuiEngine.h"
#include "GuiImageButton.h"
#include "GuiMenu.h"
#include "GuiMenuBar.h"
#include "GuiMenuItem.h"
#include "GuiWindow.h"
#include "SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Longest text of one "type" step of the screenplay language.
constexpr size_t kMaxTypeBytes = 31;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Length of the UTF-8 character that starts with byte c (1 for a stray byte).
size_t utf8Length(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

// The value as a quoted token, or false when the loader could not give it
// back: inside quotes a backslash pair stays a pair and a backslash before a
// quote escapes it, so an odd run of backslashes before a quote or before the
// end cannot be written.
bool quoted(const std::string& value, std::string& out) {
    if (value.find('\n') != std::string::npos) return false;
    std::string result = "\"";
    size_t i = 0;
    while (i < value.size()) {
        if (value[i] == '\\') {
            size_t run = 0;
            while (i + run < value.size() && value[i + run] == '\\') ++run;
            const bool beforeQuoteOrEnd = i + run == value.size() || value[i + run] == '"';
            if (beforeQuoteOrEnd && run % 2 == 1) return false;
            result.append(run, '\\');
            i += run;
            continue;
        }
        if (value[i] == '"') result += "\\\"";
        else result += value[i];
        ++i;
    }
    result += '"';
    out = result;
    return true;
}

// True when the value can stand as an unquoted token.
bool plainToken(const std::string& value) {
    if (value.empty() || value[0] == '"' || value[0] == '#') return false;
    for (char c : value)
        if (isBlank(c) || c == '\n') return false;
    return true;
}

bool isModifierKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_LCTRL: case SDLK_RCTRL:
    case SDLK_LSHIFT: case SDLK_RSHIFT:
    case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI:
    case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
        return true;
    default:
        return false;
    }
}

std::string formatSeconds(Uint32 ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u.%u", static_cast<unsigned>(ms / 1000),
                  static_cast<unsigned>((ms % 1000) / 100));
    std::string s = buffer;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.erase(s.size() - 2);
    return s;
}

// Writes data to path through a sibling and a rename, without syncing: the
// copy kept while recording only has to survive the end of the process.
bool writeQuickly(const std::string& path, const std::string& data) {
    const std::string temp = path + ".tmp";
    corekit::FileResult result;
    const int fd = corekit::OpenRegularForWriting(temp, true, result);
    if (fd < 0) return false;
    if (!corekit::WriteAll(fd, data)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// A widget that does the same wherever in it the pointer presses, so that a
// screenplay may name it instead of giving the point.
bool clickAnywhere(const GuiObject* object) {
    return dynamic_cast<const GuiButton*>(object) || dynamic_cast<const GuiImageButton*>(object) ||
           dynamic_cast<const GuiComboBox*>(object);
}

bool contains(const SDL_Rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

}  // namespace

GuiRecorder::GuiRecorder(GuiEngine* engine) : mEngine(engine) {}

bool GuiRecorder::open(const std::string& path, std::string& error) {
    mPath = path;
    std::string target;
    corekit::FileResult result = corekit::ResolveWriteTarget(path, target);
    if (!result.ok()) {
        error = "Aufnahme \"" + path + "\" kann nicht geschrieben werden: " + result.reason();
        return false;
    }
    // The copy beside the target is made at once, so that a folder that
    // cannot be written is reported now and not when the session is over.
    if (!writeQuickly(partialPath(), text(false))) {
        error = "Aufnahme \"" + path + "\" kann nicht geschrieben werden: " + std::strerror(errno ? errno : EACCES);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Formatting

bool GuiRecorder::formatToken(const std::string& value, std::string& out) {
    if (plainToken(value)) {
        out = value;
        return true;
    }
    return quoted(value, out);
}

std::vector<std::string> GuiRecorder::typeLines(const std::string& text) {
    // Pieces of at most 31 bytes, cut between characters.
    std::vector<std::string> pieces;
    std::string current;
    for (size_t i = 0; i < text.size();) {
        const size_t n = std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        if (current.size() + n > kMaxTypeBytes) {
            pieces.push_back(current);
            current.clear();
        }
        current.append(text, i, n);
        i += n;
    }
    if (!current.empty()) pieces.push_back(current);

    std::vector<std::string> lines;
    for (size_t p = 0; p < pieces.size(); ++p) {
        std::string piece = pieces[p];
        std::string token;
        while (!piece.empty()) {
            if (quoted(piece, token)) {
                lines.push_back("type " + token);
                break;
            }
            if (plainToken(piece)) {
                lines.push_back("type " + piece);
                break;
            }
            // The first odd run of backslashes before a quote or the end: all
            // but its last backslash stay with the text before, the last one
            // is typed alone (an unquoted "\" is read as it stands).
            size_t i = 0, cut = piece.size();
            while (i < piece.size()) {
                if (piece[i] != '\\') {
                    ++i;
                    continue;
                }
                size_t run = 0;
                while (i + run < piece.size() && piece[i + run] == '\\') ++run;
                if ((i + run == piece.size() || piece[i + run] == '"') && run % 2 == 1) {
                    cut = i + run - 1;
                    break;
                }
                i += run;
            }
            if (cut >= piece.size()) break;  // cannot happen: quoting failed for a reason
            if (cut > 0) {
                std::string head = piece.substr(0, cut);
                if (quoted(head, token)) lines.push_back("type " + token);
            }
            lines.push_back("type \\");
            piece.erase(0, cut + 1);
        }
    }
    return lines;
}

std::string GuiRecorder::keyLine(SDL_Keycode key, Uint16 mod) {
    if (key == SDLK_UNKNOWN || isModifierKey(key)) return std::string();
    std::string name;
    if (key > ' ' && key < 127) {
        name = std::string(1, static_cast<char>(key));
    } else {
        const char* n = SDL_GetKeyName(key);
        name = n ? n : "";
    }
    // The loader reads the name back with SDL; a name it would not give back
    // as this key (or that it would split at a "+") is left out.
    if (name.empty() || SDL_GetKeyFromName(name.c_str()) != key) return std::string();
    const size_t plus = name.find('+');
    if (plus != std::string::npos && plus + 1 != name.size()) return std::string();
    std::string combo;
    if (mod & KMOD_CTRL) combo += "ctrl+";
    if (mod & KMOD_SHIFT) combo += "shift+";
    if (mod & KMOD_ALT) combo += "alt+";
    combo += name;
    std::string token;
    if (!formatToken(combo, token)) return std::string();
    return "key " + token;
}

std::string GuiRecorder::waitLine(Uint32 pauseMs) {
    if (pauseMs <= kMinWaitMs) return std::string();
    return "wait " + formatSeconds(std::min(pauseMs, kMaxWaitMs));
}

std::string GuiRecorder::pointerLine(const Target& target) {
    switch (target.kind) {
    case Target::Pixel:
        return "move " + target.text;
    case Target::Name:
    case Target::Point: {
        std::string token;
        if (!formatToken(target.text, token)) return std::string();
        return "move_to " + token;
    }
    case Target::None:
        break;
    }
    return std::string();
}

// ---------------------------------------------------------------------------
// Naming what lies under the pointer

std::string GuiRecorder::titleOf(Uint32 window) const {
    if (mTitleSource) return mTitleSource(window);
    if (!mEngine) return std::string();
    auto it = mEngine->mWindows.find(window);
    return it != mEngine->mWindows.end() && it->second ? it->second->title : std::string();
}

GuiRecorder::Target GuiRecorder::locate(Uint32 window, int x, int y, Purpose purpose) const {
    if (mLocator) return mLocator(window, x, y, purpose);
    return locateInEngine(window, x, y, purpose);
}

GuiRecorder::Target GuiRecorder::locateInEngine(Uint32 window, int x, int y, Purpose purpose) const {
    Target pixel;
    pixel.kind = Target::Pixel;
    pixel.text = std::to_string(x) + " " + std::to_string(y);
    pixel.cellX = x / kPixelCell;
    pixel.cellY = y / kPixelCell;
    if (!mEngine) return pixel;
    auto it = mEngine->mWindows.find(window);
    GuiWindow* root = it != mEngine->mWindows.end() && it->second ? it->second->main_window : nullptr;
    if (!root) return pixel;
    GuiObject* object = root->objectAt(x, y);
    if (!object) return pixel;

    if (purpose == Purpose::Click) {
        // A named widget, as long as the runner, looking the name up, reaches
        // this very widget.
        if (!object->mName.empty() && clickAnywhere(object) && root->findByName(object->mName) == object) {
            GuiLocation location;
            if (root->locate(object, location)) {
                Target t;
                t.kind = Target::Name;
                t.text = object->mName;
                return t;
            }
        }
        // A named item of a menu or of the menu bar, if the runner's part
        // lookup finds it where the pointer is.
        std::vector<std::string> parts;
        if (GuiMenu* menu = dynamic_cast<GuiMenu*>(object)) {
            for (const GuiMenuItem* item : menu->mItems)
                if (item && !item->mName.empty()) parts.push_back(item->mName);
        } else if (GuiMenuBar* bar = dynamic_cast<GuiMenuBar*>(object)) {
            for (const auto& top : bar->mTopMenus)
                if (top.menu && !top.menu->mName.empty()) parts.push_back(top.menu->mName);
        }
        for (const std::string& part : parts) {
            SDL_Rect rect;
            if (!object->partRect(part, rect) || !contains(rect, x, y)) continue;
            GuiObject* owner = nullptr;
            SDL_Rect found;
            if (root->findByName(part) || !root->findPart(part, owner, found) || owner != object) break;
            GuiLocation location;
            if (!root->locate(owner, found, location)) break;
            Target t;
            t.kind = Target::Name;
            t.text = part;
            return t;
        }
    }
    Target own;
    if (mResolver && mResolver(object, x, y, purpose, own) && own.kind != Target::None) return own;
    return pixel;
}

GuiRecorder::Target GuiRecorder::dragTarget(int x, int y) const {
    if (mDragKind == DragKind::Point) {
        // The diagram under a drag: the point, also where the pointer has
        // left the widget that holds the drag.
        if (mLocator) return mLocator(mPointer.window, x, y, Purpose::Exact);
        Target t;
        if (mDragObject && mResolver && mResolver(mDragObject, x, y, Purpose::Exact, t) && t.kind == Target::Point)
            return t;
    }
    Target pixel;
    pixel.kind = Target::Pixel;
    pixel.text = std::to_string(x) + " " + std::to_string(y);
    pixel.cellX = x / kPixelCell;
    pixel.cellY = y / kPixelCell;
    return pixel;
}

// ---------------------------------------------------------------------------
// Writing lines

void GuiRecorder::add(const std::string& line) {
    if (line.empty()) return;
    mLines.push_back(line);
    mDirty = true;
}

void GuiRecorder::beginAction(Uint32 window) {
    if (mAnyAction) add(waitLine(mNow - mLastActionTicks));
    mAnyAction = true;
    mLastActionTicks = mNow;
    if (window != 0 && window != mWrittenWindow) {
        const std::string title = titleOf(window);
        std::string token;
        if (!title.empty() && formatToken(title, token)) {
            add("window " + token);
            mWrittenWindow = window;
            // A "window" step does not move the runner's pointer, but what it
            // means now belongs to the other window.
            mWrittenPointer.known = false;
        }
    }
}

void GuiRecorder::writePointer(const Target& target, Uint32 window, int x, int y) {
    add(pointerLine(target));
    mWrittenPointer.window = window;
    mWrittenPointer.x = x;
    mWrittenPointer.y = y;
    mWrittenPointer.known = true;
}

void GuiRecorder::flushText() {
    if (mText.empty()) return;
    const std::string text = mText;
    mText.clear();
    beginAction(mTextWindow);
    for (const std::string& line : typeLines(text)) add(line);
}

// ---------------------------------------------------------------------------
// Events

Uint32 GuiRecorder::routedWindow(Uint32 id) const {
    if (id != 0 || !mEngine) return id;
    // Keys without a window go where the engine sends them: to the active
    // window, else the one with the keyboard focus, else the main window.
    if (mEngine->mActiveWindowId != 0) return mEngine->mActiveWindowId;
    if (SDL_Window* focus = SDL_GetKeyboardFocus()) return SDL_GetWindowID(focus);
    return MainAppWindow ? MainAppWindow->id : 0;
}

void GuiRecorder::observe(const SDL_Event& original, Uint32 ticks) {
    if (mEnded) return;
    SDL_Event event = original;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: event.key.windowID = routedWindow(event.key.windowID); break;
    case SDL_TEXTINPUT: event.text.windowID = routedWindow(event.text.windowID); break;
    case SDL_MOUSEWHEEL: event.wheel.windowID = routedWindow(event.wheel.windowID); break;
    default: break;
    }
    mNow = ticks;
    mInEvent = true;
    if (!mWindowsKnown) checkWindows();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        flushText();
        mEventMark = mLines.size();
        mEventWindow = event.button.windowID;
        press(event.button);
        break;
    case SDL_MOUSEBUTTONUP:
        flushText();
        mEventMark = mLines.size();
        mEventWindow = event.button.windowID;
        release(event.button);
        break;
    case SDL_MOUSEMOTION:
        mEventMark = mLines.size();
        mEventWindow = event.motion.windowID;
        motion(event.motion);
        break;
    case SDL_KEYDOWN:
        // A modifier alone is part of the next key or of typed text.
        if (isModifierKey(event.key.keysym.sym)) {
            mEventMark = mLines.size();
            mEventWindow = event.key.windowID;
            break;
        }
        if (mMode == Mode::Pressed) startDrag();
        if (!keyMakesText(event.key)) flushText();
        mEventMark = mLines.size();
        mEventWindow = event.key.windowID;
        key(event.key);
        break;
    case SDL_TEXTINPUT:
        if (mMode == Mode::Pressed) startDrag();
        mEventMark = mLines.size();
        mEventWindow = event.text.windowID;
        typed(event.text);
        break;
    case SDL_MOUSEWHEEL:
        flushText();
        if (mMode == Mode::Pressed) startDrag();
        mEventMark = mLines.size();
        mEventWindow = event.wheel.windowID;
        wheel(event.wheel);
        break;
    default:
        mEventMark = mLines.size();
        mEventWindow = 0;
        break;
    }
    // Where the recording would end if this event ends the program: before
    // it, or before the event that opened the dialog it happens in.
    mEventCut = mEventMark;
    auto opened = mOpenMarks.find(mEventWindow);
    if (opened != mOpenMarks.end()) mEventCut = std::min(mEventCut, opened->second);
}

void GuiRecorder::press(const SDL_MouseButtonEvent& e) {
    if (e.button < 1 || e.button > 32) return;
    const Uint32 bit = 1u << (e.button - 1);
    mPointer = Pointer{e.windowID, e.x, e.y, true};
    if (mMode == Mode::Pressed) startDrag();
    if (mMode == Mode::Dragging) {
        // A further button during a drag: pressed where the pointer is.
        beginAction(e.windowID);
        const Target t = mDragKind == DragKind::Widget ? locate(e.windowID, e.x, e.y, Purpose::Click)
                                                         : dragTarget(e.x, e.y);
        if (!mWrittenPointer.known || mWrittenPointer.window != e.windowID || mWrittenPointer.x != e.x ||
            mWrittenPointer.y != e.y)
            writePointer(t, e.windowID, e.x, e.y);
        add(e.button == SDL_BUTTON_LEFT ? "mouse_down"
            : e.button == SDL_BUTTON_MIDDLE ? "mouse_down middle"
            : e.button == SDL_BUTTON_RIGHT ? "mouse_down right" : "");
        mButtons |= bit;
        return;
    }
    if (e.button < SDL_BUTTON_LEFT || e.button > SDL_BUTTON_RIGHT) return;
    mMode = Mode::Pressed;
    mButtons = bit;
    mPressButton = e.button;
    mPressAt = mPointer;
    mPressClick = locate(e.windowID, e.x, e.y, Purpose::Click);
    mPressExact = locate(e.windowID, e.x, e.y, Purpose::Exact);
    mDragObject = nullptr;
    if (!mLocator && mEngine) {
        auto it = mEngine->mWindows.find(e.windowID);
        GuiWindow* root = it != mEngine->mWindows.end() && it->second ? it->second->main_window : nullptr;
        if (root) mDragObject = root->objectAt(e.x, e.y);
    }
    // The press counts as an action from now on: the pause before it is the
    // pause before the person pressed.
    mPressTicks = mNow;
}

void GuiRecorder::startDrag() {
    if (mMode != Mode::Pressed) return;
    mMode = Mode::Dragging;
    if (mPressButton == SDL_BUTTON_MIDDLE) mDragKind = DragKind::Pixel;
    else if (mPressExact.kind == Target::Point) mDragKind = DragKind::Point;
    else mDragKind = DragKind::Widget;
    const Uint32 now = mNow;
    mNow = mPressTicks;
    beginAction(mPressAt.window);
    mNow = now;
    Target start;
    if (mDragKind == DragKind::Point) start = mPressExact;
    else if (mDragKind == DragKind::Widget) start = mPressClick;
    else start = dragTarget(mPressAt.x, mPressAt.y);
    if (start.kind == Target::Name && mWrittenPointer.known && mWrittenPointer.window == mPressAt.window &&
        mWrittenPointer.x == mPressAt.x && mWrittenPointer.y == mPressAt.y) {
        // The runner's pointer is there already.
    } else {
        writePointer(start, mPressAt.window, mPressAt.x, mPressAt.y);
    }
    mLastDragTarget = start;
    add(mPressButton == SDL_BUTTON_LEFT ? "mouse_down"
        : mPressButton == SDL_BUTTON_MIDDLE ? "mouse_down middle" : "mouse_down right");
}

void GuiRecorder::motion(const SDL_MouseMotionEvent& e) {
    mPointer = Pointer{e.windowID, e.x, e.y, true};
    if (mMode == Mode::Pressed) {
        if (e.windowID == mPressAt.window && std::abs(e.x - mPressAt.x) <= kDragSlop &&
            std::abs(e.y - mPressAt.y) <= kDragSlop)
            return;
        startDrag();
    }
    if (mMode != Mode::Dragging) return;
    const Target t = dragTarget(e.x, e.y);
    if (t.kind == mLastDragTarget.kind && t.cellX == mLastDragTarget.cellX && t.cellY == mLastDragTarget.cellY &&
        mLastDragTarget.kind != Target::Name)
        return;
    beginAction(e.windowID);
    writePointer(t, e.windowID, e.x, e.y);
    mLastDragTarget = t;
}

void GuiRecorder::release(const SDL_MouseButtonEvent& e) {
    if (e.button < 1 || e.button > 32) return;
    const Uint32 bit = 1u << (e.button - 1);
    mPointer = Pointer{e.windowID, e.x, e.y, true};
    if (mMode == Mode::Pressed && e.button == mPressButton) {
        const Uint32 now = mNow;
        mNow = mPressTicks;
        beginAction(mPressAt.window);
        mNow = now;
        // The pointer did not move since the last step: the runner's pointer
        // is still there (which also keeps a double click together).
        const bool samePlace = mWrittenPointer.known && mWrittenPointer.window == mPressAt.window &&
                               mWrittenPointer.x == mPressAt.x && mWrittenPointer.y == mPressAt.y;
        if (!samePlace) writePointer(mPressClick, mPressAt.window, mPressAt.x, mPressAt.y);
        add(mPressButton == SDL_BUTTON_LEFT ? "click"
            : mPressButton == SDL_BUTTON_MIDDLE ? "click middle" : "click right");
        mMode = Mode::Idle;
        mButtons = 0;
        mLastActionTicks = mNow;
        return;
    }
    if (mMode == Mode::Pressed) startDrag();
    if (mMode != Mode::Dragging || !(mButtons & bit)) return;
    Target t = mDragKind == DragKind::Widget ? locate(e.windowID, e.x, e.y, Purpose::Click) : dragTarget(e.x, e.y);
    if (mDragKind == DragKind::Widget && t.kind == Target::Point) t = dragTarget(e.x, e.y);
    beginAction(e.windowID);
    const bool samePlace = mWrittenPointer.known && mWrittenPointer.window == e.windowID && mWrittenPointer.x == e.x &&
                           mWrittenPointer.y == e.y;
    if (!samePlace && !(t.kind == mLastDragTarget.kind && t.text == mLastDragTarget.text))
        writePointer(t, e.windowID, e.x, e.y);
    add(e.button == SDL_BUTTON_LEFT ? "mouse_up"
        : e.button == SDL_BUTTON_MIDDLE ? "mouse_up middle"
        : e.button == SDL_BUTTON_RIGHT ? "mouse_up right" : "");
    mButtons &= ~bit;
    if (mButtons == 0) {
        mMode = Mode::Idle;
        mDragObject = nullptr;
    }
}

bool GuiRecorder::keyMakesText(const SDL_KeyboardEvent& e) const {
    if (e.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
    const SDL_Keycode k = e.keysym.sym;
    const bool printable = (k >= ' ' && k < 127) || (k >= 160 && !(k & SDLK_SCANCODE_MASK));
    if (!printable) return false;
    // Only where a text control of that window has the keyboard: there the
    // text arrives as typed text, and the key itself does nothing.
    if (!mEngine) return false;
    GuiObject* editable = dynamic_cast<GuiObject*>(mEngine->mActiveEditable);
    return editable && editable->mWindow && editable->mWindow->mAppWindow &&
           editable->mWindow->mAppWindow->id == e.windowID;
}

void GuiRecorder::key(const SDL_KeyboardEvent& e) {
    if (keyMakesText(e)) return;
    const std::string line = keyLine(e.keysym.sym, e.keysym.mod);
    if (line.empty()) return;
    beginAction(e.windowID);
    add(line);
}

void GuiRecorder::typed(const SDL_TextInputEvent& e) {
    if (!mText.empty() && mTextWindow != e.windowID) flushText();
    if (mText.empty()) mTextWindow = e.windowID;
    mText += e.text;
}

void GuiRecorder::wheel(const SDL_MouseWheelEvent& e) {
    int steps = e.y;
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
    if (steps == 0) return;
    // The wheel event says where the pointer is (SDL 2.26 and later).
    if (e.windowID != 0 && (e.mouseX != 0 || e.mouseY != 0)) mPointer = Pointer{e.windowID, e.mouseX, e.mouseY, true};
    beginAction(e.windowID);
    if (mPointer.known && mPointer.window == e.windowID &&
        !(mWrittenPointer.known && mWrittenPointer.window == e.windowID && mWrittenPointer.x == mPointer.x &&
          mWrittenPointer.y == mPointer.y))
        writePointer(locate(e.windowID, mPointer.x, mPointer.y, Purpose::Click), e.windowID, mPointer.x,
                     mPointer.y);
    add("wheel " + std::to_string(steps));
}

// ---------------------------------------------------------------------------
// Windows, quitting, files

std::vector<std::pair<Uint32, std::string>> GuiRecorder::currentWindows() const {
    std::vector<std::pair<Uint32, std::string>> list;
    if (mTestWindows || !mEngine) return mWindows;
    for (const auto& entry : mEngine->mWindows)
        if (entry.second) list.emplace_back(entry.first, entry.second->title);
    std::sort(list.begin(), list.end());
    return list;
}

void GuiRecorder::setWindowsForTest(const std::vector<std::pair<Uint32, std::string>>& windows) {
    mTestWindows = true;
    mPendingTestWindows = windows;
    std::sort(mPendingTestWindows.begin(), mPendingTestWindows.end());
    if (!mWindowsKnown) {
        mWindows = mPendingTestWindows;
        mWindowsKnown = true;
    }
}

void GuiRecorder::checkWindows() {
    std::vector<std::pair<Uint32, std::string>> now =
        mTestWindows ? mPendingTestWindows : currentWindows();
    if (!mWindowsKnown) {
        mWindows = now;
        mWindowsKnown = true;
        return;
    }
    if (now == mWindows) return;
    // Closed first: an answer that closes one dialog may open the next.
    for (const auto& old : mWindows) {
        if (std::find(now.begin(), now.end(), old) != now.end()) continue;
        std::string token;
        if (!old.second.empty() && formatToken(old.second, token))
            add("wait_window_closed " + token + " " + std::to_string(kWindowTimeout));
        if (mWrittenWindow == old.first) mWrittenWindow = 0;
        mOpenMarks.erase(old.first);
    }
    for (const auto& fresh : now) {
        if (std::find(mWindows.begin(), mWindows.end(), fresh) != mWindows.end()) continue;
        std::string token;
        if (!fresh.second.empty() && formatToken(fresh.second, token))
            add("wait_window " + token + " " + std::to_string(kWindowTimeout));
        // Opened by the event being handled; a window opened from a dialog
        // belongs to the event that opened that dialog.
        size_t mark = mInEvent ? mEventMark : mLines.size();
        auto parent = mOpenMarks.find(mEventWindow);
        if (mInEvent && parent != mOpenMarks.end()) mark = std::min(mark, parent->second);
        mOpenMarks[fresh.first] = mark;
    }
    mWindows = now;
}

void GuiRecorder::end() {
    // What ended the program (Quit, the answer to its question, and the
    // question itself) is not played back: the closing checks take its place.
    mCut = mEventCut;
    mEnded = true;
}

void GuiRecorder::afterEvent(bool quitRequested) {
    if (mEnded) return;
    checkWindows();
    if (quitRequested) end();
    mInEvent = false;
}

void GuiRecorder::update(Uint32 ticks, bool quitRequested) {
    if (mEnded) return;
    mInEvent = false;
    if (quitRequested) {
        // Requested after the last event was handled (its consequence).
        end();
        return;
    }
    checkWindows();
    if (mLastSave == 0) mLastSave = ticks;
    if (mDirty && ticks - mLastSave >= kSaveIntervalMs) writePartial(ticks);
}

void GuiRecorder::writePartial(Uint32 ticks) {
    mLastSave = ticks;
    mDirty = false;
    if (mPath.empty()) return;
    if (!writeQuickly(partialPath(), text(true)))
        SDL_Log("Aufnahme: Zwischenstand %s nicht schreibbar", partialPath().c_str());
}

std::string GuiRecorder::text(bool withClosing) const {
    std::string out;
    for (const std::string& comment : mHeader) out += "# " + comment + "\n";
    const size_t end = mCut == std::string::npos ? mLines.size() : std::min(mCut, mLines.size());
    for (size_t i = 0; i < end; ++i) out += mLines[i] + "\n";
    if (!mText.empty() && mCut == std::string::npos)
        for (const std::string& line : typeLines(mText)) out += line + "\n";
    if (!withClosing) return out;
    std::string token;
    std::string main = mMainTitle;
    if (main.empty() && MainAppWindow) main = MainAppWindow->title;
    if (!main.empty() && formatToken(main, token)) out += "window " + token + "\n";
    if (mClosing) {
        for (const auto& check : mClosing()) {
            std::string target, value;
            if (!formatToken(check.first, target) || !quoted(check.second, value)) continue;
            out += "expect " + target + " " + value + "\n";
        }
    }
    out += "finish\n";
    return out;
}

bool GuiRecorder::finish() {
    if (mPath.empty()) return false;
    if (!mEnded) {
        flushText();
        mEnded = true;
    }
    const corekit::FileResult result = corekit::ReplaceFileAtomically(mPath, text(true));
    if (!result.ok()) {
        SDL_Log("Aufnahme \"%s\" kann nicht geschrieben werden: %s", mPath.c_str(), result.reason().c_str());
        return false;
    }
    ::unlink(partialPath().c_str());
    SDL_Log("Aufnahme geschrieben: %s (%zu Schritte)", mPath.c_str(),
            mCut == std::string::npos ? mLines.size() : std::min(mCut, mLines.size()));
    return true;
}
