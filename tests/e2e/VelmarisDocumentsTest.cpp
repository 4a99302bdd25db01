// End-to-end: keeping documents. The real program velmaris, copied into a temporary
// folder beside its run-time data, plays screenplays that save, open, delete, quit
// with unsaved changes and recover after a termination signal. The verdict comes
// from the exit code, the log, the settings file and the diagram files it wrote.
// Needs a display (Xvfb).
#include "EditorRunFixture.h"
#include "Map.h"
#include "ShapeRectangle.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// The "Path" entries of a settings file.
std::map<std::string, std::string> pathSettings(const std::string& ini) {
  // Each line is split at its first " = ": the text before becomes the key and the rest the value,
  // so "RecentFile1 = /w/b.vlm" gives key "RecentFile1" and value "/w/b.vlm". Section headers and
  // blank lines lack the separator and are skipped. A key that appears twice keeps its last value.
  std::map<std::string, std::string> out;
  std::istringstream in(ini);
  std::string line;
  while (std::getline(in, line)) {
    // The search is for the first " = " only, so a value that itself contains " = " stays whole.
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return out;
}

// Everything the tests call (play, file, readFile, mWork, mEnv, mPrefix and the rest) comes from
// EditorRunFixture; this class only passes it the name prefix.
class VelmarisDocuments : public EditorRunFixture {
 protected:
  VelmarisDocuments() : EditorRunFixture("velmaris-docs-e2e-") {}
};

TEST_F(VelmarisDocuments, DrawSaveIntoAChosenFolderAndStartAgainOnTheFile) {
  // The folder must exist before the screenplay types its path into the save dialog.
  fs::create_directory(mWork / "ziel");
  const fs::path saved = mWork / "ziel" / "neu.vlm";
  // The sample diagram: #1 moves one step right, a rectangle is drawn with the tool.
  const Outcome out = play("move_to #1 0.1\nclick\nkey Right\nexpect canvas.#1.node0 20,10\n"
                           "move_to tool_rectangle 0.1\nclick\nmove_to @420,300 0.1\nclick\n"
                           "key ctrl+s\n"
                           "wait_window \"Speichern unter\" 5\nwindow \"Speichern unter\"\n"
                           "set path " + (mWork / "ziel").string() + "\nmove_to path 0.1\nclick\nkey Return\n"
                           "move_to filename 0.1\nclick\ntype neu\nkey Return\n"
                           "wait_window_closed \"Speichern unter\" 5\nwindow Velmaris\n"
                           "finish\n",
                           {});
  // Exit code 0 means the screenplay reached "finish".
  EXPECT_EQ(out.exitCode, 0) << out.log;
  ASSERT_TRUE(fs::exists(saved)) << out.log;
  const std::string bytes = readFile(saved);
  // The written file must equal what resaved gives for it at wieder.vlm, so saving and saving
  // again give the same bytes.
  EXPECT_EQ(bytes, resaved(saved, mWork / "wieder.vlm"));
  const std::string drawn = firstNodeOf(bytes, 0);  // the drawn rectangle lies on top
  ASSERT_FALSE(drawn.empty()) << bytes;

  // A second run starts on the saved file. The step right on #1 (20,10) must have been kept, and
  // #4, the drawn rectangle, must lie where its first node was written in the file.
  const Outcome again = play("expect canvas.#1.node0 20,10\nexpect canvas.#2.node0 180,180\n"
                             "expect canvas.#4.node0 " + drawn + "\nfinish\n",
                             {saved.string()});
  EXPECT_EQ(again.exitCode, 0) << again.log;
  // The settings file lies in mDir, beside the program copy, not in the work folder.
  auto ini = pathSettings(readFile(mDir / "velmaris.ini"));
  EXPECT_EQ(ini["RecentFile1"], saved.string());
}

// Escape on a modified diagram that has no name brings up the question. Yes leads to the save
// dialog, and cancelling that must return to the editor with the edit (#1 one step down, 10,20)
// still there.
TEST_F(VelmarisDocuments, YesOnAnUnnamedDiagramAsksForAName) {
  const Outcome out = play(std::string("move_to #1 0.1\nclick\nkey Down\nkey Escape\n") +
                               "wait_window " + kQuestion + " 5\nwindow " + kQuestion + "\nmove_to yes 0.1\nclick\n" +
                               "wait_window \"Speichern unter\" 5\nwindow \"Speichern unter\"\n"
                               "move_to cancel 0.1\nclick\nwait_window_closed \"Speichern unter\" 5\n"
                               // The name was not given: the program goes on with the diagram.
                               "window Velmaris\nexpect canvas.#1.node0 10,20\nfinish\n",
                           {});
  EXPECT_EQ(out.exitCode, 0) << out.log;
}

// Cancel on the question must keep the edit, and a second Escape answered with No must end the
// program.
TEST_F(VelmarisDocuments, EscapeAfterAnEditAsksCancelStaysNoQuitsWithoutWriting) {
  const std::string diagram = file("plan.vlm", kDiagram);
  const Outcome out = play(
      std::string("move_to A 0.1\nclick\nkey Right\nexpect canvas.A.node0 10,0\n"
                  "key Escape\n") +
          "wait_window " + kQuestion + " 5\nwindow " + kQuestion + "\nmove_to cancel 0.1\nclick\n" +
          "wait_window_closed " + kQuestion + " 5\nwindow Velmaris\n"
          "expect canvas.A.node0 10,0\n"
          "key Escape\n" +
          "wait_window " + kQuestion + " 5\nwindow " + kQuestion + "\nmove_to no 0.1\nclick\n" +
          // No "finish": only the answer No can end this run.
          "wait 20\n",
      {diagram}, false);
  // The run ends well before the 20-second wait would run out, so only the No answer can have
  // ended it, and it ends with 0.
  EXPECT_EQ(out.exitCode, 0) << out.log;
  EXPECT_LT(out.seconds, 18.0);
  // Quitting with No leaves the diagram byte for byte as it was.
  EXPECT_EQ(readFile(diagram), kDiagram);
  // Nothing else was written beside the diagram.
  std::vector<std::string> names;
  // The listing is sorted so the comparison does not depend on the order the directory returns.
  // Any backup or temporary file would add a fifth name.
  for (const auto& entry : fs::directory_iterator(mWork)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"log.txt", "plan.vlm", "play.demo", "scenes.txt"}));
}

