// GuiEngine: SDL set-up and tear-down, top-level windows, the main loop with frames
// on demand, the modal state, full screen, "--window-size" and the texture retire ring.
#include "GuiEngine.h"

#include "GuiComboBox.h"
#include "GuiDialog.h"
#include "GuiWindow.h"

#include "corekitc.h"

#include <SDL_image.h>
#include <cairo.h>

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "GuiDemoRunner.h"
#include "GuiRecorder.h"

// ---------------------------------------------------------------------------
// Process-wide objects

std::vector<AppWindow*> GuiGlobalWindowList;
// Set outside this file; destroyWindow resets it to null when its record goes, and the dialog
// placement, modal parenting, full-screen toggle and start size all act on it only while it is
// set.
AppWindow* MainAppWindow = nullptr;
// The destructor clears this pointer only when it still points at the engine being destroyed.
GuiEngine* GlobalGuiEngine = nullptr;
// Opened at 14 pixels by the constructor and closed by the destructor; null when the font could
// not be opened.
TTF_Font* GuiDefaultFont = nullptr;
// FreeType face of the same font as GuiDefaultFont, at the same 14-pixel size; left null when the
// face cannot be made, so users must check it.
FT_Face GuiDefaultFace = nullptr;
// FreeType library handle made in the constructor and released in the destructor after the face.
FT_Library ft = nullptr;
// When non-null, fonts and the face are read from this buffer instead of GuiDefaultFontPath; the
// buffer is referenced, not copied, so it must stay valid while any font or face made from it is
// open.
const unsigned char* GuiDefaultFontMemory = nullptr;
unsigned long GuiDefaultFontMemorySize = 0;
// Set by runStart from GuiTicks, so it follows an installed tick source as well.
Uint32 GuiGlobalStartTime = 0;
// Relative path, so it resolves against the process's working directory.
const char* const GuiDefaultFontPath = "data/fonts/Vera.ttf";

// Both start true so the very first turn draws even with frames on demand.
bool GuiEngine::sFrameRequested = true;
bool GuiEngine::sFrameRequestedNext = true;

namespace {

// Read by GuiApplyWindowsDpiHint, which the constructor calls before SDL_Init.
bool g_windowsDpiAware = false;
// Null means SDL_GetTicks; with a source installed runTurn also stops sleeping out the frame
// period.
GuiTickSource g_tickSource = nullptr;

// Function-local static, so the map exists on first use whatever the order of static
// initialisation; one ring of bins per renderer.
std::unordered_map<SDL_Renderer*, RetireBins>& _retireMap() {
  static std::unordered_map<SDL_Renderer*, RetireBins> m;
  return m;
}

// Casting to unsigned makes negative coordinates huge, so they fall above the range and count as
// explicit positions; resolveDialogPosition replaces only values inside the range.
bool isCenteredPosition(int v) {
  const unsigned u = static_cast<unsigned>(v);
  return u >= 0x2FFF0000u && u <= 0x2FFFFFFFu;
}

// A zeroed w x h ARGB32 pixel buffer for a window's Cairo surface; null when
// the memory cannot be had.
unsigned char* allocateCairoPixels(int w, int h) {
  // Widening to size_t before multiplying keeps the product from overflowing int; 4 bytes per
  // ARGB32 pixel, so 800 x 600 asks for 1,920,000 zeroed bytes, which Cairo reads as fully
  // transparent.
  return static_cast<unsigned char*>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 1));
}

// Makes the window's Cairo surface and context over `pixels` (which the record
// then owns) and records the size.
void attachCairoBuffer(AppWindow* rec, unsigned char* pixels, int w, int h) {
  // Cairo does not take over the buffer; the record holds it and releaseCairoBuffer frees it after
  // the surface that points into it is gone. The stride w * 4 matches the tightly packed calloc
  // buffer.
  rec->pixels = pixels;
  rec->csurface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, w, h, w * 4);
  rec->cr = cairo_create(rec->csurface);
  rec->w = w;
  rec->h = h;
}

// Releases the window's Cairo context, surface and pixel buffer.
void releaseCairoBuffer(AppWindow* rec) {
  // Order matters: context, then surface, then the pixels the surface draws into. The pointers are
  // nulled so a second release is harmless, and free of a null buffer does nothing.
  if (rec->cr) cairo_destroy(rec->cr);
  if (rec->csurface) cairo_surface_destroy(rec->csurface);
  std::free(rec->pixels);
  rec->cr = nullptr;
  rec->csurface = nullptr;
  rec->pixels = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Free functions

void GuiSetDefaultFontMemory(const unsigned char* data, unsigned long size) {
  // Only stored; it must be called before the engine is constructed to affect the default font and
  // face.
  GuiDefaultFontMemory = data;
  GuiDefaultFontMemorySize = size;
}

TTF_Font* GuiOpenFontAtSize(int pixels) {
  if (GuiDefaultFontMemory) {
    // SDL_RWFromConstMem takes an int size, hence the narrowing cast; the stream reads the
    // caller's buffer in place.
    SDL_RWops* rw = SDL_RWFromConstMem(GuiDefaultFontMemory, static_cast<int>(GuiDefaultFontMemorySize));
    if (!rw) return nullptr;
    return TTF_OpenFontRW(rw, 1, pixels);  // the font owns and closes the stream
  }
  // Without a memory font the file at GuiDefaultFontPath is opened; on failure the result is null
  // and SDL_GetError tells why.
  return TTF_OpenFont(GuiDefaultFontPath, pixels);
}

void GuiSetWindowsDpiAware(bool on) { g_windowsDpiAware = on; }
bool GuiWindowsDpiAware() { return g_windowsDpiAware; }

void GuiApplyWindowsDpiHint() {
  // SDL reads this hint when video starts, so it only matters when called before SDL_Init.
  if (g_windowsDpiAware)
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
  else
    SDL_ResetHint("SDL_WINDOWS_DPI_AWARENESS");
}

// Only the presence of the variable is checked, not its value.
bool isRunningUnderWine() { return std::getenv("WINEUSERNAME") != nullptr; }

namespace {

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  // A variable counts as set when present, non-empty, not "0" and not "false" in any case: "FALSE"
  // gives false, "1" or "no" give true.
  return v && *v && std::strcmp(v, "0") != 0 && strcasecmp(v, "false") != 0;
}

// True when the machine has a DRM device node (a GPU or a virtual one). Without
// one, Mesa can only offer a software rasterizer.
bool hasGpuDeviceNode() {
  // A missing or unreadable /dev/dri counts as no GPU.
  DIR* dir = opendir("/dev/dri");
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    // Either a render node or a card node is enough; the first match ends the scan.
    if (std::strncmp(e->d_name, "renderD", 7) == 0 || std::strncmp(e->d_name, "card", 4) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// The GL_RENDERER string of the current OpenGL context, or null.
const char* currentGLRendererName() {
  // The function pointer is fetched at run time so the program needs no link against OpenGL;
  // without a current context, as with the software renderer, there is nothing to ask.
  if (!SDL_GL_GetCurrentContext()) return nullptr;
  using GetStringFn = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return nullptr;
  constexpr unsigned int kGlRenderer = 0x1F01;
  return reinterpret_cast<const char*>(getString(kGlRenderer));
}

// The software renderer draws straight into the window's framebuffer; SDL would
// otherwise back that framebuffer with a texture of a GPU renderer, which on a
// software OpenGL driver costs everything the choice tries to save. The hint is
// read once, when SDL makes the first window framebuffer; a user's own setting
// (environment) wins over it.
void preferPlainFramebuffer() { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); }

}  // namespace

bool GuiIsSoftwareGLRenderer(const char* name) {
  if (!name) return false;
  // Matching is case-insensitive and by substring, so "LLVMPIPE" lowers to "llvmpipe" and returns
  // true; "swr " keeps its trailing space so longer words starting with those letters do not
  // match.
  static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swr ", "lavapipe"};
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* k : kSoftware)
    if (lower.find(k) != std::string::npos) return true;
  return false;
}

