// File chooser on a folder of 10,000 files against the same chooser on 100 files:
// the time from asking for the chooser to its first drawn frame (reading and sorting
// the folder, filling the list, drawing), and the time of one frame while the list
// is scrolled by the wheel towards its end. Run under Xvfb (the accelerated renderer
// with the render cache, as on a desktop); the figures to compare are the ratios of
// the two sizes within one run.
#include "GuiEngine.h"
#include "GuiFileDialog.h"
#include "GuiListCtrl.h"
#include "GuiWindow.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

class BenchApp : public GuiEngine {
 public:
  void onFrame(AppWindow*) override {}
  void onEvent(AppWindow*, GuiEvent&) override {}
};

// One engine with a main window for the whole run; folders made on first use and
// removed at exit.
struct World {
  BenchApp app;
  AppWindow* main = nullptr;
  fs::path root;
  std::map<int, std::string> folders;
  World() {
    GlobalGuiEngine = &app;
    main = app.createAppWindow(&app, "Bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                               SDL_WINDOW_SHOWN, SDL_Color{200, 200, 200, 255});
    MainAppWindow = main;
    root = fs::temp_directory_path() / ("velmaris-bench-chooser-" + std::to_string(::getpid()));
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  const std::string& folder(int files) {
    auto it = folders.find(files);
    if (it != folders.end()) return it->second;
    const fs::path dir = root / std::to_string(files);
    fs::create_directories(dir);
    for (int i = 0; i < files; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, "Zeichnung %05d.vlm", (i * 7919) % files);  // not in order on disk
      std::ofstream(dir / name);
    }
    return folders[files] = dir.string();
  }
};

World& world() {
  static World w;
  return w;
}

// Draws the dialog window and waits until the renderer has finished it.
void frame(AppWindow* win) {
  SDL_RenderClear(win->renderer);
  win->main_window->render(win->renderer);
  Uint32 pixel = 0;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(win->renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
  SDL_RenderPresent(win->renderer);
  GuiAdvanceRetireRing(win->renderer);
}

void close(GuiFileDialog* dlg) {
  const Uint32 id = dlg->mAppWindow->id;
  dlg->onCancel();
  world().app.destroyWindow(id);
}

void BM_ChooserFirstFrame(benchmark::State& state) {
  World& w = world();
  const std::string& dir = w.folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GuiFileDialog* dlg = GuiFileBox(GuiFileDialog::Mode::Open, "Bench", dir, {".vlm"}, "");
    if (!dlg) {
      state.SkipWithError("chooser could not be opened");
      return;
    }
    frame(dlg->mAppWindow);
    state.PauseTiming();
    close(dlg);
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(state.range(0));
}

void BM_ChooserScrollFrame(benchmark::State& state) {
  World& w = world();
  GuiFileDialog* dlg = GuiFileBox(GuiFileDialog::Mode::Open, "Bench", w.folder(static_cast<int>(state.range(0))),
                                  {".vlm"}, "");
  if (!dlg) {
    state.SkipWithError("chooser could not be opened");
    return;
  }
  AppWindow* win = dlg->mAppWindow;
  GuiListCtrl* list = dlg->fileList();
  frame(win);
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = win->id;
  e.wheel.mouseX = list->mX + 20;
  e.wheel.mouseY = list->mY + 20;
  int direction = -3;  // three rows towards the end per frame, back up at the end
  for (auto _ : state) {
    e.wheel.y = direction;
    GuiEvent ev;
    ev.raw = &e;
    win->main_window->handleEvent(ev);
    frame(win);
    const int end = list->count() * list->mRowHeight - list->mHeight;
    if (list->mScrollY >= end) direction = 3;
    if (list->mScrollY <= 0) direction = -3;
  }
  state.counters["entries"] = static_cast<double>(state.range(0));
  close(dlg);
}

}  // namespace

BENCHMARK(BM_ChooserFirstFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserScrollFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
