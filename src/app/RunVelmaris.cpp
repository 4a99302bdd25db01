#include "RunVelmaris.h"

#include "EntryPoint.h"
#include "Map.h"
#include "global.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"

int runVelmaris(EntryContext& ctx) {
  GuiApplication app;
  app.create = []() -> GuiEngine* { return new Velmaris; };
  app.loadDiagram = [](GuiEngine* engine, const std::string& path) {
    return static_cast<Velmaris*>(engine)->panel()->loadMapFile(path);
  };
  app.loadError = [](GuiEngine* engine) {
    // A failed load leaves the open diagram in place: its reason is kept by
    // the document, not by the map that is shown.
    const Document* document = static_cast<Velmaris*>(engine)->document();
    if (document) return document->loadError();
    return GlobalMap ? GlobalMap->loadError() : std::string();
  };
  return runApplication(ctx, app);
}