GuiRendererChoice GuiChooseRenderer() {
  GuiRendererChoice c;
  // The variable overrides every check below, and the choice is then marked forced so
  // createBareAppWindow does not second-guess it; any other non-empty value only warns and falls
  // through.
  if (const char* forced = std::getenv("VELMARIS_RENDERER"); forced && *forced) {
    if (strcasecmp(forced, "software") == 0) {
      c.kind = GuiRendererKind::Software;
      c.forced = true;
      c.reason = "forced by VELMARIS_RENDERER";
      return c;
    }
    if (strcasecmp(forced, "accelerated") == 0) {
      c.kind = GuiRendererKind::Accelerated;
      c.forced = true;
      c.reason = "forced by VELMARIS_RENDERER";
      return c;
    }
    CK_WARN("VELMARIS_RENDERER=\"%s\" is neither \"software\" nor \"accelerated\"; choosing by the machine", forced);
  }
  // Software is the default; each check below returns early with its reason, and only a machine
  // passing all of them gets the accelerated renderer.
  c.kind = GuiRendererKind::Software;
  if (isRunningUnderWine()) {
    c.reason = "running under Wine";
    return c;
  }
  // Needs SDL video started; before that the driver name is null and this check is passed over.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "dummy") == 0) {
    c.reason = "dummy video driver";
    return c;
  }
  if (envSet("LIBGL_ALWAYS_SOFTWARE")) {
    c.reason = "LIBGL_ALWAYS_SOFTWARE is set";
    return c;
  }
  if (const char* gallium = std::getenv("GALLIUM_DRIVER"); gallium && GuiIsSoftwareGLRenderer(gallium)) {
    c.reason = "GALLIUM_DRIVER names a software rasterizer";
    return c;
  }
  if (!hasGpuDeviceNode()) {
    c.reason = "no GPU device";
    return c;
  }
  c.kind = GuiRendererKind::Accelerated;
  c.reason = "GPU device present";
  return c;
}

// Centres a w x h box on `over`, then clamps it into `bounds` unless bounds is empty. Over
// {100,100,800,600} with a 400 x 300 box gives x = 100 + 200 = 300 and y = 100 + 150 = 250; min
// before max means a box larger than bounds ends at bounds.x and bounds.y.
void GuiCenterOver(const SDL_Rect& over, const SDL_Rect& bounds, int w, int h, int& x, int& y) {
  x = over.x + (over.w - w) / 2;
  y = over.y + (over.h - h) / 2;
  if (bounds.w > 0 && bounds.h > 0) {
    x = std::min(x, bounds.x + bounds.w - w);
    x = std::max(x, bounds.x);
    y = std::min(y, bounds.y + bounds.h - h);
    y = std::max(y, bounds.y);
  }
}

// Linear search over the global list, skipping null entries; null when no window has the id.
AppWindow* GuiFindWindowById(Uint32 id) {
  for (AppWindow* w : GuiGlobalWindowList)
    if (w && w->id == id) return w;
  return nullptr;
}

bool parseWindowSize(const std::string& text, int& w, int& h, bool& fullscreen) {
  if (text == "fullscreen") {
    w = 0;
    h = 0;
    fullscreen = true;
    return true;
  }
  // Only digits and 'x' are let through, so signs, spaces and other separators are rejected before
  // stream parsing, which would otherwise skip leading whitespace.
  if (text.find_first_not_of("0123456789x") != std::string::npos) return false;
  std::istringstream is(text);
  // The classic locale keeps the reads free of any digit grouping of the user's locale.
  is.imbue(std::locale::classic());
  int width = 0, height = 0;
  char sep = 0;
  // "1280x720" reads 1280, then 'x', then 720, then finds nothing left; "x720" fails here, "12xx7"
  // fails at the height and "1280x720x" fails on the extra character. On any failure the outputs
  // are left untouched.
  if (!(is >> width)) return false;
  if (!is.get(sep)) return false;
  if (!(is >> height)) return false;
  if (sep != 'x') return false;
  char extra;
  if (is.get(extra)) return false;
  // Values too large for int already fail the read; this keeps both sides within 1 to 8192.
  if (width < 1 || width > 8192 || height < 1 || height > 8192) return false;
  w = width;
  h = height;
  fullscreen = false;
  return true;
}

Uint32 GuiTicks() { return g_tickSource ? g_tickSource() : SDL_GetTicks(); }
void GuiSetTickSource(GuiTickSource source) { g_tickSource = source; }

