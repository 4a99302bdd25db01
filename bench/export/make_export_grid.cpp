// Writes the same grid diagram in three formats for the export benchmark:
// N boxes of 60 x 40 units with a caption, in rows of ceil(sqrt(N)), each box
// joined to its right neighbour by a connection with an arrow head.
//   make_export_grid N grid.vlm grid.dia grid.dot
// The Dia file uses 20 units per centimetre (Dia's own scale for PNG export),
// the Graphviz file one unit per point with pinned positions (neato -n2).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each writer walks the boxes in index order and asks cell() for a box's corner and whether it
// gets a link, so all three files share one layout. main reads N, derives the column count once
// and passes it to every writer. The writers run in the order VLM, Dia, Graphviz, each opening,
// filling and closing its own file, and share no state beyond these constants.
constexpr int kBoxW = 60;
constexpr int kBoxH = 40;
constexpr int kStepX = 100;
constexpr int kStepY = 80;

// A box's top-left corner in diagram units, and whether a connection to box i + 1 is written.
struct Cell {
    int x, y;
    bool hasRight;
};

// Example with n = 10 and columns = 4: i = 3 gives col 3, row 0, corner (300, 0) and no link,
// since col + 1 is not below 4; i = 9 gives col 1, row 2, corner (100, 160) and no link, since it
// is the last box, so a short last row still ends without a connection.
Cell cell(int i, int n, int columns)
{
    int col = i % columns, row = i / columns;
    return {col * kStepX, row * kStepY, col + 1 < columns && i + 1 < n};
}

bool writeVlm(const char* path, int n, int columns)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n");
    for (int i = 0; i < n; ++i) {
        Cell c = cell(i, n, columns);
        std::fprintf(f,
                     "\t<Shape Id=\"%d\" Name=\"B%d\" Type=\"Rectangle\" FillRed=\"0.75\" FillGreen=\"0.87\" "
                     "FillBlue=\"1\" Layer=\"0\">Box %d\n\t\t<Nodes>\n",
                     i + 1, i + 1, i + 1);
        // Corners in the order top-left, top-right, bottom-right, bottom-left, written as nodes 0
        // to 3.
        const int xs[4] = {c.x, c.x + kBoxW, c.x + kBoxW, c.x};
        const int ys[4] = {c.y, c.y, c.y + kBoxH, c.y + kBoxH};
        for (int k = 0; k < 4; ++k)
            std::fprintf(f, "\t\t\t<Node Id=\"%d\" X=\"%d\" Y=\"%d\"/>\n", k, xs[k], ys[k]);
        std::fprintf(f, "\t\t</Nodes>\n\t\t<ConnectionNodes>\n");
        // One connection node per edge, node k on edge k at half its length; connections refer to
        // these ids.
        for (int k = 0; k < 4; ++k)
            std::fprintf(f, "\t\t\t<Node Id=\"%d\" Name=\"\" Edge=\"%d\" Percent=\"50\"/>\n", k, k);
        std::fprintf(f, "\t\t</ConnectionNodes>\n\t</Shape>\n");
    }
    // Connection ids start after the shape ids 1..n and grow only for written connections, so
    // every id is unique and there are no gaps.
    int id = n + 1;
    for (int i = 0; i < n; ++i) {
        if (!cell(i, n, columns).hasRight)
            continue;
        // Shape ids are one-based here, so box i is Id i + 1: connection node 1 of the left box is
        // joined to connection node 3 of its right neighbour.
        std::fprintf(f,
                     "\t<Connection Id=\"%d\" Name=\"C%d\" BorderRed=\"0\" BorderGreen=\"0\" BorderBlue=\"0\" "
                     "Layer=\"0\">\n\t\t<ConnectionNodes>\n"
                     "\t\t\t<Node ShapeId=\"%d\" Id=\"1\"/>\n\t\t\t<Node ShapeId=\"%d\" Id=\"3\"/>\n"
                     "\t\t</ConnectionNodes>\n\t</Connection>\n",
                     id, id, i + 1, i + 2);
        ++id;
    }
    std::fprintf(f, "<MapInitScript>\n</MapInitScript>\n</Map>\n");
    // fclose flushes the buffered text, so its result also reports a failed write.
    return std::fclose(f) == 0;
}

