// Undo and redo in a diagram of 10,000 shapes and 10,000 connections, against
// the time of one frame of that diagram through the diagram renderer.
//
//   BM_Frame                  one 1004 x 588 frame (culled to the view)
//   BM_UndoRedoMove           undo + redo of moving 1,000 shapes
//   BM_UndoRedoDelete         undo + redo of deleting 1,000 shapes with their connections
//   BM_UndoRedoPaste          undo + redo of pasting 1,000 shapes
//   BM_HistoryAfter100Moves   the bytes the history holds after 100 such moves
//                             (counter history_bytes), beside the diagram's size
#include "Connection.h"
#include "DiagramClipboard.h"
#include "DiagramRenderer.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "ShapeRectangle.h"
#include "UndoHistory.h"
#include "corekitc.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kShapes = 10000;
constexpr int kChanged = 1000;
constexpr int kFrameW = 1004;
constexpr int kFrameH = 588;

// 100 x 100 rectangles with captions, each joined to the next one.
std::unique_ptr<Map> makeDiagram()
{
    auto map = std::make_unique<Map>();
    std::vector<ShapeRectangle*> shapes;
    for (int i = 0; i < kShapes; ++i) {
        const double x = (i % 100) * 120.0, y = (i / 100) * 80.0;
        ShapeRectangle* r = map->addRectangle(x, y, x + 80, y + 40);
        r->setCaption("Auftrag " + std::to_string(i));
        shapes.push_back(r);
    }
    for (int i = 0; i < kShapes; ++i)
        map->addConnection(shapes[i], 1, shapes[(i + 1) % kShapes], 3);
    map->validate();
    map->setModified(false);
    return map;
}

std::vector<Shape*> firstShapes(Map& map)
{
    const auto& all = map.mMapLayer[0]->mShapes;
    return std::vector<Shape*>(all.begin(), all.begin() + kChanged);
}

void quietLog()
{
    // The history writes one info line per step: the debug log goes to
    // /dev/null, the benchmark's own report stays on standard output.
    static FILE* sink = nullptr;
    if (!sink) {
        sink = std::fopen("/dev/null", "w");
        if (sink)
            ckSetDebugOut(sink);
    }
}

void BM_Frame(benchmark::State& state)
{
    quietLog();
    auto map = makeDiagram();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kFrameW, kFrameH);
    cairo_t* cr = cairo_create(surface);
    DiagramTransform transform;
    DiagramRenderOptions options;
    options.cull = true;
    options.cullRect[0] = -100;
    options.cullRect[1] = -100;
    options.cullRect[2] = kFrameW + 100;
    options.cullRect[3] = kFrameH + 100;
    options.width = kFrameW;
    options.height = kFrameH;
    DrawDiagram(cr, *map, transform, options); // captions laid out once
    for (auto _ : state)
        DrawDiagram(cr, *map, transform, options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_UndoRedoMove(benchmark::State& state)
{
    quietLog();
    auto map = makeDiagram();
    UndoHistory history(map.get());
    const std::vector<Shape*> moved = firstShapes(*map);
    for (Shape* s : moved) {
        s->setStepPosition(30, 20);
        s->recalcBorderNodes();
    }
    map->recalcConnectionsOfShapes(moved);
    history.recordMove(moved, 30, 20);
    for (auto _ : state) {
        history.undo();
        history.redo();
    }
}

void BM_UndoRedoDelete(benchmark::State& state)
{
    quietLog();
    auto map = makeDiagram();
    UndoHistory history(map.get());
    history.removeObjects(firstShapes(*map), {});
    for (auto _ : state) {
        history.undo();
        history.redo();
    }
}

void BM_UndoRedoPaste(benchmark::State& state)
{
    quietLog();
    auto map = makeDiagram();
    UndoHistory history(map.get());
    for (Shape* s : firstShapes(*map))
        map->addSelection(s);
    const std::string text = DiagramTextOfSelection(*map);
    if (PasteDiagramText(*map, &history, text, 10, 10) != kChanged)
        state.SkipWithError("paste failed");
    for (auto _ : state) {
        history.undo();
        history.redo();
    }
}

void BM_HistoryAfter100Moves(benchmark::State& state)
{
    quietLog();
    auto map = makeDiagram();
    const std::vector<Shape*> moved = firstShapes(*map);
    size_t bytes = 0;
    for (auto _ : state) {
        UndoHistory history(map.get());
        for (int i = 0; i < 100; ++i) {
            for (Shape* s : moved)
                s->setStepPosition(10, 0);
            history.recordMove(moved, 10, 0);
        }
        bytes = history.bytes();
    }
    state.counters["history_bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoPaste)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryAfter100Moves)->Unit(benchmark::kMillisecond)->Iterations(1);