// A texture is not destroyed at once but parked in the renderer's current bin;
// GuiAdvanceRetireRing destroys it later. With no renderer it is destroyed immediately. operator[]
// creates the bins for a renderer on first use.
void GuiRetireTexture(SDL_Renderer* renderer, SDL_Texture* texture) {
  if (!texture) return;
  if (!renderer) {
    SDL_DestroyTexture(texture);
    return;
  }
  RetireBins& b = _retireMap()[renderer];
  b.bins[b.current].push_back(texture);
}

// Moves to the next bin and destroys what it held. With a binCount of 3, a texture parked in bin 0
// survives advances to bins 1 and 2 and is destroyed on the third advance, back at bin 0.
// Renderers that never retired anything are skipped.
void GuiAdvanceRetireRing(SDL_Renderer* renderer) {
  auto& m = _retireMap();
  auto it = m.find(renderer);
  if (it == m.end()) return;
  RetireBins& b = it->second;
  b.current = (b.current + 1) % b.binCount;
  for (SDL_Texture* t : b.bins[b.current]) SDL_DestroyTexture(t);
  b.bins[b.current].clear();
}

// Sum over every bin, so it counts all textures still waiting, whatever bin they are in.
size_t GuiRetiredTextureCount(SDL_Renderer* renderer) {
  auto& m = _retireMap();
  auto it = m.find(renderer);
  if (it == m.end()) return 0;
  size_t n = 0;
  for (const auto& bin : it->second.bins) n += bin.size();
  return n;
}

// Destroys every parked texture and drops the renderer's entry; callers run it before
// SDL_DestroyRenderer so the textures are freed while their renderer still exists.
void OnRendererDestroyed(SDL_Renderer* renderer) {
  auto& m = _retireMap();
  auto it = m.find(renderer);
  if (it == m.end()) return;
  for (auto& bin : it->second.bins) {
    for (SDL_Texture* t : bin) SDL_DestroyTexture(t);
    bin.clear();
  }
  m.erase(it);
}

// ---------------------------------------------------------------------------
// Construction and tear-down

namespace {

// SDL's drivers that show nothing on any screen.
bool IsHeadlessVideoDriver(const char* driver) {
  // These three drivers produce no visible window, so the constructor treats them like having no
  // display.
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                    std::strcmp(driver, "evdev") == 0);
}

// A video driver was named explicitly (SDL_VIDEODRIVER or the hint): the
// caller then means to run with it, headless included.
bool VideoDriverRequested() {
  // SDL hints also read their environment variable, so SDL_VIDEODRIVER set in the environment
  // counts here.
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return requested && requested[0] != '\0';
}

// The environment names an X11 or Wayland display.
bool DisplayNamed() {
  // An empty value counts as unset for both variables.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && x11[0] != '\0') || (wayland && wayland[0] != '\0');
}

}  // namespace

GuiEngine::GuiEngine()
    : mQuitRequested(false),
      mQuitting(false),
      mWindowFocused(false),
      mActiveWindowId(0),
      mSavedEditable(nullptr),
      mDemoRunner(nullptr),
      mModalWindow(nullptr),
      mActiveEditable(nullptr),
      mTargetFps(60),
      mFramesOnDemand(false),
      mStartWidth(0),
      mStartHeight(0),
      mStartFullscreen(false),
      mStartSizeApplied(false),
      mFullscreenKey(SDLK_F11) {
  // Must come before SDL_Init, since SDL reads the DPI hint while starting video.
  GuiApplyWindowsDpiHint();
  // SDL_Init returns 0 on success.
  bool videoReady = SDL_Init(SDL_INIT_VIDEO) == 0;
  // With a display named, a failed connection to it is retried: SDL's X11
  // driver now and then fails to connect when video is started again in the
  // same process, and then falls back to an invisible driver.
  for (int attempt = 1; attempt < 4 && DisplayNamed() && !VideoDriverRequested() &&
                        (!videoReady || IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()));
       ++attempt) {
    // The loop retries at most three times, waiting 10, 20 and 30 ms, and only while a display is
    // named, no driver was requested and video is either down or on a headless driver.
    CK_WARN("No connection to the display (%s); trying again", videoReady ? "headless driver" : SDL_GetError());
    // A headless driver that did start is shut down first so the next SDL_Init can choose again.
    if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Delay(10 * attempt);
    videoReady = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  if (!videoReady) CK_ERROR("SDL_Init failed: %s", SDL_GetError());
  const char* driver = videoReady ? SDL_GetCurrentVideoDriver() : nullptr;
  CK_INFO("SDL video driver: %s", driver ? driver : "(none)");
  // A headless driver is accepted only when asked for by name; otherwise SDL is shut down before
  // throwing Error::NoDisplay.
  if (!videoReady || (IsHeadlessVideoDriver(driver) && !VideoDriverRequested())) {
    // Without an X11 or Wayland display SDL falls back to an invisible
    // driver, and the program would run where nobody can see or end it.
    SDL_Log("Keine Anzeige gefunden: weder ein X11- noch ein Wayland-Bildschirm ist erreichbar "
            "(DISPLAY und WAYLAND_DISPLAY). Velmaris braucht ein Fenster; ohne Bildschirm starten Sie es "
            "unter xvfb-run, zum Beispiel: xvfb-run -a velmaris datei.vlm");
    SDL_Quit();
    throw Error(Error::NoDisplay);
  }
  // With this hint the click that focuses a window also reaches it.
  SDL_SetHint("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1");
  IMG_Init(IMG_INIT_PNG);
  // A failing TTF_Init throws Error::TtfInit.
  if (TTF_Init() != 0) throw Error(Error::TtfInit);
  FT_Init_FreeType(&ft);

  // Same 14-pixel size as the FreeType face set below, so both measure text alike.
  GuiDefaultFont = GuiOpenFontAtSize(14);
  if (GuiDefaultFont) {
    FT_Error err;
    // The face comes from the same source as the font, memory or file.
    if (GuiDefaultFontMemory)
      err = FT_New_Memory_Face(ft, GuiDefaultFontMemory, static_cast<FT_Long>(GuiDefaultFontMemorySize), 0,
                               &GuiDefaultFace);
    else
      err = FT_New_Face(ft, GuiDefaultFontPath, 0, &GuiDefaultFace);
    if (err != 0) {
      GuiDefaultFace = nullptr;
    } else {
      FT_Error cm = FT_Select_Charmap(GuiDefaultFace, FT_ENCODING_UNICODE);
      // A missing Unicode charmap is only printed; the face is kept.
      if (cm != 0) std::printf("Fehler beim Setzen der Unicode-Charmap: %d\n", static_cast<int>(cm));
      FT_Set_Pixel_Sizes(GuiDefaultFace, 0, 14);
    }
    // Text input is started only when the default font loaded.
    SDL_StartTextInput();
  } else {
    std::fprintf(stderr, "Schriftart konnte nicht geladen werden: %s\n", SDL_GetError());
  }
}

