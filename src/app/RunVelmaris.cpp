#include "RunVelmaris.h"

#include "EntryPoint.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"

int runVelmaris(EntryContext& ctx) {
  GuiApplication app;
  app.create = []() -> GuiEngine* {
    Velmaris* velmaris = new Velmaris;
    // The process ends when the application object is deleted.
    velmaris->setQuickExit(true);
    return velmaris;
  };
  app.loadDiagram = [](GuiEngine* engine, const std::string& path) {
    return static_cast<Velmaris*>(engine)->panel()->loadMapFile(path);
  };
  return runApplication(ctx, app);
}
