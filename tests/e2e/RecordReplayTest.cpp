// Recording a session with real X input and playing it back: velmaris runs
// with --record under the test's X server, xdotool moves the real pointer and
// presses real keys (what a person's hardware sends), and the written
// screenplay then replays under --testmode: exit 0 on the same diagram (also
// in a window of another size), exit 1 naming the first difference on a
// changed one. Where widgets and diagram parts lie on the screen is found
// first by a screenplay that points at them with tracing on.
#include "EditorRunFixture.h"

#include <map>
#include <regex>

namespace {

// Four rectangles; the fourth (#4) is never touched by the session, so a
// changed position of it is the first difference a replay finds.
std::string fixtureDiagram(int fourthX) {
  auto rect = [](int id, int x, int y) {
    const std::string X1 = std::to_string(x), X2 = std::to_string(x + 100);
    const std::string Y1 = std::to_string(y), Y2 = std::to_string(y + 50);
    return "\t<Shape Id=\"" + std::to_string(id) + "\" Name=\"R" + std::to_string(id) +
           "\" Type=\"Rectangle\" FillRed=\"0.8\" FillGreen=\"0.9\" FillBlue=\"1\" FontRed=\"0\" "
           "FontGreen=\"0\" FontBlue=\"0\" Layer=\"0\">R" + std::to_string(id) +
           "\n\t\t<Nodes>\n"
           "\t\t\t<Node Id=\"0\" X=\"" + X1 + "\" Y=\"" + Y1 + "\"/>\n"
           "\t\t\t<Node Id=\"1\" X=\"" + X2 + "\" Y=\"" + Y1 + "\"/>\n"
           "\t\t\t<Node Id=\"2\" X=\"" + X2 + "\" Y=\"" + Y2 + "\"/>\n"
           "\t\t\t<Node Id=\"3\" X=\"" + X1 + "\" Y=\"" + Y2 + "\"/>\n"
           "\t\t</Nodes>\n\t\t<ConnectionNodes>\n"
           "\t\t\t<Node Id=\"0\" Name=\"\" Edge=\"0\" Percent=\"50\"/>\n"
           "\t\t\t<Node Id=\"1\" Name=\"\" Edge=\"1\" Percent=\"50\"/>\n"
           "\t\t\t<Node Id=\"2\" Name=\"\" Edge=\"2\" Percent=\"50\"/>\n"
           "\t\t\t<Node Id=\"3\" Name=\"\" Edge=\"3\" Percent=\"50\"/>\n"
           "\t\t</ConnectionNodes>\n\t</Shape>\n";
  };
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n" + rect(1, 0, 0) + rect(2, 200, 0) +
         rect(3, 0, 150) + rect(4, fourthX, 150) + "</Map>\n";
}

struct Spot {
  int x = 0, y = 0;  // desktop coordinates
};

class RecordReplayTest : public EditorRunFixture {
 protected:
  RecordReplayTest() : EditorRunFixture("velmaris-record-") {}