// Pending destroy requests are dropped first. Each window goes through destroyWindow; should that
// fail, the entry is erased by hand so the loop always ends.
GuiEngine::~GuiEngine() {
  mDestroyRequests.clear();
  while (!mWindows.empty()) {
    Uint32 id = mWindows.begin()->first;
    if (!destroyWindow(id)) mWindows.erase(id);
  }
  // The runner's overlay font must be closed before TTF_Quit below.
  if (mDemoRunner) mDemoRunner->releaseFonts();
  if (GuiDefaultFont) {
    TTF_CloseFont(GuiDefaultFont);
    GuiDefaultFont = nullptr;
  }
  if (GuiDefaultFace) {
    FT_Done_Face(GuiDefaultFace);
    GuiDefaultFace = nullptr;
  }
  if (ft) {
    FT_Done_FreeType(ft);
    ft = nullptr;
  }
  // Libraries shut down in reverse order of start-up, after every window and font.
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  mInjectedEvents.clear();
  // Only clears the global when it still refers to this engine.
  if (GlobalGuiEngine == this) GlobalGuiEngine = nullptr;
}

// ---------------------------------------------------------------------------
// Command line

bool GuiEngine::takeCommandLineOptions(int& argc, char** argv) {
  // With no options, or no vector, nothing is changed and the call succeeds.
  if (argc < 2 || !argv) return true;
  // The vector is rewritten only when every option was accepted; after a rejection
  // it is left as it was.
  std::vector<char*> kept;
  bool accepted = false;
  int w = 0, h = 0;
  bool fs = false;
  for (int i = 1; i < argc; ++i) {
    // Every other argument is kept in its order; only the option and its value are taken out.
    if (argv[i] && std::strcmp(argv[i], "--window-size") == 0) {
      if (accepted) {
        SDL_Log("--window-size darf nur einmal angegeben werden");
        return false;
      }
      // The value must follow the option; a missing or malformed value rejects the whole command
      // line.
      if (i + 1 < argc && argv[i + 1] && parseWindowSize(argv[i + 1], w, h, fs)) {
        accepted = true;
        ++i;
        continue;
      }
      SDL_Log("--window-size braucht BREITExHOEHE (1 bis 8192) oder fullscreen");
      return false;
    }
    kept.push_back(argv[i]);
  }
  if (accepted) {
    mStartWidth = w;
    mStartHeight = h;
    mStartFullscreen = fs;
  }
  // Compacts argv in place: "prog a --window-size 800x600 b" becomes "prog a b" with argc 3 and
  // argv[3] null. kept has at most argc - 1 entries, so every write stays inside the original
  // vector.
  for (size_t i = 0; i < kept.size(); ++i) argv[1 + i] = kept[i];
  argc = 1 + static_cast<int>(kept.size());
  argv[argc] = nullptr;
  return true;
}

// ---------------------------------------------------------------------------
// Frames

void GuiEngine::requestFrame() {
  // Setting both flags makes this turn and the following one draw.
  sFrameRequested = true;
  sFrameRequestedNext = true;
}

void GuiEngine::finishFrame() {
  // After a request both flags are true: this finish leaves sFrameRequested true for the next turn
  // and clears the other, and the finish after that turn clears sFrameRequested unless a new
  // request came.
  sFrameRequested = sFrameRequestedNext;
  sFrameRequestedNext = false;
}

bool GuiEngine::runnerRunning() const {
  // Only the Running state counts; a runner that finished, failed or was interrupted no longer
  // forces frames.
  return mDemoRunner && mDemoRunner->state() == GuiDemoRunner::State::Running;
}

bool GuiEngine::frameNeeded() const {
  // Frames on demand off means every turn draws; a running screenplay also draws every turn.
  if (!mFramesOnDemand) return true;
  if (runnerRunning()) return true;
  return sFrameRequested;
}

// ---------------------------------------------------------------------------
// Events and the main loop

bool GuiEngine::pollEvent(SDL_Event& event) {
  // Injected events are served first, oldest first; real events are read only when the injected
  // queue is empty.
  if (!mInjectedEvents.empty()) {
    event = mInjectedEvents.front();
    mInjectedEvents.pop_front();
    return true;
  }
  return takeRealEvent(event, true);
}

bool GuiEngine::takeRealEvent(SDL_Event& event, bool pump) {
  for (;;) {
    // With pump the window system is polled for new input; without it only events already in SDL's
    // queue are taken, which lets runTurn bound its loop.
    const bool got = pump ? SDL_PollEvent(&event) == 1
                          : SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    if (!got) return false;
    // The runner may veto real events; a dropped event is skipped and the next one is read.
    if (mDemoRunner && !mDemoRunner->acceptRealEvent(event)) continue;
    break;
  }
  // All queued motion events are folded into the newest, so handlers see only the latest pointer
  // position.
  if (event.type == SDL_MOUSEMOTION) {
    SDL_Event next;
    while (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) > 0) event = next;
  }
  return true;
}

void GuiEngine::runStart() {
  SDL_Event discard;
  SDL_PollEvent(&discard);
  // Integer milliseconds: 60 fps gives 1000 / 60 = 16 ms; a target of 0 or less disables the wait.
  mFramePeriod = mTargetFps > 0 ? static_cast<Uint32>(1000 / mTargetFps) : 0;
  // MainAppWindow must already exist here, or the start size is never applied.
  applyStartWindowSize();
  GuiGlobalStartTime = GuiTicks();
}

