// Object: base of everything in a diagram that can be addressed: shapes and
// connections (with map-unique ids from the map's IdMgr) and the nodes of a
// shape (with their index in the shape's node list as id).
// Objects are owned by whoever created them: the map's layers own shapes and
// connections, each shape owns its nodes.
#pragma once

#include <cstddef>
#include <string>

#include <cairo.h>

#include "CompactString.h"

class Object {
public:
    // The object's number; -1 means not assigned.
    long mId;
    // Free name; never contains a line break or a blank (see setName).
    CompactString mName;
    // Always -1; only printed by the node text dump. A constant of the class,
    // so that it costs no memory in each of a diagram's millions of objects.
    static constexpr long mType = -1;

    explicit Object(long id);

    // Hover preview drawn by the editor for the object under the cursor.
    // cursorX/cursorY are the hover position in whole world units, viewMode
    // is the editor's view mode. Draws nothing here; shapes, nodes and
    // connections override it.
    virtual void drawSelectionPreview(cairo_t* cr, int cursorX, int cursorY, int viewMode);

    long getId() const { return mId; }
    // Overwrites the id. An object that is in a map's id index must be
    // renumbered through Map::setObjectId so that the index follows.
    void setId(long id) { mId = id; }

    // Stores the name (null counts as "") with every line feed, carriage
    // return and blank replaced by '_'.
    void setName(const char* name);
    std::string getName() const { return mName; }

    // Diagram objects live on the ObjectHeap (see ObjectHeap.h). Deleting
    // through the right class is required for the size to be right: shapes
    // and connections have virtual destructors, nodes are deleted as
    // ShapeNode or ConnectionNode.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

protected:
    // Objects are never deleted through an Object pointer: Shape and
    // Connection have their own virtual destructors, nodes are deleted
    // through their own class.
    ~Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

// Caption texts of shapes and connections (their mCaption). A copy of text
// (null counts as ""), or for an empty text the one shared zero byte that all
// uncaptioned objects point to, so that the millions of them in a large
// diagram hold no block of their own. Captions are never changed in place.
char* CopyCaptionText(const char* text);
// Frees a text of CopyCaptionText (the shared empty one stays).
void FreeCaptionText(char* text) noexcept;
