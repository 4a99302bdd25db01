// End-to-end: undo, redo and the clipboard on the real program. velmaris, copied
// into a temporary folder beside its run-time data, plays screenplays that drag,
// rename, delete, copy and paste and take it back with Ctrl+Z; the verdict comes
// from the exit code, the log and the diagram files it saved. Needs a display
// (Xvfb).
#include "Connection.h"
#include "EditorRunFixture.h"
#include "Map.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A (id 1) and B (id 2) joined by connection AB (id 3), and a circle K (id 4).
const char* const kDiagram =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n"
    "<Shape Id=\"1\" Name=\"A\" Type=\"Rectangle\">A\n<Nodes>"
    "<Node Id=\"0\" X=\"0\" Y=\"0\"/><Node Id=\"1\" X=\"100\" Y=\"0\"/>"
    "<Node Id=\"2\" X=\"100\" Y=\"50\"/><Node Id=\"3\" X=\"0\" Y=\"50\"/></Nodes>\n"
    "<ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/><Node Id=\"1\" Edge=\"1\" Percent=\"50\"/>"
    "<Node Id=\"2\" Edge=\"2\" Percent=\"50\"/><Node Id=\"3\" Edge=\"3\" Percent=\"50\"/></ConnectionNodes>\n"
    "</Shape>\n"
    "<Shape Id=\"2\" Name=\"B\" Type=\"Rectangle\">B\n<Nodes>"
    "<Node Id=\"0\" X=\"300\" Y=\"0\"/><Node Id=\"1\" X=\"400\" Y=\"0\"/>"
    "<Node Id=\"2\" X=\"400\" Y=\"50\"/><Node Id=\"3\" X=\"300\" Y=\"50\"/></Nodes>\n"
    "<ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/><Node Id=\"1\" Edge=\"1\" Percent=\"50\"/>"
    "<Node Id=\"2\" Edge=\"2\" Percent=\"50\"/><Node Id=\"3\" Edge=\"3\" Percent=\"50\"/></ConnectionNodes>\n"
    "</Shape>\n"
    "<Shape Id=\"4\" Name=\"K\" Type=\"Circle\" Radius=\"25\">K\n<Nodes>"
    "<Node Id=\"0\" X=\"150\" Y=\"200\"/></Nodes>\n"
    "<ConnectionNodes><Node Id=\"0\" Edge=\"0\" Percent=\"50\"/></ConnectionNodes>\n"
    "</Shape>\n"
    "<Connection Id=\"3\" Name=\"AB\">\n"
    "<ConnectionNodes><Node ShapeId=\"1\" Id=\"1\"/><Node ShapeId=\"2\" Id=\"3\"/></ConnectionNodes>\n"
    "</Connection>\n"
    "<MapInitScript>\n</MapInitScript>\n"
    "</Map>\n";

class VelmarisUndo : public EditorRunFixture {
 protected:
  VelmarisUndo() : EditorRunFixture("velmaris-undo-e2e-") {}
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The arrow tip `end` of connection `id` in the diagram file, as "x,y" the way
// the editor's automation names report it.
std::string tipOf(const std::string& path, long id, int end) {
  Map map;
  EXPECT_TRUE(map.loadMap(path.c_str()));
  map.validate();
  Connection* c = map.getConnectionById(id);
  if (!c) return "";
  const double x = end == 0 ? c->mArrow1X[0] : c->mArrow2X[0];
  const double y = end == 0 ? c->mArrow1Y[0] : c->mArrow2Y[0];
  return std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y));
}

TEST_F(VelmarisUndo, DragIsOneStepThatCtrlZTakesBackAndCtrlYRepeats) {
  const std::string diagram = file("ziehen.vlm", kDiagram);
  const Outcome out = play("move_to A 0.1\nmouse_down\nmove_to @73,47 0.3\nmove_to @143,87 0.3\nmouse_up\n"
                           "expect canvas.A.node0 90,60\n"
                           "key ctrl+z\nexpect canvas.A.node0 0,0\n"
                           "key ctrl+y\nexpect canvas.A.node0 90,60\n"
                           "key ctrl+z\nkey ctrl+shift+z\nexpect canvas.A.node0 90,60\n"
                           // The connection followed the shape both ways.
                           "key ctrl+z\nkey ctrl+z\nexpect canvas.A.node0 0,0\n"
                           "finish\n",
                           {diagram});
  EXPECT_EQ(out.exitCode, 0) << out.log;
  EXPECT_NE(out.log.find("Undo: move"), std::string::npos);
}

