// A text that describes everything the diagram reader puts into a map: every
// shape and connection in list order with its kind, id, texts, colours and
// geometry (doubles written exactly), the connection ends, the id index, the
// id counter and the map's script, file name and modified flag. Two loads
// that give equal snapshots built the same diagram. Used by the reader tests
// and the reader's fuzz target.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <typeinfo>

#include "Connection.h"
#include "ConnectionNode.h"
#include "IdMgr.h"
#include "Map.h"
#include "MapLayer.h"
#include "Shape.h"
#include "ShapeCircle.h"
#include "ShapeNode.h"
#include "ShapeRectangle.h"

namespace mapsnapshot {

// Writes a double with %a as a hexadecimal floating form that carries every bit, so two values
// give equal text only when they are the same double. For example, 0 and -0.0 give different text.
// NaN and the infinities print as words. 64 bytes hold any %a form of a double.
inline std::string exact(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// Quotes the text but prints a null pointer as the bare word (null), so null and an empty text
// stay apart. Inner quotes are not escaped; the result is meant for comparison, not for parsing.
inline std::string text(const char* value)
{
    return value == nullptr ? "(null)" : "\"" + std::string(value) + "\"";
}

}  // namespace mapsnapshot

// Layers are walked in list order. Each layer writes all its shapes, then all its connections, and
// the map-wide lines come last. Two maps give equal text only if their objects appear in the same
// order with the same values.
inline std::string MapSnapshot(Map& map)
{
    using mapsnapshot::exact;
    using mapsnapshot::text;
    std::ostringstream out;
    for (size_t l = 0; l < map.mMapLayer.size(); ++l) {
        MapLayer* layer = map.mMapLayer[l];
        out << "layer " << l << "\n";
        for (Shape* shape : layer->mShapes) {
            // typeid(...).name() is the dynamic type as this compiler spells it. It tells kinds
            // apart within one build, but the text can differ between compilers.
            out << " shape " << typeid(*shape).name() << " id " << shape->getId() << " name " << text(shape->mName.c_str())
                << " caption " << text(shape->getCaption()) << " tooltip " << text(shape->mTooltip.c_str())
                << " script " << text(shape->mValidationScript.c_str()) << " " << shape->mEnabledValidationScript
                << " show " << shape->mShowPosition << " flow " << exact(shape->mFlowValue) << " " << shape->mFlowType
                << " fill " << exact(shape->mFillRed) << " " << exact(shape->mFillGreen) << " " << exact(shape->mFillBlue)
                << " font " << exact(shape->mFontRed) << " " << exact(shape->mFontGreen) << " " << exact(shape->mFontBlue)
                << " ends " << shape->mConnectionCount;
            // dynamic_cast also matches subclasses, so any kind derived from ShapeRectangle prints
            // a curve as well.
            if (ShapeRectangle* rectangle = dynamic_cast<ShapeRectangle*>(shape)) {
                out << " curve " << exact(rectangle->mCurve);
            }
            if (ShapeCircle* circle = dynamic_cast<ShapeCircle*>(shape)) {
                out << " radius " << exact(circle->mRadius);
            }
            out << "\n  vertices";
            // Vertices print with their node id; border nodes below print only coordinates.
            for (ShapeNode* node : shape->mShapeNodes) {
                out << " " << node->getId() << ":" << exact(node->mX) << "," << exact(node->mY);
            }
            out << "\n  border";
            for (ShapeNode* node : shape->mBorderNodes) {
                out << " " << exact(node->mX) << "," << exact(node->mY);
            }
            out << "\n  points";
            for (ConnectionNode* node : shape->mConnectionNodes) {
                out << " " << node->getId() << ":" << text(node->mName.c_str()) << ":" << node->mEdge << ":"
                    << exact(node->mPercent) << ":" << exact(node->mX) << "," << exact(node->mY);
            }
            out << "\n";
        }
        for (Connection* connection : layer->mConnections) {
            out << " connection id " << connection->getId() << " name " << text(connection->mName.c_str())
                << " caption " << text(connection->getCaption()) << " border " << exact(connection->mBorderRed) << " "
                << exact(connection->mBorderGreen) << " " << exact(connection->mBorderBlue) << "\n  ends";
            for (ConnectionNode* end : connection->mConnectionNodes) {
                // An end with no parent shape prints -1 as its shape id, followed by its own node
                // id.
                out << " " << (end->mParentShape != nullptr ? end->mParentShape->getId() : -1) << "/" << end->getId();
            }
            out << " arrows";
            // Three points for each of the two arrow heads, indices 0 to 2 of the four arrow
            // arrays.
            for (int k = 0; k < 3; ++k) {
                out << " " << exact(connection->mArrow1X[k]) << "," << exact(connection->mArrow1Y[k]) << " "
                    << exact(connection->mArrow2X[k]) << "," << exact(connection->mArrow2Y[k]);
            }
            out << "\n";
        }
    }
    // The index size, the id counter and the next free id together show whether two loads
    // registered and counted ids the same way.
    out << "index " << map.mObjectsById.size() << " counter " << map.mIdMgr->mIdCounter << " free "
        << map.mIdMgr->peekFreeId() << "\n";
    // The problem line holds mFileError, so the reason a load failed is compared as well.
    out << "script " << text(map.mMapInitScript.c_str()) << "\nfile " << text(map.mFilename.c_str()) << " modified "
        << map.isModified() << "\nproblem " << text(map.mFileError.c_str()) << "\n";
    return out.str();
}