// The default lets every close request quit; overrides return false to keep the program running.
bool GuiEngine::onCloseRequested(AppWindow*) { return true; }

void GuiEngine::run() {
  runStart();
  while (runTurn()) {
  }
}

void GuiEngine::routeEvent(SDL_Event& ev) {
  Uint32 wid = 0;
  switch (ev.type) {
    case SDL_WINDOWEVENT: wid = ev.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: wid = ev.key.windowID; break;
    case SDL_TEXTEDITING: wid = ev.edit.windowID; break;
    case SDL_TEXTINPUT: wid = ev.text.windowID; break;
    case SDL_MOUSEMOTION: wid = ev.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: wid = ev.button.windowID; break;
    case SDL_MOUSEWHEEL: wid = ev.wheel.windowID; break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: wid = ev.drop.windowID; break;
    default: wid = 0; break;
  }
  // Events without a window field go to the active window; the full-screen key is checked before
  // any window sees the event.
  const Uint32 target = wid ? wid : mActiveWindowId;
  const bool consumed = handleFullscreenKey(ev);
  AppWindow* window = nullptr;
  auto it = mWindows.find(target);
  if (it != mWindows.end()) window = it->second;
  if (window && !consumed) {
    GuiEvent ge;
    ge.type = GE_RawSDL;
    ge.window_id = wid;
    ge.raw = &ev;
    ge.x = ge.y = 0;
    ge.mEventObject = nullptr;
    ge.mId = -1;
    onEvent(window, ge);
  } else if (!window && !consumed && ev.type == SDL_QUIT) {
    mQuitRequested = true;
  }
  // Dropped file names and texts are allocated by SDL for the receiver.
  if ((ev.type == SDL_DROPFILE || ev.type == SDL_DROPTEXT) && ev.drop.file) {
    SDL_free(ev.drop.file);
    ev.drop.file = nullptr;
  }
}

void GuiEngine::deliverQuit() {
  // A copy is walked because handlers may destroy windows; each entry is checked against the live
  // list before use.
  std::vector<AppWindow*> windows = GuiGlobalWindowList;
  for (AppWindow* w : windows) {
    if (std::find(GuiGlobalWindowList.begin(), GuiGlobalWindowList.end(), w) == GuiGlobalWindowList.end())
      continue;  // destroyed by an earlier notification
    SDL_Event raw;
    // Every remaining window gets a synthetic close event with window_id 0.
    std::memset(&raw, 0, sizeof(raw));
    raw.type = SDL_WINDOWEVENT;
    raw.window.type = SDL_WINDOWEVENT;
    raw.window.event = SDL_WINDOWEVENT_CLOSE;
    GuiEvent ge;
    ge.type = GE_RawSDL;
    ge.window_id = 0;
    ge.raw = &raw;
    ge.x = ge.y = 0;
    ge.mEventObject = nullptr;
    ge.mId = -1;
    onEvent(w, ge);
  }
}

// Destroys every parked texture of every renderer and empties the map; used on the final turn.
void GuiEngine::releaseAllRetired() {
  auto& m = _retireMap();
  for (auto& entry : m)
    for (auto& bin : entry.second.bins) {
      for (SDL_Texture* t : bin) SDL_DestroyTexture(t);
      bin.clear();
    }
  m.clear();
}

void GuiEngine::handleTurnEvent(SDL_Event& ev) {
  // Every event, of any kind, requests a frame.
  requestFrame();
  // The recorder sees the event as it comes, before anything reacts to it.
  if (mRecorder) mRecorder->observe(ev, GuiTicks());
  if (ev.type == SDL_WINDOWEVENT) {
    switch (ev.window.event) {
      case SDL_WINDOWEVENT_CLOSE: {
        // Closing any top-level window quits, unless the application keeps it open;
        // every window is told once below.
        auto it = mWindows.find(ev.window.windowID);
        AppWindow* closing = it != mWindows.end() ? it->second : nullptr;
        // The close is turned into a no-op before routing, so the window does not handle it as a
        // close; quitting depends on onCloseRequested, and deliverQuit later tells every window
        // once.
        ev.window.event = SDL_WINDOWEVENT_NONE;
        if (onCloseRequested(closing)) mQuitRequested = true;
        break;
      }
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        auto it = mWindows.find(ev.window.windowID);
        if (it != mWindows.end() && it->second) {
          AppWindow* w = it->second;
          // Both the Cairo buffer and the root widget follow the new size.
          resizeAppWindow(w, ev.window.data1, ev.window.data2);
          if (w->main_window) w->main_window->resize(w->renderer, ev.window.data1, ev.window.data2);
        }
        break;
      }
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        mActiveWindowId = ev.window.windowID;
        break;
      default:
        break;
    }
  } else if (ev.type == SDL_MOUSEBUTTONDOWN) {
    // A click makes its window active even before any focus event arrives.
    mActiveWindowId = ev.button.windowID;
  }
  // With no active window yet, the window with keyboard focus is adopted.
  if (mActiveWindowId == 0) {
    if (SDL_Window* kf = SDL_GetKeyboardFocus()) mActiveWindowId = SDL_GetWindowID(kf);
  }
  routeEvent(ev);
  // Destroy requests are handled after each event, so the next event never reaches a destroyed
  // window.
  processDestroyRequests();
  if (mRecorder) mRecorder->afterEvent(mQuitRequested);
}

