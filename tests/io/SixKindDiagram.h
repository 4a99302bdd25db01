// The diagram of the saving and loading benchmarks and of the writer's largest
// fixture: `count` shapes of the six drawn kinds on a 100-column grid, each
// with a caption and joined to its right-hand neighbour (the last one to the
// first), the connections captioned too.
#pragma once

#include <string>
#include <vector>

#include "Connection.h"
#include "Map.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeConnector.h"
#include "ShapeDiamond.h"
#include "ShapePolygon.h"
#include "ShapeRectangle.h"
#include "ShapeTriangle.h"

inline void AddSixKindDiagram(Map& map, int count)
{
    std::vector<Shape*> shapes;
    shapes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double x = (i % 100) * 200.0;
        const double y = (i / 100) * 150.0;
        Shape* shape = nullptr;
        switch (i % 6) {
        case 0: shape = map.addRectangle(x, y, x + 100, y + 50); break;
        case 1: shape = map.addTriangle(x, y, x + 100, y, x + 50, y + 80); break;
        case 2: shape = map.addPolygon(x, y, x + 90.5, y + 60.25); break;
        case 3: shape = map.addDiamond(x + 50, y, x + 100, y + 40); break;
        case 4: shape = map.addCircle(x, y, 30); break;
        default: shape = map.addConnectorLink(x + 20, y + 20); break;
        }
        shape->setCaption("Shape <b>" + std::to_string(i) + "</b>");
        shapes.push_back(shape);
    }
    for (int i = 0; i < count; ++i) {
        Shape* to = shapes[static_cast<size_t>((i + 1) % count)];
        map.addConnection(shapes[static_cast<size_t>(i)], 0, to, static_cast<int>(to->mConnectionNodes.size() - 1))
            ->setCaption(("c" + std::to_string(i)).c_str());
    }
}