  // Starts velmaris with the arguments in the work folder and returns its pid.
  pid_t start(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> all{(mDir / "velmaris").string(), "--log", mLog.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(mWork.c_str()) != 0) _exit(126);
      // No recovery copy may be offered at start.
      setenv("XDG_STATE_HOME", (mWork / "state").c_str(), 1);
      for (const std::string& e : env) putenv(strdup(e.c_str()));
      execvp(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  int wait(pid_t pid, double limit = 120) {
    const auto begin = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() > limit) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "velmaris did not end";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Outcome run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    Outcome out;
    out.exitCode = wait(start(std::move(args), env));
    out.log = readFile(mLog);
    return out;
  }

  static void xdo(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  // Gives a window the keyboard, as a window manager does for the window
  // that opens or is clicked.
  static void focus(const std::string& title) {
    const std::string command = "timeout 10 xdotool search --sync --limit 1 --name '" + title + "' windowfocus --sync";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  static void moveTo(const Spot& s) { xdo("mousemove " + std::to_string(s.x) + " " + std::to_string(s.y)); }
  static void clickAt(const Spot& s) {
    moveTo(s);
    xdo("click 1");
  }
  // A drag with real intermediate motion.
  static void dragFrom(const Spot& a, const Spot& b, int button = 1) {
    moveTo(a);
    xdo("mousedown " + std::to_string(button));
    for (int i = 1; i <= 8; ++i)
      xdo("mousemove " + std::to_string(a.x + (b.x - a.x) * i / 8) + " " + std::to_string(a.y + (b.y - a.y) * i / 8));
    xdo("mouseup " + std::to_string(button));
  }

  // Points at every name with tracing on and reads from the trace where the
  // runner's pointer went: desktop position = window position + cursor.
  std::map<std::string, Spot> probe(const std::string& diagram, const std::vector<std::string>& names,
                                    const std::string& tail) {
    std::string text = "window Velmaris\nwait 0.3\n";
    std::map<int, std::string> lineOf;
    int line = 3;
    for (const std::string& name : names) {
      text += "move_to \"" + name + "\" 0.1\nwait 0\n";
      lineOf[line + 1] = name;
      line += 2;
    }
    text += tail;
    const std::string demo = file("probe.demo", text);
    Outcome out = run({"--testmode", "--window-size", "1024x768", "--demo", demo, diagram}, {"GUI_DEMO_TRACE=1"});
    std::map<std::string, Spot> spots;
    const std::regex trace(R"(Demo-Trace Zeile (\d+): wait 0 \| .* Fenster (-?\d+),(-?\d+) \d+x\d+ \| Cursor (-?\d+),(-?\d+) auf)");
    std::istringstream in(out.log);
    std::string l;
    while (std::getline(in, l)) {
      std::smatch m;
      if (!std::regex_search(l, m, trace)) continue;
      auto it = lineOf.find(std::stoi(m[1]));
      if (it == lineOf.end()) continue;
      spots[it->second] = Spot{std::stoi(m[2]) + std::stoi(m[4]), std::stoi(m[3]) + std::stoi(m[5])};
    }
    for (const std::string& name : names) EXPECT_TRUE(spots.count(name)) << name << "\n" << out.log;
    return spots;
  }
};

TEST_F(RecordReplayTest, ASessionOfRealInputReplaysToTheSameDiagram) {
  ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed (scripts/install-deps.sh)";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb (xvfb-run)";
  const std::string diagram = file("start.vlm", fixtureDiagram(200));
  const std::string changed = file("changed.vlm", fixtureDiagram(230));

  // Where things are at the start, and where the two dialogs put their buttons.
  const std::vector<std::string> names = {
      "tool_rectangle", "tool_circle", "#1",     "#2",       "#1.conn0", "#1.conn1", "#1.conn2", "#1.conn3",
      "#3.conn0",       "#3.conn1",    "#3.conn2", "#3.conn3", "@-150,75", "@420,60", "@280,110", "@130,260"};
  std::map<std::string, Spot> at = probe(
      diagram, names,
      "move_to \"#1\"\nclick\nkey F2\nwait_window \"Beschriftung ändern\" 5\nwindow \"Beschriftung ändern\"\n"
      "move_to ok 0.1\nwait 0\nkey Escape\nwait_window_closed \"Beschriftung ändern\" 5\nwindow Velmaris\n"
      "key Right\nkey ctrl+q\nwait_window \"Ungespeicherte Änderungen\" 5\nwindow \"Ungespeicherte Änderungen\"\n"
      "move_to no 0.1\nwait 0\nclick\n");
  ASSERT_FALSE(HasFailure());
  // The dialog spots of the tail: the two "wait 0" lines after the names.
  {
    const std::regex trace(R"(Demo-Trace Zeile (\d+): wait 0 \| .* Fenster (-?\d+),(-?\d+) \d+x\d+ \| Cursor (-?\d+),(-?\d+) auf (.*))");
    std::istringstream in(readFile(mLog));
    std::string l;
    while (std::getline(in, l)) {
      std::smatch m;
      if (!std::regex_search(l, m, trace)) continue;
      const Spot s{std::stoi(m[2]) + std::stoi(m[4]), std::stoi(m[3]) + std::stoi(m[5])};
      if (m[6].str().find("\"ok\"") != std::string::npos) at["ok"] = s;
      if (m[6].str().find("\"no\"") != std::string::npos) at["no"] = s;
    }
    ASSERT_TRUE(at.count("ok") && at.count("no")) << readFile(mLog);
  }
  // The lowest connection point of #1 and the highest of #3 face each other.
  auto pick = [&](const std::string& shape, bool lowest) {
    std::string best;
    for (int i = 0; i < 4; ++i) {
      const std::string n = shape + ".conn" + std::to_string(i);
      if (best.empty() || (lowest ? at[n].y > at[best].y : at[n].y < at[best].y)) best = n;
    }
    return at[best];
  };
  const Spot fromA = pick("#1", true), toC = pick("#3", false);

  // The session, recorded.
  const fs::path recording = mWork / "sitzung.demo";
  const pid_t pid = start({"--record", recording.string(), "--window-size", "1024x768", diagram});
  ASSERT_EQ(std::system("for i in $(seq 1 100); do xdotool search --name Velmaris >/dev/null 2>&1 && exit 0; "
                        "sleep 0.1; done; exit 1"),
            0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  focus("Velmaris");
  // A rectangle and a circle, each placed with its tool.
  clickAt(at["tool_rectangle"]);
  clickAt(at["@-150,75"]);
  xdo("key Escape");
  clickAt(at["tool_circle"]);
  clickAt(at["@420,60"]);
  xdo("key Escape");
  // #2 dragged down and right.
  dragFrom(at["#2"], at["@280,110"]);
  // #1 connected to #3.
  dragFrom(fromA, toC);
  // The caption of #1 through the dialog (the keyboard follows the pointer
  // into the dialog, as on a desktop without a window manager).
  clickAt(at["#1"]);
  xdo("key F2");
  focus("Beschriftung");
  xdo("key ctrl+a");
  xdo("type --delay 60 'Neu \"1\"'");
  clickAt(at["ok"]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  focus("Velmaris");
  // Pan with the middle button, zoom with the wheel, and undo the caption.
  moveTo(at["@130,260"]);
  dragFrom(at["@130,260"], Spot{at["@130,260"].x + 40, at["@130,260"].y - 30}, 2);
  xdo("click 4");
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  xdo("key ctrl+z");
  // Quit, and do not save.
  xdo("key ctrl+q");
  focus("Ungespeicherte");
  clickAt(at["no"]);
  const int recorded = wait(pid);
  EXPECT_EQ(recorded, 0) << readFile(mLog);
  const std::string screenplay = readFile(recording);
  ASSERT_FALSE(screenplay.empty()) << readFile(mLog);
  // The README shows such a recording.
  if (const char* keep = std::getenv("VELMARIS_KEEP_RECORDING"))
    fs::copy_file(recording, keep, fs::copy_options::overwrite_existing);
  // Nothing was saved, and only the recording is left beside it.
  EXPECT_EQ(readFile(diagram), fixtureDiagram(200));
  EXPECT_FALSE(fs::exists(recording.string() + ".part"));

  // What a person can read in it.
  for (const char* expected : {"move_to tool_rectangle\nclick", "move_to tool_circle\nclick", "mouse_down\n",
                               "mouse_down middle", "wait_window \"Beschriftung ändern\" 10",
                               "wait_window_closed \"Beschriftung ändern\" 10", "type \"Neu \\\"1\\\"\"",
                               "move_to ok\nclick", "key ctrl+z", "wheel 1", "expect canvas.#4.node0 \"200,150\"",
                               "\nfinish\n"})
    EXPECT_NE(screenplay.find(expected), std::string::npos) << expected << "\n" << screenplay;
  // The quit and its question are not part of it.
  EXPECT_EQ(screenplay.find("ctrl+q"), std::string::npos) << screenplay;
  EXPECT_EQ(screenplay.find("Ungespeicherte"), std::string::npos) << screenplay;
  // A new connection (id 7 after the two new shapes) is pinned at both ends.
  EXPECT_NE(screenplay.find("expect canvas.#7.arrow0"), std::string::npos) << screenplay;

  // Played back: the same diagram results.
  Outcome same = run({"--testmode", "--window-size", "1024x768", "--demo", recording.string(), diagram});
  EXPECT_EQ(same.exitCode, 0) << same.log << "\n" << screenplay;
  EXPECT_NE(same.log.find("Testmodus: bestanden"), std::string::npos);
  EXPECT_EQ(readFile(diagram), fixtureDiagram(200));

  // In a smaller window too.
  Outcome smaller = run({"--testmode", "--window-size", "800x600", "--demo", recording.string(), diagram});
  EXPECT_EQ(smaller.exitCode, 0) << smaller.log << "\n" << screenplay;

  // Against a changed start, the first difference is named.
  Outcome differs = run({"--testmode", "--window-size", "1024x768", "--demo", recording.string(), changed});
  EXPECT_EQ(differs.exitCode, 1) << differs.log;
  EXPECT_NE(differs.log.find("\"canvas.#4.node0\" hat \"230,150\" statt \"200,150\""), std::string::npos)
      << differs.log;
}

TEST_F(RecordReplayTest, RecordingRefusesAScreenplayAndAnUnwritablePlace) {
  const std::string diagram = file("start.vlm", fixtureDiagram(200));
  const std::string demo = file("x.demo", "finish\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--record", (mWork / "a.demo").string(), "--demo", demo, diagram}, "--record und --demo schließen sich aus"},
      {{"--demo", demo, "--record", (mWork / "a.demo").string()}, "--record und --demo schließen sich aus"},
      {{"--record", (mWork / "a.demo").string(), "--testmode"}, "--record und --testmode schließen sich aus"},
      {{"--record"}, "--record braucht eine Datei"},
      {{"--record", (mWork / "fehlt" / "a.demo").string(), diagram}, "kann nicht geschrieben werden"},
      {{"--record", mWork.string(), diagram}, "kann nicht geschrieben werden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Outcome out = run(c.args);
    EXPECT_EQ(out.exitCode, 2) << out.log;
    EXPECT_NE(out.log.find(c.message), std::string::npos) << out.log;
  }
  EXPECT_FALSE(fs::exists(mWork / "a.demo"));
}

TEST_F(RecordReplayTest, ATerminationSignalStillWritesTheRecording) {
  const std::string diagram = file("start.vlm", fixtureDiagram(200));
  const fs::path recording = mWork / "kurz.demo";
  const pid_t pid = start({"--record", recording.string(), "--window-size", "1024x768", diagram});
  // Recording starts with the copy beside the target.
  for (int i = 0; i < 200 && !fs::exists(recording.string() + ".part"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGTERM);
  EXPECT_EQ(wait(pid), 0) << readFile(mLog);
  const std::string screenplay = readFile(recording);
  EXPECT_NE(screenplay.find("expect canvas.#1.node0 \"0,0\""), std::string::npos) << screenplay;
  EXPECT_NE(screenplay.find("expect canvas.#4.node0 \"200,150\"\nfinish\n"), std::string::npos) << screenplay;
  // Replays as it is.
  Outcome same = run({"--testmode", "--demo", recording.string(), diagram});
  EXPECT_EQ(same.exitCode, 0) << same.log << screenplay;
}

}  // namespace