bool GuiEngine::runTurn() {
  // The turn after quitting began releases retired textures and returns false, which ends run().
  if (mQuitting) {
    releaseAllRetired();
    SDL_StopTextInput();
    return false;
  }
  const Uint32 turnStart = GuiTicks();

  // One injected screenplay event per turn while the runner has queued any
  // (playback relies on that pace); otherwise every real event that is
  // pending now, so a burst of input behind a slow frame is worked off in one
  // turn instead of one event per frame. Motion is coalesced by the poll.
  SDL_Event ev;
  // Only one injected event per turn, so a screenplay advances at the loop's pace.
  if (!mInjectedEvents.empty()) {
    if (pollEvent(ev)) handleTurnEvent(ev);
  } else {
    // The queue is filled from the window system once; the events taken after
    // that are those already queued, so the turn ends even while handlers or
    // the window system post more (they wait for the next turn).
    SDL_PumpEvents();
    // The count is taken once after pumping; the loop also stops when quit is requested or the
    // handlers inject an event, which then gets the next turn to itself.
    const int pending = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int taken = 0; taken < pending && !mQuitRequested; ++taken) {
      if (!takeRealEvent(ev, false)) break;
      handleTurnEvent(ev);
      if (!mInjectedEvents.empty()) break;
    }
  }
  // A second pass catches requests made by the runner-free path or by events that broke the loop
  // early.
  processDestroyRequests();

  if (mDemoRunner) {
    // The frame is requested before update so the step the runner makes this turn is drawn.
    if (runnerRunning()) requestFrame();
    mDemoRunner->update(GuiTicks());
  }
  if (mRecorder) mRecorder->update(GuiTicks(), mQuitRequested);

  // deliverQuit runs once; mQuitting makes the next turn the last, while this turn still draws
  // below.
  if (mQuitRequested && !mQuitting) {
    deliverQuit();
    mQuitting = true;
  }

  std::vector<AppWindow*> windows = GuiGlobalWindowList;
  for (AppWindow* w : windows) {
    if (std::find(GuiGlobalWindowList.begin(), GuiGlobalWindowList.end(), w) == GuiGlobalWindowList.end())
      continue;
    if (w->window) {
      int sw = 0, sh = 0;
      SDL_GetWindowSize(w->window, &sw, &sh);
      // The real window size is polled every turn so a size change that came without an event
      // still resizes buffer and root.
      if (sw > 0 && sh > 0 && (sw != w->w || sh != w->h)) {
        resizeAppWindow(w, sw, sh);
        if (w->main_window) w->main_window->resize(w->renderer, sw, sh);
      }
    }
    // The renderer is saved first because onFrame may destroy the window; the ring advances only
    // when the window still exists, since destroyWindow already emptied its bins.
    SDL_Renderer* renderer = w->renderer;
    onFrame(w);
    if (renderer && std::find(GuiGlobalWindowList.begin(), GuiGlobalWindowList.end(), w) != GuiGlobalWindowList.end())
      GuiAdvanceRetireRing(renderer);
  }

  finishFrame();
  if (!g_tickSource) {
    // Unsigned tick difference stays right across wrap-around; a 16 ms period and a 5 ms turn
    // sleep 11 ms, and a slow turn does not sleep at all. An installed tick source skips the
    // sleep.
    const Uint32 elapsed = GuiTicks() - turnStart;
    if (elapsed < mFramePeriod) SDL_Delay(mFramePeriod - elapsed);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Windows

AppWindow* GuiEngine::createBareAppWindow(GuiEngine* engine, const std::string& title, int x, int y, int w, int h,
                                          Uint32 sdlWindowFlags) {
  // Returns a record with window and renderer but no id, buffer or registration; every failure
  // deletes the record and throws std::runtime_error with SDL's message.
  requestFrame();
  AppWindow* rec = new AppWindow();
  rec->window = SDL_CreateWindow(title.c_str(), x, y, w, h, sdlWindowFlags);
  if (!rec->window) {
    std::string err = SDL_GetError();
    CK_ERROR("cannot create window \"%s\": %s", title.c_str(), err.c_str());
    delete rec;
    throw std::runtime_error(err);
  }
  // The choice is made per window, so environment changes affect later windows.
  const GuiRendererChoice choice = GuiChooseRenderer();
  if (choice.kind == GuiRendererKind::Accelerated) {
    rec->renderer = SDL_CreateRenderer(rec->window, -1, SDL_RENDERER_ACCELERATED);
    // Only an unforced accelerated choice is checked against the GL renderer name.
    if (rec->renderer && !choice.forced && GuiIsSoftwareGLRenderer(currentGLRendererName())) {
      // A device node exists but OpenGL still runs on the CPU (a virtual GPU
      // without 3D, a server without direct rendering): start again in software.
      // The GL renderer may have turned the window into an OpenGL one, so the
      // window is made anew as well.
      CK_INFO("OpenGL renders in software (%s), using the software renderer", currentGLRendererName());
      SDL_DestroyRenderer(rec->renderer);
      rec->renderer = nullptr;
      SDL_DestroyWindow(rec->window);
      rec->window = SDL_CreateWindow(title.c_str(), x, y, w, h, sdlWindowFlags);
      if (!rec->window) {
        std::string err = SDL_GetError();
        CK_ERROR("cannot create window \"%s\": %s", title.c_str(), err.c_str());
        delete rec;
        throw std::runtime_error(err);
      }
    } else if (!rec->renderer) {
      // No accelerated renderer (no GPU, dummy video driver): draw in software.
      CK_WARN("no accelerated renderer (%s), using the software renderer", SDL_GetError());
    }
  }
  // Reached after a software choice, a failed accelerated renderer or the rejected software GL;
  // the framebuffer hint is set before the renderer is made.
  if (!rec->renderer) {
    preferPlainFramebuffer();
    rec->renderer = SDL_CreateRenderer(rec->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!rec->renderer) {
    std::string err = SDL_GetError();
    CK_ERROR("cannot create renderer for window \"%s\": %s", title.c_str(), err.c_str());
    SDL_DestroyWindow(rec->window);
    delete rec;
    throw std::runtime_error(err);
  }
  // Lets code holding only the SDL window find its record; destroyWindow clears it before
  // destroying the window.
  SDL_SetWindowData(rec->window, "AppWindow", rec);
  // Drawing uses the requested size as logical coordinates whatever the real window size.
  SDL_RenderSetLogicalSize(rec->renderer, w, h);
  rec->gui_engine = engine;
  rec->w = w;
  rec->h = h;
  return rec;
}

bool GuiEngine::finishAppWindow(AppWindow* rec, const std::string& title, int w, int h) {
  // On this early return nothing is torn down and the caller keeps full ownership of the record.
  if (!rec || !rec->window || w < 1 || h < 1) return false;
  rec->w = w;
  rec->h = h;
  // A failed allocation leaves pixels null and is caught by the check below.
  if (unsigned char* pixels = allocateCairoPixels(w, h)) attachCairoBuffer(rec, pixels, w, h);
  rec->id = SDL_GetWindowID(rec->window);
  // On failure the buffer, renderer and window are released here but the record itself is left for
  // the caller to delete.
  if (rec->id == 0 || !rec->pixels) {
    CK_ERROR("cannot finish window \"%s\": %s", title.c_str(), rec->pixels ? "no window id" : "out of memory");
    releaseCairoBuffer(rec);
    if (rec->renderer) {
      OnRendererDestroyed(rec->renderer);
      GuiComboBox::ReleaseArrowTexture(rec->renderer);
      SDL_DestroyRenderer(rec->renderer);
      rec->renderer = nullptr;
    }
    SDL_DestroyWindow(rec->window);
    rec->window = nullptr;
    rec->id = 0;
    return false;
  }
  // emplace does not replace an existing entry with the same id.
  mWindows.emplace(rec->id, rec);
  rec->title = title;
  SDL_SetWindowTitle(rec->window, title.c_str());
  // The scale-quality hint affects textures created after it, giving nearest-pixel scaling.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_RenderSetIntegerScale(rec->renderer, SDL_TRUE);
  SDL_SetRenderDrawBlendMode(rec->renderer, SDL_BLENDMODE_BLEND);
  SDL_RaiseWindow(rec->window);
  // The fresh buffer is cleared to transparent, then the operator goes back to OVER for normal
  // drawing.
  cairo_set_operator(rec->cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(rec->cr);
  cairo_set_operator(rec->cr, CAIRO_OPERATOR_OVER);
  GuiGlobalWindowList.push_back(rec);
  // The first window created becomes the active one.
  if (mActiveWindowId == 0) mActiveWindowId = rec->id;
  return true;
}

AppWindow* GuiEngine::createWithRoot(GuiEngine* engine, const std::string& title, int x, int y, int w, int h,
                                     Uint32 flags, SDL_Color background, bool dialog) {
  AppWindow* rec = createBareAppWindow(engine, title, x, y, w, h, flags);
  // The root widget is made before the window is registered, so its constructor sees a record
  // without id or buffer.
  GuiWindow* root = dialog ? new GuiDialog(rec, -1, 0, 0, w, h, background) : new GuiWindow(rec, -1, 0, 0, w, h, background);
  rec->main_window = root;
  if (!finishAppWindow(rec, title, w, h)) {
    delete root;
    // After a failure inside finishAppWindow the renderer is already null; this path only acts
    // when finishAppWindow returned early on a bad size.
    if (rec->renderer) {
      OnRendererDestroyed(rec->renderer);
      GuiComboBox::ReleaseArrowTexture(rec->renderer);
      SDL_DestroyRenderer(rec->renderer);
    }
    if (rec->window) SDL_DestroyWindow(rec->window);
    delete rec;
    return nullptr;
  }
  return rec;
}

AppWindow* GuiEngine::createAppWindow(GuiEngine* engine, const std::string& title, int x, int y, int w, int h,
                                      Uint32 sdlWindowFlags, SDL_Color background) {
  return createWithRoot(engine, title, x, y, w, h, sdlWindowFlags, background, false);
}

AppWindow* GuiEngine::createAppDialog(GuiEngine* engine, const std::string& title, int x, int y, int w, int h,
                                      Uint32 sdlWindowFlags, SDL_Color background) {
  // Centred coordinates are first turned into a position over the main window, then the dialog is
  // made modal for it.
  resolveDialogPosition(x, y, w, h);
  AppWindow* rec = createWithRoot(engine, title, x, y, w, h, sdlWindowFlags, background, true);
  if (rec) attachDialog(rec);
  return rec;
}

void GuiEngine::resolveDialogPosition(int& x, int& y, int w, int h) const {
  if (!MainAppWindow || !MainAppWindow->window) return;
  SDL_Rect over{0, 0, 0, 0};
  SDL_GetWindowPosition(MainAppWindow->window, &over.x, &over.y);
  SDL_GetWindowSize(MainAppWindow->window, &over.w, &over.h);
  SDL_Rect bounds{0, 0, 0, 0};
  const int display = SDL_GetWindowDisplayIndex(MainAppWindow->window);
  // SDL_GetDisplayUsableBounds returns non-zero on failure; empty bounds then make GuiCenterOver
  // skip clamping.
  if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) != 0) bounds = SDL_Rect{0, 0, 0, 0};
  int cx = 0, cy = 0;
  GuiCenterOver(over, bounds, w, h, cx, cy);
  // Explicit coordinates are kept; only centred ones are replaced.
  if (isCenteredPosition(x)) x = cx;
  if (isCenteredPosition(y)) y = cy;
}

void GuiEngine::attachDialog(AppWindow* window) const {
  if (!window || !window->window) return;
  // Nothing happens without a main window or when the dialog is the main window itself.
  if (!MainAppWindow || !MainAppWindow->window || window == MainAppWindow) return;
  SDL_SetWindowModalFor(window->window, MainAppWindow->window);
}

void GuiEngine::openModal(GuiWindow* root) {
  requestFrame();
  // The text-input target is parked and restored by destroyWindow when this modal root goes.
  mSavedEditable = mActiveEditable;
  mActiveEditable = nullptr;
  mModalWindow = root;
  for (auto& entry : mWindows) {
    AppWindow* w = entry.second;
    // Other roots drop any mouse capture so a drag begun there cannot continue behind the modal
    // window.
    if (w && w->main_window && w->main_window != root) w->main_window->cancelMouseCapture();
  }
}

AppWindow* GuiEngine::activeAppWindow() const {
  // Null when the active id is 0 or names no registered window.
  auto it = mWindows.find(mActiveWindowId);
  return it == mWindows.end() ? nullptr : it->second;
}

void GuiEngine::resizeAppWindow(AppWindow* window, int w, int h) {
  // A frame is requested even when the size turns out unchanged or invalid.
  requestFrame();
  if (!window || w < 1 || h < 1) return;
  if (w == window->w && h == window->h) return;
  unsigned char* pixels = allocateCairoPixels(w, h);
  // The new buffer is allocated before the old one is released; its contents start cleared,
  // nothing is copied over.
  if (!pixels) return;  // keep the old buffer rather than lose the window's surface
  releaseCairoBuffer(window);
  attachCairoBuffer(window, pixels, w, h);
  if (window->renderer) SDL_RenderSetLogicalSize(window->renderer, w, h);
}

void GuiEngine::applyStartWindowSize() {
  // Runs at most once; the flag is set even when no start size was given.
  if (mStartSizeApplied || !MainAppWindow) return;
  mStartSizeApplied = true;
  SDL_Window* win = MainAppWindow->window;
  if (!win) return;
  if (mStartFullscreen) {
    if (SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      SDL_Log("Desktop-Vollbild fehlgeschlagen: %s", SDL_GetError());
  } else if (mStartWidth >= 1 && mStartHeight >= 1) {
    int index = SDL_GetWindowDisplayIndex(win);
    if (index < 0) index = 0;
    SDL_SetWindowSize(win, mStartWidth, mStartHeight);
    // The window is centred on the display it is on, falling back to the first display.
    SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED_DISPLAY(index), SDL_WINDOWPOS_CENTERED_DISPLAY(index));
  } else {
    return;
  }
  int w = 0, h = 0;
  // The size actually granted is read back, since the window system may not give what was asked.
  SDL_GetWindowSize(win, &w, &h);
  resizeAppWindow(MainAppWindow, w, h);
  if (MainAppWindow->main_window) MainAppWindow->main_window->resize(MainAppWindow->renderer, w, h);
}

void GuiEngine::toggleFullscreen() {
  if (!MainAppWindow || !MainAppWindow->window) return;
  SDL_Window* win = MainAppWindow->window;
  const Uint32 flags = SDL_GetWindowFlags(win);
  // Any full-screen flag counts as full screen and switches back to a window; otherwise desktop
  // full screen is used.
  const Uint32 target = (flags & SDL_WINDOW_FULLSCREEN) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(win, target) != 0)
    SDL_Log("Fenstermodus konnte nicht gewechselt werden: %s", SDL_GetError());
}

