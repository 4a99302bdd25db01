// A fresh Velmaris main window for one test, in a scratch folder that is the
// working directory while the test runs, with the run-time data linked in as
// it lies beside the executable.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "GuiWindow.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"
#include "global.h"

class AppFixture : public ::testing::Test {
 protected:
  std::filesystem::path oldCwd;
  std::filesystem::path tmp;
  Velmaris* app = nullptr;
  GuiWindow* root = nullptr;
  VelmarisPanel* panel = nullptr;

  // Starts the application in a new folder named after `prefix`; call it
  // through ASSERT_NO_FATAL_FAILURE.
  void startApp(const std::string& prefix) {
    namespace fs = std::filesystem;
    oldCwd = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tmp = pattern;
    fs::create_directory_symlink(fs::path(VELMARIS_RUNTIME_DIR) / "data", tmp / "data");
    fs::current_path(tmp);
    app = new Velmaris;
    ASSERT_NE(MainAppWindow, nullptr);
    root = MainAppWindow->main_window;
    panel = app->panel();
    ASSERT_NE(panel, nullptr);
  }

  // Ends the application and removes its folder, unless `keepOnFailure`
  // asks to keep the folder of a failed test for inspection.
  void stopApp(bool keepOnFailure = false) {
    delete app;
    app = nullptr;
    std::filesystem::current_path(oldCwd);
    std::error_code ec;
    if (!(keepOnFailure && HasFailure())) std::filesystem::remove_all(tmp, ec);
  }
};