TEST_F(VelmarisUndo, RenameIsUndone) {
  const std::string diagram = file("name.vlm", kDiagram);
  const Outcome out = play("move_to B 0.1\nclick\nkey shift+F2\n"
                           "wait_window \"Name ändern\" 5\nwindow \"Name ändern\"\n"
                           "key ctrl+a\ntype \"Beta\"\nkey Return\n"
                           "wait_window_closed \"Name ändern\" 5\nwindow Velmaris\n"
                           "expect canvas.Beta.node0 300,0\n"
                           "key ctrl+z\nexpect canvas.B.node0 300,0\n"
                           "key ctrl+y\nexpect canvas.Beta.node0 300,0\n"
                           "finish\n",
                           {diagram});
  EXPECT_EQ(out.exitCode, 0) << out.log;
}

TEST_F(VelmarisUndo, DeletedConnectedShapeComesBackWithItsConnectionAndArrowTips) {
  const std::string diagram = file("loeschen.vlm", kDiagram);
  const std::string tip1 = tipOf(diagram, 3, 0), tip2 = tipOf(diagram, 3, 1);
  ASSERT_FALSE(tip1.empty());
  const Outcome out = play("move_to A 0.1\nclick\nkey Delete\n"
                           "key ctrl+z\nexpect canvas.A.node0 0,0\n"
                           "expect canvas.AB.arrow0 " + tip1 + "\nexpect canvas.AB.arrow1 " + tip2 + "\n"
                           "key ctrl+s\nfinish\n",
                           {diagram});
  EXPECT_EQ(out.exitCode, 0) << out.log;
  // Saved after the undo: the same diagram as before, ids and stacking order included.
  EXPECT_EQ(readFile(diagram), resaved(file("vorher.vlm", kDiagram), mWork / "vergleich.vlm"));
}

TEST_F(VelmarisUndo, EachPasteLandsOneGridStepFurtherAndUndoTakesItBack) {
  const std::string diagram = file("kopie.vlm", kDiagram);
  const Outcome out = play("move_to A 0.1\nclick\nkey ctrl+c\nkey ctrl+v\nkey ctrl+v\n"
                           // Fresh ids after the highest one of the file (4).
                           "expect canvas.#5.node0 10,10\nexpect canvas.#6.node0 20,20\n"
                           // Duplicate works on the selection: the second copy.
                           "key ctrl+d\nexpect canvas.#7.node0 30,30\n"
                           "key ctrl+z\n"
                           // Everything with its connection, through the Edit menu.
                           "key alt+b\nmove_to edit_select_all 0.1\nclick\n"
                           "key alt+b\nmove_to edit_copy 0.1\nclick\n"
                           "key alt+b\nmove_to edit_paste 0.1\nclick\n"
                           "key ctrl+s\nfinish\n",
                           {diagram});
  EXPECT_EQ(out.exitCode, 0) << out.log;
  const std::string saved = readFile(diagram);
  // A, B, K and two copies of A, then all five again (the duplicate was undone).
  EXPECT_EQ(count(saved, "<Shape "), 10) << saved;
  EXPECT_EQ(count(saved, "<Connection "), 2) << saved;
  EXPECT_EQ(count(saved, "Name=\"A\""), 6) << saved;
  EXPECT_EQ(saved, resaved(diagram, mWork / "vergleich.vlm"));
}

TEST_F(VelmarisUndo, UndoBackToTheSavedStateQuitsWithoutAQuestion) {
  const std::string diagram = file("gespeichert.vlm", kDiagram);
  const Outcome out = play("move_to A 0.1\nclick\nkey Right\nkey ctrl+s\nkey Right\n"
                           "key ctrl+z\nkey ctrl+z\nkey ctrl+y\n"
                           "expect canvas.A.node0 10,0\n"
                           // Unmodified again: Escape ends the program at once.
                           "key Escape\nwait 20\n",
                           {diagram}, false);
  EXPECT_EQ(out.exitCode, 0) << out.log;
  EXPECT_LT(out.seconds, 18.0);
  EXPECT_EQ(firstNodeOf(readFile(diagram), 0), "10,0");
}

TEST_F(VelmarisUndo, UndoPastTheSavedStateAsksAtQuit) {
  const std::string diagram = file("gespeichert.vlm", kDiagram);
  const Outcome out = play(std::string("move_to A 0.1\nclick\nkey Right\nkey ctrl+s\nkey ctrl+z\n"
                                       "expect canvas.A.node0 0,0\nkey Escape\n") +
                               "wait_window " + kQuestion + " 5\nwindow " + kQuestion +
                               "\nmove_to no 0.1\nclick\nwait 20\n",
                           {diagram}, false);
  EXPECT_EQ(out.exitCode, 0) << out.log;
  EXPECT_LT(out.seconds, 18.0);
  // "No" kept the file as it was saved.
  EXPECT_EQ(firstNodeOf(readFile(diagram), 0), "10,0");
}

}  // namespace
