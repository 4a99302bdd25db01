// End-to-end: "Exportieren..." of the File menu. The real program velmaris, copied into
// a temporary folder beside its run-time data, plays screenplays that open the menu,
// type a name into the chooser and export; the verdict comes from the exit code, the
// log, the settings file and the pictures it wrote, compared with the command-line
// export of the same diagram. Needs a display (Xvfb).
#include "EditorRunFixture.h"
#include "PngTestReader.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Rectangles A and B joined by a connection, and a circle K.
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

std::map<std::string, std::string> pathSettings(const std::string& ini) {
  std::map<std::string, std::string> out;
  std::istringstream in(ini);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return out;
}

// The chooser, already open, pointed at `folder`, the proposed name replaced by `name`.
std::string chooseInChooser(const fs::path& folder, const std::string& name) {
  return "wait_window Exportieren 5\nwindow Exportieren\n"
         "set path " + folder.string() + "\nmove_to path 0.1\nclick\nkey Return\n"
         "move_to filename 0.1\nclick\nkey ctrl+a\ntype " + name + "\nkey Return\n"
         "wait_window_closed Exportieren 5\n";
}

class VelmarisExportMenu : public EditorRunFixture {
 protected:
  VelmarisExportMenu() : EditorRunFixture("velmaris-export-menu-e2e-") {}

  // The command-line export of a diagram file; its exit code.
  int exportByCommandLine(const fs::path& diagram, const fs::path& out) {
    const pid_t pid = fork();
    if (pid == 0) {
      unsetenv("DISPLAY");
      execl((mDir / "velmaris").c_str(), "velmaris", "--log", (mWork / "cli.log").c_str(), "--export",
            out.c_str(), diagram.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(VelmarisExportMenu, MenuExportWritesTheCommandLinesPictureAndLeavesTheDocumentAlone) {
  const fs::path pictures = mWork / "bilder";
  fs::create_directory(pictures);
  // The sample diagram, unnamed: exported through the menu; afterwards Ctrl+S still
  // asks for a name, and the sample is saved so that the command line can export it.
  const Outcome first = play("key alt+d\nmove_to file_export 0.1\nclick\n" + chooseInChooser(pictures, "skizze") +
                                 "window Velmaris\nkey ctrl+s\n"
                                 "wait_window \"Speichern unter\" 5\nwindow \"Speichern unter\"\n"
                                 "set path " + mWork.string() + "\nmove_to path 0.1\nclick\nkey Return\n"
                                 "move_to filename 0.1\nclick\nkey ctrl+a\ntype probe\nkey Return\n"
                                 "wait_window_closed \"Speichern unter\" 5\nwindow Velmaris\nfinish\n",
                             {});
  ASSERT_EQ(first.exitCode, 0) << first.log;
  ASSERT_TRUE(fs::exists(pictures / "skizze.png")) << first.log;
  ASSERT_TRUE(fs::exists(mWork / "probe.vlm")) << first.log;
  ASSERT_EQ(exportByCommandLine(mWork / "probe.vlm", mWork / "probe.png"), 0) << readFile(mWork / "cli.log");
  EXPECT_EQ(readFile(pictures / "skizze.png"), readFile(mWork / "probe.png"));
  auto ini = pathSettings(readFile(mDir / "velmaris.ini"));
  EXPECT_EQ(ini["LastExportPath"], pictures.string());
  EXPECT_EQ(ini["LastMapFilename"], (mWork / "probe.vlm").string());

  // A named diagram: Ctrl+E starts in the last export's folder with the diagram's
  // name; after the export Escape ends the program without asking, so the document
  // is unchanged. No "finish": only that quit ends this run in time.
  const std::string plan = file("plan.vlm", kDiagram);
  const Outcome second = play("key ctrl+e\nwait_window Exportieren 5\nwindow Exportieren\n"
                              "expect path " + pictures.string() + "\nexpect filename plan.png\n"
                              "move_to ok 0.1\nclick\nwait_window_closed Exportieren 5\n"
                              "window Velmaris\nkey Escape\nwait 20\n",
                              {plan}, false);
  EXPECT_EQ(second.exitCode, 0) << second.log;
  EXPECT_LT(second.seconds, 18.0) << second.log;
  EXPECT_EQ(second.log.find("Ungespeicherte"), std::string::npos) << second.log;
  EXPECT_EQ(readFile(plan), kDiagram);
  ASSERT_EQ(exportByCommandLine(plan, mWork / "cli.png"), 0) << readFile(mWork / "cli.log");
  EXPECT_EQ(readFile(pictures / "plan.png"), readFile(mWork / "cli.png"));
  // The picture: 20 units of white margin around the drawing, ink inside.
  long long inked = 0;
  std::vector<uint8_t> corner;
  const PngTestPicture pic = readPngRows((pictures / "plan.png").string(),
                                         [&](long long y, const uint8_t* rgba, long long w) {
                                           if (y == 0) corner.assign(rgba, rgba + 4);
                                           for (long long x = 0; x < w; ++x)
                                             if (rgba[4 * x] < 128) ++inked;
                                         });
  ASSERT_TRUE(pic.ok);
  EXPECT_GT(pic.width, 400 + 40);
  EXPECT_GT(pic.height, 250 + 40);
  EXPECT_EQ(corner, (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_GT(inked, 500);
  ini = pathSettings(readFile(mDir / "velmaris.ini"));
  EXPECT_EQ(ini["RecentFile1"], plan);
  EXPECT_EQ(ini["RecentFile2"], (mWork / "probe.vlm").string());
}

TEST_F(VelmarisExportMenu, UnwritableFolderShowsTheErrorAndLeavesNoFile) {
  fs::create_directory(mWork / "nur-lesen");
  if (geteuid() == 0) {
    // Root writes into any folder: the program runs as nobody instead, with a copy of
    // the display's key it can read.
    for (const fs::path& p : {mDir, mWork}) fs::permissions(p, fs::perms::all);
    fs::permissions(mDir / "velmaris", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(mLog) << "";
    fs::permissions(mLog, fs::perms::all);
    file("play.demo", "");
    fs::permissions(mWork / "play.demo", fs::perms::all);
    if (const char* xauth = std::getenv("XAUTHORITY")) {
      fs::copy_file(xauth, mDir / "Xauthority");
      fs::permissions(mDir / "Xauthority", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
      mEnv.push_back("XAUTHORITY=" + (mDir / "Xauthority").string());
    }
    mEnv.push_back("HOME=" + mWork.string());
    mPrefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  }
  fs::permissions(mWork / "nur-lesen", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string plan = file("plan.vlm", kDiagram);
  const Outcome out = play("key ctrl+e\n" + chooseInChooser(mWork / "nur-lesen", "bild") +
                               "wait_window Fehler 5\nwindow Fehler\nmove_to ok 0.1\nclick\n"
                               "wait_window_closed Fehler 5\nwindow Velmaris\n"
                               // The program goes on: the chooser opens again.
                               "key ctrl+e\nwait_window Exportieren 5\nwindow Exportieren\n"
                               "move_to cancel 0.1\nclick\nwait_window_closed Exportieren 5\nfinish\n",
                           {plan});
  EXPECT_EQ(out.exitCode, 0) << out.log;
  EXPECT_NE(out.log.find("Exporting to " + (mWork / "nur-lesen" / "bild.png").string() +
                         " failed: Permission denied"),
            std::string::npos)
      << out.log;
  EXPECT_TRUE(fs::is_empty(mWork / "nur-lesen"));
  EXPECT_EQ(readFile(plan), kDiagram);
}

}  // namespace