bool GuiEngine::handleFullscreenKey(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN) return false;
  if (event.key.keysym.sym != mFullscreenKey) return false;
  // Any modifier bit in this mask lets the key pass through to the application.
  if ((event.key.keysym.mod & 0x0FC3) != 0) return false;
  if (!MainAppWindow || event.key.windowID != MainAppWindow->id) return false;
  // Disabled while a modal window is open or any demo runner is attached, running or not.
  if (mModalWindow || mDemoRunner) return false;
  // Key repeats are swallowed too, so holding the key toggles once and never reaches the
  // application.
  if (!event.key.repeat) toggleFullscreen();
  return true;
}

void GuiEngine::processDestroyRequests() {
  std::vector<Uint32> requests;
  // Swapping first means requests made while destroying wait for the next call instead of changing
  // the vector being walked.
  requests.swap(mDestroyRequests);
  for (Uint32 id : requests) destroyWindow(id);
}

namespace {

// True when the text-input target is a widget of the given window.
bool editableBelongsTo(IEditable* ed, AppWindow* rec) {
  if (!ed) return false;
  // Only objects that are GuiObjects can belong to a window; the root itself or any widget whose
  // window's record is rec counts.
  GuiObject* obj = dynamic_cast<GuiObject*>(ed);
  if (!obj) return false;
  if (obj == rec->main_window) return true;
  return obj->mWindow && obj->mWindow->mAppWindow == rec;
}

}  // namespace

