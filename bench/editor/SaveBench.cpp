// Saving a diagram of 10,000 shapes and 10,000 connections from the user interface:
// Ctrl+S through the main window's event hook, as a person presses it, against a
// bare Mini-XML write of the same diagram's tree in the same run. The save runs on
// the GUI thread, so the time of one Ctrl+S is the frame stall it causes; the
// counter "stall_ms" reports the longest one.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <mxml.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Connection.h"
#include "Document.h"
#include "GuiEngine.h"
#include "Map.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"
#include "corekitc.h"
#include "global.h"

namespace {

constexpr int kShapes = 10000;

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
    std::vector<Shape*> shapes;
    for (int i = 0; i < kShapes; ++i) {
      const double x = (i % 100) * 200.0, y = (i / 100) * 150.0;
      Shape* s = nullptr;
      switch (i % 6) {
        case 0: s = map->addRectangle(x, y, x + 100, y + 50); break;
        case 1: s = map->addTriangle(x, y, x + 100, y, x + 50, y + 80); break;
        case 2: s = map->addPolygon(x, y, x + 90.5, y + 60.25); break;
        case 3: s = map->addDiamond(x + 50, y, x + 100, y + 40); break;
        case 4: s = map->addCircle(x, y, 30); break;
        default: s = map->addConnectorLink(x + 20, y + 20); break;
      }
      s->setCaption("Shape <b>" + std::to_string(i) + "</b>");
      shapes.push_back(s);
    }
    for (int i = 0; i < kShapes; ++i) {
      Shape* to = shapes[(i + 1) % kShapes];
      map->addConnection(shapes[i], 0, to, static_cast<int>(to->mConnectionNodes.size() - 1))
          ->setCaption(("c" + std::to_string(i)).c_str());
    }
    // Shown the way a person gets it: opened from a file.
    const std::string path = mFolder + "/gross.vlm";
    if (!map->saveMap(path.c_str())) std::abort();
    delete map;
    if (app->document()->load(path) != Document::LoadResult::Loaded) std::abort();
  }
  ~SavingApp() {
    delete app;
    std::remove((mFolder + "/gross.vlm").c_str());
    std::remove((mFolder + "/bare.vlm").c_str());
    std::remove((mFolder + "/velmaris.ini").c_str());
    rmdir(mFolder.c_str());
  }
  void pressCtrlS() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = MainAppWindow->id;
    e.key.keysym.sym = SDLK_s;
    e.key.keysym.mod = KMOD_LCTRL;
    GuiEvent ge;
    ge.type = GE_RawSDL;
    ge.window_id = MainAppWindow->id;
    ge.raw = &e;
    app->onEvent(MainAppWindow, ge);
  }
  Map* map() const { return app->panel()->mMap; }
  std::string mFolder;
  Velmaris* app = nullptr;
};

SavingApp& savingApp() {
  static SavingApp instance;
  return instance;
}

void BM_SaveFromUi(benchmark::State& state) {
  SavingApp& s = savingApp();
  double longest = 0;
  for (auto _ : state) {
    s.map()->setModified(true);
    const auto start = std::chrono::steady_clock::now();
    s.pressCtrlS();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (s.map()->isModified()) state.SkipWithError("the save failed");
  }
  state.counters["stall_ms"] = longest;
}
BENCHMARK(BM_SaveFromUi)->Unit(benchmark::kMillisecond)->MinTime(3);

// The reference: the same diagram's tree, built once, written by Mini-XML alone
// (no atomic replacement, no sync).
void BM_BareMxmlWrite(benchmark::State& state) {
  SavingApp& s = savingApp();
  s.map()->setModified(true);
  s.pressCtrlS();
  std::ifstream in(s.mFolder + "/gross.vlm", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  mxml_node_t* tree = mxmlLoadString(nullptr, text.str().c_str(), MXML_OPAQUE_CALLBACK);
  if (!tree) {
    state.SkipWithError("the saved diagram does not parse");
    return;
  }
  const std::string out = s.mFolder + "/bare.vlm";
  for (auto _ : state) {
    FILE* f = std::fopen(out.c_str(), "w");
    mxmlSaveFile(tree, f, MXML_NO_CALLBACK);
    std::fclose(f);
  }
  mxmlDelete(tree);
}
BENCHMARK(BM_BareMxmlWrite)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
