// Runs the built editor end to end: each test gets a temporary folder with a
// copy of velmaris beside its run-time data (the program's own folder) and a
// work folder for the person's files; play() starts the program there on a
// screenplay and returns its exit code, run time and log. Shared by the
// end-to-end suites that drive the editor through screenplays.
#pragma once

#include "Map.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

inline const char* const kQuestion = "\"Ungespeicherte Änderungen\"";

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What the map's writer makes of a diagram file: loaded and saved again.
inline std::string resaved(const fs::path& file, const fs::path& scratch) {
  Map map;
  EXPECT_TRUE(map.loadMap(file.c_str()));
  EXPECT_TRUE(map.saveMap(scratch.c_str()));
  return readFile(scratch);
}

struct Outcome {
  int exitCode = -1;
  double seconds = 0;
  std::string log;
};

class EditorRunFixture : public ::testing::Test {
 protected:
  // prefix names the test program in the temporary folder of each test.
  explicit EditorRunFixture(const char* prefix) : mFolderPrefix(prefix) {}

  const char* mFolderPrefix;
  fs::path mDir;   // the program's own folder: velmaris, data/, velmaris.ini
  fs::path mWork;  // the person's folder: diagrams, screenplays, the log
  fs::path mLog;
  std::vector<std::string> mEnv;        // NAME=VALUE added to the program's environment
  std::vector<std::string> mPrefix;     // command run in front of the program
  std::string mWaitForScene;            // send SIGTERM once this scene has started
  fs::path mScenes;

  void SetUp() override {
    mDir = fs::temp_directory_path() /
           (mFolderPrefix + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::error_code ec;
    fs::remove_all(mDir, ec);
    mWork = mDir / "work";
    fs::create_directories(mWork);
    fs::copy_file(VELMARIS_EXE, mDir / "velmaris");
    fs::permissions(mDir / "velmaris", fs::perms::owner_all, fs::perm_options::add);
    fs::create_directory_symlink(fs::path(VELMARIS_RUNTIME_DIR) / "data", mDir / "data");
    mLog = mWork / "log.txt";
    mScenes = mWork / "scenes.txt";
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) {
      fs::permissions(mWork / "nur-lesen", fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(mDir, ec);
    }
  }

  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(mWork / name, std::ios::binary) << text;
    return (mWork / name).string();
  }
  void writeSettings(const std::string& pathSection) {
    std::ofstream(mDir / "velmaris.ini", std::ios::binary) << "[Path]\n" << pathSection;
  }

  // Plays the screenplay (test mode unless told otherwise) on the given arguments.
  Outcome play(const std::string& screenplay, std::vector<std::string> args, bool testMode = true) {
    const std::string demo = file("play.demo", "window Velmaris\nwait 0.3\n" + screenplay);
    std::vector<std::string> all = mPrefix;
    all.push_back((mDir / "velmaris").string());
    all.insert(all.end(), {"--log", mLog.string()});
    if (testMode) all.push_back("--testmode");
    all.insert(all.end(), {"--demo", demo});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::error_code ec;
    fs::remove(mScenes, ec);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(mWork.c_str()) != 0) _exit(126);
      setenv("GUI_DEMO_SCENES", mScenes.c_str(), 1);
      for (const std::string& e : mEnv) putenv(const_cast<char*>(e.c_str()));
      execvp(argv[0], argv.data());
      _exit(127);
    }
    Outcome out;
    int status = 0;
    bool signalled = false;
    for (;;) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!signalled && !mWaitForScene.empty() && readFile(mScenes).find(mWaitForScene) != std::string::npos) {
        kill(pid, SIGTERM);
        signalled = true;
      }
      if (t > 120) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "velmaris did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.log = readFile(mLog);
    return out;
  }
};

// The n-th "<Node Id=\"0\" X=.. Y=..>" of a file as "x,y" (shapes in file order).
inline std::string firstNodeOf(const std::string& text, int shape) {
  size_t at = 0;
  for (int i = 0; i <= shape; ++i) {
    at = text.find("<Shape ", at);
    if (at == std::string::npos) return "";
    ++at;
  }
  const size_t node = text.find("<Node Id=\"0\" X=\"", at);
  if (node == std::string::npos) return "";
  const size_t x = node + 16;
  const size_t xEnd = text.find('"', x);
  const size_t y = text.find("Y=\"", xEnd) + 3;
  return text.substr(x, xEnd - x) + "," + text.substr(y, text.find('"', y) - y);
}
