// Typing into a long multi-line text: the time from one typed character at the end
// of 1,000 / 10,000 / 100,000 characters to the finished frame, against drawing the
// same unchanged control. Both frames draw the control itself (the render cache is
// off), so the difference is the cost of the edit: insertion, layout and scrolling.
// Run under Xvfb or with SDL_VIDEODRIVER=dummy.
#include "GuiEngine.h"
#include "GuiTextCtrl.h"
#include "GuiWindow.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

class BenchApp : public GuiEngine {
 public:
  void onFrame(AppWindow*) override {}
  void onEvent(AppWindow*, GuiEvent&) override {}
};

struct Scene {
  BenchApp app;
  AppWindow* win = nullptr;
  GuiTextCtrl* text = nullptr;
  explicit Scene(size_t chars) {
    win = app.createAppWindow(&app, "Bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 600, 400,
                              SDL_WINDOW_SHOWN, SDL_Color{200, 200, 200, 255});
    text = win->main_window->addChild(new GuiTextCtrl(nullptr, -1, 20, 20, 560, 360, SDL_Color{255, 255, 255, 255},
                                                      GuiDefaultFace, GuiTextCtrl::TEXT_MULTILINE));
    const std::string line = "Ein Satz mit Umlauten \xC3\xA4\xC3\xB6\xC3\xBC und etwas mehr Text dazu.\n";
    std::string s;
    while (s.size() < chars) s += line;
    s.resize(chars);
    text->setText(s);
    win->main_window->setFocus(text);
    text->mCursor = static_cast<int64_t>(text->mChars.size());
    win->main_window->mCacheSupported = false;
    win->main_window->mCacheChecked = true;
    frame();
  }
  void send(const SDL_Event& e) {
    GuiEvent ev;
    ev.raw = &e;
    ev.window_id = win->id;
    win->main_window->handleEvent(ev);
  }
  void type(const char* s) {
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_TEXTINPUT;
    e.text.windowID = win->id;
    std::strcpy(e.text.text, s);
    send(e);
  }
  void backspace() {
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_KEYDOWN;
    e.key.windowID = win->id;
    e.key.keysym.sym = SDLK_BACKSPACE;
    send(e);
  }
  // Draws the window and waits for the renderer by reading one pixel back.
  void frame() {
    SDL_RenderClear(win->renderer);
    win->main_window->render(win->renderer);
    Uint32 pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(win->renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    GuiAdvanceRetireRing(win->renderer);
  }
};

void BM_TypeAtEnd(benchmark::State& state) {
  Scene s(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    s.type("x");
    s.frame();
    state.PauseTiming();
    s.backspace();  // keep the length constant
    state.ResumeTiming();
  }
  state.counters["chars"] = static_cast<double>(s.text->getText().size());
}

void BM_DrawUnchanged(benchmark::State& state) {
  Scene s(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    s.text->invalidate();
    s.frame();
  }
}

}  // namespace

BENCHMARK(BM_TypeAtEnd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawUnchanged)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