bool GuiEngine::destroyWindow(Uint32 id) {
  requestFrame();
  auto it = mWindows.find(id);
  if (it == mWindows.end()) {
    CK_WARN("no window with id %u", static_cast<unsigned>(id));
    // An unknown id is the only case that returns false.
    return false;
  }
  AppWindow* rec = it->second;

  // Candidates in order: the earliest still-registered window in the global list, then the map's
  // first other entry, then the keyboard-focus window if it differs; the id may end up 0.
  if (id == mActiveWindowId) {
    // The next active window is the earliest created other window.
    Uint32 next = 0;
    for (AppWindow* w : GuiGlobalWindowList)
      if (w && w != rec && w->id != id && mWindows.count(w->id)) {
        next = w->id;
        break;
      }
    if (next == 0) {
      for (auto& entry : mWindows)
        if (entry.first != id) {
          next = entry.first;
          break;
        }
    }
    if (next == 0) {
      if (SDL_Window* kf = SDL_GetKeyboardFocus()) {
        Uint32 kid = SDL_GetWindowID(kf);
        if (kid != id) next = kid;
      }
    }
    mActiveWindowId = next;
  }

  if (rec) {
    GuiGlobalWindowList.erase(std::remove(GuiGlobalWindowList.begin(), GuiGlobalWindowList.end(), rec),
                              GuiGlobalWindowList.end());
    if (MainAppWindow == rec) MainAppWindow = nullptr;

    // Closing the modal root ends the modal state and restores the parked text-input target.
    if (rec->main_window && rec->main_window == mModalWindow) {
      mActiveEditable = mSavedEditable;
      mModalWindow = nullptr;
    }
    // Runs after the restore, so a restored target inside this window is cleared as well.
    if (editableBelongsTo(mActiveEditable, rec)) mActiveEditable = nullptr;
    if (editableBelongsTo(mSavedEditable, rec)) mSavedEditable = nullptr;

    // The widget tree is deleted while the renderer still exists.
    delete rec->main_window;
    rec->main_window = nullptr;

    // Parked textures and the combo-box arrow texture of this renderer are freed before the
    // renderer itself.
    if (rec->renderer) {
      OnRendererDestroyed(rec->renderer);
      GuiComboBox::ReleaseArrowTexture(rec->renderer);
    }

    if (rec->texture) SDL_DestroyTexture(rec->texture);
    rec->texture = nullptr;
    releaseCairoBuffer(rec);

    if (rec->window) SDL_SetWindowData(rec->window, "AppWindow", nullptr);
    if (rec->renderer) SDL_DestroyRenderer(rec->renderer);
    if (rec->window) SDL_DestroyWindow(rec->window);
  }
  // The entry is erased even when its record was null; the record is deleted last.
  mWindows.erase(id);
  delete rec;
  return true;
}
