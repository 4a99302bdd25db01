// Loading and saving a diagram of 10,000 shapes and 10,000 connections, with
// the bare Mini-XML parse of the same file (mxmlLoadFile into a tree, nothing
// built) as the reference. Two diagrams: six kinds with captions, and the
// grid of make_grid (rectangles without captions). Loading runs through the
// streaming reader and, for comparison, through the tree reader alone.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <mxml.h>

#include "Map.h"
#include "ShapeRectangle.h"
#include "SixKindDiagram.h"
#include "corekitc.h"
#include "global.h"

namespace {

constexpr int kShapes = 10000;
constexpr int kConnections = 10000;

// The grid of bench/model/make_grid.cpp with its default layout: rectangles
// of 40 x 40 units, 60 apart in rows of 100, each joined to the next.
void buildGrid(Map& map)
{
    std::vector<Shape*> shapes;
    shapes.reserve(kShapes);
    for (int i = 0; i < kShapes; ++i) {
        const double x = (i % 100) * 60.0, y = (i / 100) * 60.0;
        shapes.push_back(map.addRectangle(x, y, x + 40, y + 40));
    }
    for (int i = 0; i < kConnections; ++i) map.addConnection(shapes[i], 1, shapes[(i + 1) % kShapes], 3);
}

enum class Diagram { Mixed, Grid };

// Removes the generated diagrams when the benchmark program ends.
struct FileRemover {
    std::string path;
    ~FileRemover() { std::remove(path.c_str()); }
};

std::string writeDiagram(Diagram diagram)
{
    const std::string p = "/tmp/velmaris_bench_" + std::to_string(getpid()) +
                          (diagram == Diagram::Mixed ? "_mixed.vlm" : "_grid.vlm");
    Map map;
    GlobalMap = &map;
    if (diagram == Diagram::Mixed) {
        AddSixKindDiagram(map, kShapes);
    } else {
        buildGrid(map);
    }
    if (!map.saveMap(p.c_str())) std::abort();
    GlobalMap = nullptr;
    return p;
}

const std::string& diagramFile(Diagram diagram)
{
    static const FileRemover mixed{writeDiagram(Diagram::Mixed)};
    static const FileRemover grid{writeDiagram(Diagram::Grid)};
    return diagram == Diagram::Mixed ? mixed.path : grid.path;
}

void quietLog()
{
    ckSetDebugFilter(0);
}

// The reference: Mini-XML parses the file into a tree and nothing is built
// (deleting the tree is not timed).
void BM_MapFileTreeParse(benchmark::State& state, Diagram diagram)
{
    quietLog();
    const std::string& path = diagramFile(diagram);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "r");
        mxml_node_t* tree = mxmlLoadFile(nullptr, file, MXML_OPAQUE_CALLBACK);
        std::fclose(file);
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        if (tree == nullptr) state.SkipWithError("parse failed");
        mxmlDelete(tree);
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_MapFileTreeParse, grid, Diagram::Grid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapFileTreeParse, mixed, Diagram::Mixed)->Unit(benchmark::kMillisecond);

// Reading the file into memory and parsing the text, as the tree reader does.
void BM_MapFileBareParse(benchmark::State& state, Diagram diagram)
{
    quietLog();
    const std::string& path = diagramFile(diagram);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        mxml_node_t* tree = mxmlLoadString(nullptr, text.str().c_str(), MXML_OPAQUE_CALLBACK);
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        mxmlDelete(tree);
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_MapFileBareParse, grid, Diagram::Grid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapFileBareParse, mixed, Diagram::Mixed)->Unit(benchmark::kMillisecond);

// Map::loadMap into a fresh map (deleting the map is not timed).
void loadWith(benchmark::State& state, Diagram diagram, Map::FileReader reader)
{
    quietLog();
    const std::string& path = diagramFile(diagram);
    for (auto _ : state) {
        state.PauseTiming();
        Map* map = new Map();
        map->mFileReader = reader;
        GlobalMap = map;
        state.ResumeTiming();
        const bool ok = map->loadMap(path.c_str());
        state.PauseTiming();
        if (!ok) state.SkipWithError("load failed");
        GlobalMap = nullptr;
        delete map;
        state.ResumeTiming();
    }
}

void BM_MapFileLoad(benchmark::State& state, Diagram diagram)
{
    loadWith(state, diagram, Map::FileReader::Streaming);
}
BENCHMARK_CAPTURE(BM_MapFileLoad, grid, Diagram::Grid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapFileLoad, mixed, Diagram::Mixed)->Unit(benchmark::kMillisecond);

void BM_MapFileLoadThroughTree(benchmark::State& state, Diagram diagram)
{
    loadWith(state, diagram, Map::FileReader::Tree);
}
BENCHMARK_CAPTURE(BM_MapFileLoadThroughTree, grid, Diagram::Grid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapFileLoadThroughTree, mixed, Diagram::Mixed)->Unit(benchmark::kMillisecond);

void BM_MapFileSave(benchmark::State& state)
{
    quietLog();
    Map map;
    GlobalMap = &map;
    AddSixKindDiagram(map, kShapes);
    const std::string path = "/tmp/velmaris_bench_save_" + std::to_string(getpid()) + ".vlm";
    for (auto _ : state) {
        if (!map.saveMap(path.c_str())) state.SkipWithError("save failed");
    }
    std::remove(path.c_str());
    GlobalMap = nullptr;
}
BENCHMARK(BM_MapFileSave)->Unit(benchmark::kMillisecond);

}  // namespace
