#include "RunApplication.h"

#include "EntryPoint.h"
#include "GuiDemoRunner.h"
#include "GuiEngine.h"
#include "GuiRecorder.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string companionDiagramPath(const std::string& screenplay) {
  std::string base = screenplay;
  const size_t dot = base.find_last_of('.');
  const size_t sep = base.find_last_of("/\\");
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) base.erase(dot);
  return base + ".vlm";
}

namespace {

// One second of screenplay lasts at most a day.
constexpr double kSmallestDemoSpeed = 1.0 / 86400.0;

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec) && !ec;
}

}  // namespace

int runApplication(EntryContext& ctx, const GuiApplication& application) {
  GuiEngine* app = nullptr;
  try {
    app = application.create();
  } catch (const GuiEngine::Error& e) {
    // No display to show the window on: the engine has told the operator;
    // nothing else is written (the settings file is not touched).
    if (e.code() == GuiEngine::Error::NoDisplay) return 1;
    throw;
  }

  // A rejected window size ends the program at once; the application object is left
  // as it is, so the settings file is not written again.
  if (!app->takeCommandLineOptions(ctx.argc, ctx.argv)) return 2;

  std::vector<std::string> files = ctx.files;
  if (files.size() > 1) {
    SDL_Log("Nur eine .vlm-Datei kann angegeben werden");
    delete app;
    return 2;
  }

  if (files.empty() && !ctx.screenplay.empty()) {
    const std::string companion = companionDiagramPath(ctx.screenplay);
    if (is_regular_file(companion)) files.push_back(companion);
  }

  bool closedWhileLoading = false;
  if (files.size() == 1 && !(application.loadDiagram && application.loadDiagram(app, files[0]))) {
    if (app->quitRequested()) {
      // The window was closed while a long load ran: an ordinary end, not a
      // failed call.
      closedWhileLoading = true;
    } else {
      const std::string reason = application.loadError ? application.loadError(app) : std::string();
      if (reason.empty())
        SDL_Log("Datei \"%s\" kann nicht geladen werden", files[0].c_str());
      else
        SDL_Log("Datei \"%s\" kann nicht geladen werden: %s", files[0].c_str(), reason.c_str());
      delete app;
      return 2;
    }
  }

  // Lives until the end of this function: the engine's destructor still talks to it.
  GuiDemoRunner runner(app);
  if (!ctx.screenplay.empty()) {
    if (!runner.load(ctx.screenplay)) {
      SDL_Log("%s", runner.error().c_str());
      delete app;
      return 2;
    }
    if (ctx.commandLine.hasOption("demo-speed")) {
      const double factor = std::atof(ctx.commandLine.getOption("demo-speed", "").c_str());
      // A factor so small that one second of screenplay would take longer
      // than a day never ends in practice: refused like one that is not positive.
      if (!(factor >= kSmallestDemoSpeed)) {
        SDL_Log("--demo-speed braucht einen positiven Faktor");
        delete app;
        return 2;
      }
      runner.setSpeed(factor);
    }
    if (!closedWhileLoading) app->setDemoRunner(&runner);
  }

  // "--record": the session is written when the main loop ends, before the
  // diagram goes away with the application object.
  GuiRecorder recorder(app);
  bool recordingFailed = false;
  if (!ctx.recordFile.empty()) {
    std::string error;
    if (!recorder.open(ctx.recordFile, error)) {
      SDL_Log("%s", error.c_str());
      delete app;
      return 2;
    }
    if (application.prepareRecorder) application.prepareRecorder(app, recorder);
    if (!closedWhileLoading) app->setRecorder(&recorder);
  }

  if (!closedWhileLoading) app->run();
  if (!ctx.recordFile.empty()) {
    app->setRecorder(nullptr);
    recordingFailed = !recorder.finish();
  }
  delete app;
  if (recordingFailed) return 1;

  if (runner.state() == GuiDemoRunner::Failed) return 1;
  if (ctx.testMode) {
    const bool finished = runner.state() == GuiDemoRunner::Finished;
    SDL_Log("Testmodus: %s", finished ? "bestanden" : "nicht zu Ende gespielt");
    return finished ? 0 : 1;
  }
  return 0;
}