// A is deleted with Delete and the circle K with BackSpace, each followed by Ctrl+S.
TEST_F(VelmarisDocuments, DeleteRemovesTheShapeWithItsConnectionAndCtrlSSavesIt) {
  const std::string diagram = file("loeschen.vlm", kDiagram);
  const Outcome out = play("move_to A 0.1\nclick\nkey Delete\nkey ctrl+s\n"
                           // Ctrl+S did not pan: B is where it was.
                           "expect canvas.B.node0 300,0\n"
                           // Off the circle's centre, where its connection point sits.
                           "move_to @160,225 0.1\nclick\nkey BackSpace\nkey ctrl+s\nfinish\n",
                           {diagram});
  EXPECT_EQ(out.exitCode, 0) << out.log;
  const std::string saved = readFile(diagram);
  // Deleting A must also remove the connection AB, since B is the only shape that stays.
  EXPECT_EQ(saved.find("Name=\"A\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Name=\"K\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("<Connection "), std::string::npos) << saved;
  EXPECT_NE(saved.find("Name=\"B\""), std::string::npos) << saved;
  // The bytes are exactly what the diagram writer produces.
  EXPECT_EQ(saved, resaved(diagram, mWork / "neu.vlm"));
}

// The settings are seeded so that the second file is already in the recent list before the program
// starts on the first file.
TEST_F(VelmarisDocuments, RecentListFollowsOpenAndSave) {
  const std::string first = file("erste.vlm", kDiagram);
  const std::string second = file("zweite.vlm", kDiagram);
  writeSettings("RecentFile1 = " + second + "\n");
  // Started on the first file, the list reads: erste, zweite. Opening the second
  // entry and saving it puts it first.
  const Outcome out = play("key alt+d\nkey u\nkey 2\nwait_command menu recent2 2\n"
                           "move_to B 0.1\nclick\nkey Down\nkey ctrl+s\nfinish\n",
                           {first});
  EXPECT_EQ(out.exitCode, 0) << out.log;
  auto ini = pathSettings(readFile(mDir / "velmaris.ini"));
  EXPECT_EQ(ini["RecentFile1"], second);
  EXPECT_EQ(ini["RecentFile2"], first);
  // operator[] gives "" both for a missing key and for an empty value, so either way there is no
  // third entry.
  EXPECT_EQ(ini["RecentFile3"], "");
  EXPECT_EQ(ini["LastMapFilename"], second);
  EXPECT_EQ(ini["LastOpenPath"], mWork.string());
  EXPECT_EQ(ini["LastSavePath"], mWork.string());
  // The step down on B (Y from 0 to 10) was saved into the second file, while the first file is
  // untouched.
  EXPECT_NE(readFile(second).find("Y=\"10\""), std::string::npos);
  EXPECT_EQ(readFile(first), kDiagram);
}

TEST_F(VelmarisDocuments, BrokenFileShowsTheMessageAndKeepsTheDiagram) {
  const std::string good = file("gut.vlm", kDiagram);
  // The file stops inside an unclosed Shape element, so opening it must fail as not well-formed
  // XML.
  const std::string broken = file("kaputt.vlm", "<Map><Shape Id=\"1\" Type=\"Rectangle\">");
  writeSettings("RecentFile1 = " + broken + "\n");
  // The broken file is opened as recent entry 2. The error dialog is confirmed, and the diagram
  // loaded at start must still be shown.
  const Outcome out = play("key alt+d\nkey u\nkey 2\n"
                           "wait_window Fehler 5\nwindow Fehler\nmove_to ok 0.1\nclick\n"
                           "wait_window_closed Fehler 5\nwindow Velmaris\n"
                           "expect canvas.A.node0 0,0\nexpect canvas.K 175,225\nfinish\n",
                           {good});
  EXPECT_EQ(out.exitCode, 0) << out.log;
  EXPECT_NE(out.log.find("Opening " + broken + " failed: not well-formed"), std::string::npos) << out.log;
}

TEST_F(VelmarisDocuments, SaveIntoAReadOnlyFolderShowsTheErrorAndKeepsTheDocumentModified) {
  fs::create_directory(mWork / "nur-lesen");
  const std::string diagram = (mWork / "nur-lesen" / "fest.vlm").string();
  std::ofstream(diagram, std::ios::binary) << kDiagram;
  // The root check is needed because root can write into a folder without write permission, so the
  // save would not fail.
  if (geteuid() == 0) {
    // Root writes into any folder: the program runs as nobody instead, with a copy of
    // the display's key it can read.
    for (const fs::path& p : {mDir, mWork}) fs::permissions(p, fs::perms::all);
    fs::permissions(mDir / "velmaris", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    // The log and play.demo are created here and made world-writable so that the process running
    // as nobody can write them.
    std::ofstream(mLog) << "";
    fs::permissions(mLog, fs::perms::all);
    file("play.demo", "");
    fs::permissions(mWork / "play.demo", fs::perms::all);
    // The copied display key is readable by others, and XAUTHORITY points at the copy so the
    // process can still open the display.
    if (const char* xauth = std::getenv("XAUTHORITY")) {
      fs::copy_file(xauth, mDir / "Xauthority");
      fs::permissions(mDir / "Xauthority", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
      mEnv.push_back("XAUTHORITY=" + (mDir / "Xauthority").string());
    }
    mEnv.push_back("HOME=" + mWork.string());
    mPrefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  }
  // The folder gets read and execute rights only, for everyone, so writing there is denied while
  // reading the diagram still works.
  fs::permissions(mWork / "nur-lesen", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // After the failed save, Escape must still bring up the question, which shows that the document
  // is still counted as modified.
  const Outcome out = play(std::string("move_to A 0.1\nclick\nkey Right\nkey ctrl+s\n"
                                       "wait_window Fehler 5\nwindow Fehler\nmove_to ok 0.1\nclick\n"
                                       "wait_window_closed Fehler 5\nwindow Velmaris\n"
                                       // Still modified: Escape asks.
                                       "key Escape\n") +
                               "wait_window " + kQuestion + " 5\nfinish\n",
                           {diagram});
  EXPECT_EQ(out.exitCode, 0) << out.log;
  // The log must carry the system's reason for the failed write.
  EXPECT_NE(out.log.find("failed: Permission denied"), std::string::npos) << out.log;
  EXPECT_EQ(readFile(diagram), kDiagram);
}

TEST_F(VelmarisDocuments, SaveBeyondAFileSizeLimitShowsTheErrorAndKeepsTheWork) {
  // A diagram of about 100 KB (its shapes piled up in view, "A" on top), and a process that may not write files beyond 32 KB:
  // the write fails part-way, the program goes on and shows why.
  const fs::path diagram = mWork / "gross.vlm";
  {
    // The 150 rectangles form 15 columns and 10 rows in steps of 10. For example, i = 16 gives
    // (10,10)-(110,60). Each one has a long caption so the file grows large.
    Map map;
    for (int i = 0; i < 150; ++i)
      map.addRectangle((i % 15) * 10, (i / 15) * 10, (i % 15) * 10 + 100, (i / 15) * 10 + 50)->setCaption("eine Beschriftung, lang genug für die Datei");
    map.mMapLayer[0]->mShapes[0]->mName = "A";
    ASSERT_TRUE(map.saveMap(diagram.c_str()));
  }
  const std::string before = readFile(diagram);
  // Over 64 KiB is more than twice the 32768-byte limit, so the save cannot fit under the limit
  // and fails part-way.
  ASSERT_GT(before.size(), 65536u);
  // prlimit limits the size of any file the program writes to 32768 bytes.
  mPrefix = {"prlimit", "--fsize=32768", "--"};
  const Outcome out = play(std::string("move_to A 0.1\nclick\nkey Right\nkey ctrl+s\n"
                                       "wait_window Fehler 5\nwindow Fehler\nmove_to ok 0.1\nclick\n"
                                       "wait_window_closed Fehler 5\nwindow Velmaris\n"
                                       // Still modified: Escape asks.
                                       "key Escape\n") +
                               "wait_window " + kQuestion + " 5\nfinish\n",
                           {diagram.string()});
  EXPECT_EQ(out.exitCode, 0) << out.log.substr(0, 4000);
  // The failed save must leave the original bytes untouched.
  EXPECT_EQ(readFile(diagram), before);
  // No temporary file is left beside it.
  size_t entries = 0;
  // Only names with something after "gross.vlm." are counted. The diagram itself, "gross.vlm", has
  // no trailing dot and does not match.
  for (const auto& entry : fs::directory_iterator(mWork)) entries += entry.path().filename().string().find(
                                                                           "gross.vlm.") != std::string::npos;
  EXPECT_EQ(entries, 0u);
}

TEST_F(VelmarisDocuments, TerminationSignalLeavesARecoveryFileThatTheNextStartOffers) {
  const std::string diagram = file("rettung.vlm", kDiagram);
  const fs::path state = mWork / "state";
  // This replaces any earlier environment entries with the recovery switch and a state folder
  // inside the work folder.
  mEnv = {"VELMARIS_RECOVERY=1", "XDG_STATE_HOME=" + state.string()};
  // The name matches the scene the screenplay announces after the edit, just before its 60-second
  // wait.
  mWaitForScene = "bearbeitet";
  const Outcome first = play("move_to A 0.1\nclick\nkey Right\nexpect canvas.A.node0 10,0\n"
                             "scene bearbeitet\nwait 60\n",
                             {diagram});
  // Ending in under 50 seconds shows the run was stopped from outside during the 60-second wait.
  EXPECT_LT(first.seconds, 50.0) << first.log;
  EXPECT_EQ(readFile(diagram), kDiagram) << "the signal does not save the document";
  std::vector<fs::path> copies;
  std::error_code ec;
  // The error_code overload turns a missing folder into no entries instead of an exception, so the
  // assertion below reports a count of 0.
  for (const auto& entry : fs::directory_iterator(state / "velmaris", ec)) copies.push_back(entry.path());
  ASSERT_EQ(copies.size(), 1u) << first.log;
  // rfind with position 0 can only match at the start, so this is a prefix test for "rettung-".
  EXPECT_EQ(copies[0].filename().string().rfind("rettung-", 0), 0u) << copies[0];
  // The recovery copy must hold the edit, which moved A to X = 10.
  EXPECT_NE(readFile(copies[0]).find("X=\"10\""), std::string::npos);

  // The second run plays to its finish, so it needs no scene to wait for.
  mWaitForScene.clear();
  // Started on the same file, the program must offer the recovery dialog. Yes brings back the edit
  // that was never saved.
  const Outcome second = play("wait_window Wiederherstellen 5\nwindow Wiederherstellen\n"
                              "move_to yes 0.1\nclick\nwait_window_closed Wiederherstellen 5\n"
                              "window Velmaris\nexpect canvas.A.node0 10,0\nfinish\n",
                              {diagram});
  EXPECT_EQ(second.exitCode, 0) << second.log;
  EXPECT_EQ(readFile(diagram), kDiagram) << "restoring does not save";
  // Restoring must leave the recovery copy in place, since the restored changes are still unsaved.
  EXPECT_TRUE(fs::exists(copies[0])) << "the changes are still unsaved";
}

}  // namespace
