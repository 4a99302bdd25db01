// Writes a grid diagram for the whole-process benchmarks: N rectangles of
// SIZE x SIZE units in rows of COLUMNS, PITCH units apart (by default 40, 100
// and 60), each joined to its right-hand neighbour and the last of a row to the
// first of the next, so N shapes and N connections.
// Usage: make_grid N OUT.vlm [COLUMNS PITCH SIZE]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Map.h"
#include "Shape.h"
#include "ShapeRectangle.h"
#include "corekitc.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: make_grid N OUT.vlm [COLUMNS PITCH SIZE]\n");
        return 2;
    }
    const long n = std::atol(argv[1]);
    const long columns = argc == 6 ? std::atol(argv[3]) : 100;
    const double pitch = argc == 6 ? std::atof(argv[4]) : 60.0;
    const double size = argc == 6 ? std::atof(argv[5]) : 40.0;
    if (n < 1 || columns < 1 || !(pitch > 0) || !(size > 0)) {
        std::fprintf(stderr, "N, COLUMNS, PITCH and SIZE must be positive\n");
        return 2;
    }
    ckSetDebugFilter(0);
    Map map;
    map.clear();
    std::vector<Shape*> shapes;
    shapes.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % columns) * pitch, y = static_cast<double>(i / columns) * pitch;
        shapes.push_back(map.addRectangle(x, y, x + size, y + size));
    }
    for (long i = 0; i < n; ++i)
        map.addConnection(shapes[static_cast<size_t>(i)], 1, shapes[static_cast<size_t>((i + 1) % n)], 3);
    if (!map.saveMap(argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