bool writeDia(const char* path, int n, int columns)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    // Units to centimetres: a box of 60 x 40 becomes 3 x 2 cm, a column step of 100 becomes 5 cm.
    auto cm = [](int units) { return units / 20.0; };
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<dia:diagram xmlns:dia=\"http://www.lysator.liu.se/~alla/dia/\">\n"
                    "  <dia:layer name=\"Background\" visible=\"true\" active=\"true\">\n");
    for (int i = 0; i < n; ++i) {
        Cell c = cell(i, n, columns);
        // Object ids count from B0 while captions count from Box 1; the caption sits at the box
        // centre, lowered by 0.2 cm.
        std::fprintf(f,
                     "    <dia:object type=\"Flowchart - Box\" version=\"0\" id=\"B%d\">\n"
                     "      <dia:attribute name=\"elem_corner\"><dia:point val=\"%g,%g\"/></dia:attribute>\n"
                     "      <dia:attribute name=\"elem_width\"><dia:real val=\"%g\"/></dia:attribute>\n"
                     "      <dia:attribute name=\"elem_height\"><dia:real val=\"%g\"/></dia:attribute>\n"
                     "      <dia:attribute name=\"inner_color\"><dia:color val=\"#bfdeff\"/></dia:attribute>\n"
                     "      <dia:attribute name=\"show_background\"><dia:boolean val=\"true\"/></dia:attribute>\n"
                     "      <dia:attribute name=\"text\"><dia:composite type=\"text\">\n"
                     "        <dia:attribute name=\"string\"><dia:string>#Box %d#</dia:string></dia:attribute>\n"
                     "        <dia:attribute name=\"font\"><dia:font family=\"sans\" style=\"0\" name=\"Helvetica\"/></dia:attribute>\n"
                     "        <dia:attribute name=\"height\"><dia:real val=\"0.56\"/></dia:attribute>\n"
                     "        <dia:attribute name=\"pos\"><dia:point val=\"%g,%g\"/></dia:attribute>\n"
                     "        <dia:attribute name=\"color\"><dia:color val=\"#000000\"/></dia:attribute>\n"
                     "        <dia:attribute name=\"alignment\"><dia:enum val=\"1\"/></dia:attribute>\n"
                     "      </dia:composite></dia:attribute>\n"
                     "    </dia:object>\n",
                     i, cm(c.x), cm(c.y), cm(kBoxW), cm(kBoxH), i + 1, cm(c.x + kBoxW / 2), cm(c.y + kBoxH / 2) + 0.2);
    }
    for (int i = 0; i < n; ++i) {
        Cell c = cell(i, n, columns);
        if (!c.hasRight)
            continue;
        // The line runs from the middle of the box's right side to cm(c.x + kStepX), the left side
        // of the neighbour; for box 0 that is (3, 1) to (5, 1).
        std::fprintf(f,
                     "    <dia:object type=\"Standard - Line\" version=\"0\" id=\"L%d\">\n"
                     "      <dia:attribute name=\"conn_endpoints\"><dia:point val=\"%g,%g\"/><dia:point val=\"%g,%g\"/></dia:attribute>\n"
                     "      <dia:attribute name=\"end_arrow\"><dia:enum val=\"3\"/></dia:attribute>\n"
                     "      <dia:attribute name=\"end_arrow_length\"><dia:real val=\"0.5\"/></dia:attribute>\n"
                     "      <dia:attribute name=\"end_arrow_width\"><dia:real val=\"0.5\"/></dia:attribute>\n"
                     "      <dia:connections>\n"
                     "        <dia:connection handle=\"0\" to=\"B%d\" connection=\"8\"/>\n"
                     "        <dia:connection handle=\"1\" to=\"B%d\" connection=\"7\"/>\n"
                     "      </dia:connections>\n"
                     "    </dia:object>\n",
                     i, cm(c.x + kBoxW), cm(c.y + kBoxH / 2), cm(c.x + kStepX), cm(c.y + kBoxH / 2), i, i + 1);
    }
    std::fprintf(f, "  </dia:layer>\n</dia:diagram>\n");
    return std::fclose(f) == 0;
}

bool writeDot(const char* path, int n, int columns)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    // With one unit per point, sizes in inches are units / 72: 60 units gives a width of about
    // 0.833.
    std::fprintf(f, "digraph grid {\n  node [shape=box, style=filled, fillcolor=\"#bfdeff\", fixedsize=true, "
                    "width=%g, height=%g, fontname=\"Sans\", fontsize=11];\n  edge [arrowhead=normal];\n",
                 kBoxW / 72.0, kBoxH / 72.0);
    for (int i = 0; i < n; ++i) {
        // The pos is the box centre, pinned by the "!": the box at (100, 80) gets pos "130,-100".
        Cell c = cell(i, n, columns);
        // Graphviz's y axis points up.
        std::fprintf(f, "  b%d [label=\"Box %d\", pos=\"%d,%d!\"];\n", i, i + 1, c.x + kBoxW / 2,
                     -(c.y + kBoxH / 2));
    }
    for (int i = 0; i < n; ++i)
        if (cell(i, n, columns).hasRight)
            std::fprintf(f, "  b%d -> b%d;\n", i, i + 1);
    std::fprintf(f, "}\n");
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s N grid.vlm grid.dia grid.dot\n", argv[0]);
        return 2;
    }
    // atoi yields 0 for text that is not a number, which the check below rejects.
    int n = std::atoi(argv[1]);
    if (n < 1) {
        std::fprintf(stderr, "N must be positive\n");
        return 2;
    }
    // Example: N = 10 gives sqrt 3.16, so 4 columns and rows of 4, 4 and 2; N = 10000 gives 100
    // columns.
    int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // The || stops at the first failure, so later files are not written; perror prints the errno
    // left by the failing fopen or fclose.
    if (!writeVlm(argv[2], n, columns) || !writeDia(argv[3], n, columns) || !writeDot(argv[4], n, columns)) {
        std::perror("make_export_grid");
        return 1;
    }
    return 0;
}
