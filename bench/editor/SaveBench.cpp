// Saving a diagram of 10,000 shapes and 10,000 connections from the user interface:
// Ctrl+S through the main window's event hook, as a person presses it, then the
// frames' per-turn update until the save's outcome is taken (the file is on disk,
// synced and renamed into place). Against, in the same run and alternating with it:
// Mini-XML writing the same diagram's tree, built beforehand the way the tree writer
// built it, into a file in the same folder, once plain (fopen, mxmlSaveFile, fclose)
// and once synced (fflush and fsync before fclose).
//
// Counters (medians over the iterations): ui_ms the time from Ctrl+S until the
// outcome is taken; bare_ms and bare_fsync_ms the two references; ratio and
// ratio_fsync ui_ms over each; stall_ms the longest time the GUI thread spent in one
// call (the key press, which writes the diagram into memory, or one frame's update)
// over all iterations: the longest frame stall the save causes; press_ms the median
// time of the key press.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <mxml.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Document.h"
#include "DocumentCommands.h"
#include "GuiEngine.h"
#include "Map.h"
#include "MapWriter.h"
#include "ReferenceTreeWriter.h"
#include "Shape.h"
#include "SixKindDiagram.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"
#include "corekitc.h"
#include "global.h"

namespace {

constexpr int kShapes = 10000;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The application in a scratch folder (its settings file goes there), showing a
// diagram of six shape kinds with captions, each joined to its neighbour.
class SavingApp {
 public:
  SavingApp() {
    ckSetDebugFilter(0);
    char tmpl[] = "/tmp/velmaris-savebench-XXXXXX";
    if (const char* d = mkdtemp(tmpl)) {
      mFolder = d;
      if (chdir(d) != 0) std::abort();
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    app = new Velmaris;
    Map* map = new Map();
    AddSixKindDiagram(*map, kShapes);
    // Shown the way a person gets it: opened from a file.
    path = mFolder + "/gross.vlm";
    if (!map->saveMap(path.c_str())) std::abort();
    delete map;
    if (app->document()->load(path) != Document::LoadResult::Loaded) std::abort();
  }
  ~SavingApp() {
    delete app;
    std::remove(path.c_str());
    std::remove((mFolder + "/bare.vlm").c_str());
    std::remove((mFolder + "/velmaris.ini").c_str());
    rmdir(mFolder.c_str());
  }
  // Returns how long the GUI thread spent in the event hook.
  double pressCtrlS() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = MainAppWindow->id;
    e.key.keysym.sym = SDLK_s;
    e.key.keysym.mod = KMOD_LCTRL;
    GuiEvent ge;
    ge.type = GE_RawSDL;
    ge.window_id = MainAppWindow->id;
    ge.raw = &e;
    const Clock::time_point start = Clock::now();
    app->onEvent(MainAppWindow, ge);
    return msSince(start);
  }
  Map* map() const { return app->panel()->mMap; }
  std::string mFolder;
  std::string path;
  Velmaris* app = nullptr;
};

SavingApp& savingApp() {
  static SavingApp instance;
  return instance;
}

// One save as a person makes it: Ctrl+S, then the frames' update, each 1 ms apart,
// until the outcome is taken. Returns the time until then; `stall` grows to the
// longest single call on the GUI thread.
double saveFromUi(SavingApp& s, double& stall, double& press, bool& ok) {
  s.map()->setModified(true);
  const Clock::time_point start = Clock::now();
  press = s.pressCtrlS();
  stall = std::max(stall, press);
  DocumentCommands* docs = s.app->documents();
  while (docs->savePending()) {
    std::this_thread::sleep_for(std::chrono::microseconds(1000));
    const Clock::time_point frame = Clock::now();
    docs->update(SDL_GetTicks());
    stall = std::max(stall, msSince(frame));
  }
  const double total = msSince(start);
  ok = !s.map()->isModified();
  return total;
}

// Mini-XML alone writing the prebuilt tree; with `sync` the file is synced as the
// save syncs its file.
double bareWrite(mxml_node_t* tree, const std::string& out, bool sync) {
  const Clock::time_point start = Clock::now();
  FILE* f = std::fopen(out.c_str(), "w");
  if (!f) return -1;
  mxmlSetWrapMargin(72);
  mxmlSaveFile(tree, f, reference::whitespace_cb);
  if (sync) {
    std::fflush(f);
    fsync(fileno(f));
  }
  std::fclose(f);
  return msSince(start);
}

void BM_SaveFromUiAgainstBareMxmlWrite(benchmark::State& state) {
  SavingApp& s = savingApp();
  mxml_node_t* tree = reference::buildTree(*s.map());
  const std::string bare = s.mFolder + "/bare.vlm";
  std::vector<double> ui, plain, synced, presses;
  double stall = 0;
  for (auto _ : state) {
    bool ok = false;
    double press = 0;
    const double uiMs = saveFromUi(s, stall, press, ok);
    presses.push_back(press);
    if (!ok) {
      state.SkipWithError("the save failed");
      break;
    }
    const double plainMs = bareWrite(tree, bare, false);
    const double syncedMs = bareWrite(tree, bare, true);
    if (plainMs < 0 || syncedMs < 0) {
      state.SkipWithError("the reference file cannot be written");
      break;
    }
    ui.push_back(uiMs);
    plain.push_back(plainMs);
    synced.push_back(syncedMs);
    state.SetIterationTime(uiMs / 1000.0);
  }
  mxmlDelete(tree);
  const double uiMedian = median(ui), plainMedian = median(plain), syncedMedian = median(synced);
  state.counters["ui_ms"] = uiMedian;
  state.counters["bare_ms"] = plainMedian;
  state.counters["bare_fsync_ms"] = syncedMedian;
  state.counters["ratio"] = plainMedian > 0 ? uiMedian / plainMedian : 0;
  state.counters["ratio_fsync"] = syncedMedian > 0 ? uiMedian / syncedMedian : 0;
  state.counters["stall_ms"] = stall;
  state.counters["press_ms"] = median(presses);
}
BENCHMARK(BM_SaveFromUiAgainstBareMxmlWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

// The GUI thread's share of a save: the diagram written into memory by the streamed
// writer; and, for comparison, building the Mini-XML tree of the same diagram, the
// step the tree writer took before Mini-XML wrote a byte.
void BM_StreamedTextOfTheDiagram(benchmark::State& state) {
  SavingApp& s = savingApp();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = MapWriter::textOf(*s.map());
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_StreamedTextOfTheDiagram)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_TreeOfTheDiagram(benchmark::State& state) {
  SavingApp& s = savingApp();
  for (auto _ : state) {
    mxml_node_t* tree = reference::buildTree(*s.map());
    benchmark::DoNotOptimize(tree);
    mxmlDelete(tree);
  }
}
BENCHMARK(BM_TreeOfTheDiagram)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
