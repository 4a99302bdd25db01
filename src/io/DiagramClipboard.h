// The diagram on the clipboard: the selected shapes, with the connections
// between them, as text in the diagram file format, and that text pasted back
// into a map with fresh ids. Free functions on a map the caller owns.
#pragma once

#include <cstddef>
#include <string>

class Map;
class UndoHistory;

// The selected shapes (in stacking order) and the connections whose both ends
// are among them, in the file format; empty when no shape is selected.
std::string DiagramTextOfSelection(Map& map);

// Adds the diagram in `text` to the map: fresh ids, shifted by (dx, dy),
// above every other shape in the order of the text, its connections kept.
// The pasted shapes become the selection. With a history the paste is one
// undo step. Returns the number of shapes pasted; 0 (and the map unchanged)
// when the text holds no diagram or no shape, which is written to the
// debug log.
size_t PasteDiagramText(Map& map, UndoHistory* history, const std::string& text, double dx, double dy);
