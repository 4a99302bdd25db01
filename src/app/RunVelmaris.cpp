#include "RunVelmaris.h"

#include "DocumentCommands.h"
#include "EntryPoint.h"
#include "Map.h"
#include "global.h"
#include "RecoveryFile.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"

#include <csignal>
#include <cstdlib>

namespace {

// Recovery files are kept outside test mode; a test switches them on with
// VELMARIS_RECOVERY=1. VELMARIS_RECOVERY_INTERVAL (seconds) shortens the 30-second
// interval between two writes.
void setUpRecovery(const EntryContext& ctx, DocumentCommands* documents) {
  const char* wanted = std::getenv("VELMARIS_RECOVERY");
  const bool enabled = ctx.testMode ? (wanted && std::string(wanted) == "1") : !(wanted && std::string(wanted) == "0");
  if (!enabled) return;
  Uint32 intervalMs = 30000;
  if (const char* interval = std::getenv("VELMARIS_RECOVERY_INTERVAL")) {
    const double seconds = std::atof(interval);
    if (seconds > 0 && seconds <= 3600) intervalMs = static_cast<Uint32>(seconds * 1000);
  }
  documents->setRecovery(recovery::folder(), intervalMs);
}

}  // namespace

int runVelmaris(EntryContext& ctx) {
  // A save beyond a file-size limit fails with EFBIG and shows its error instead of
  // ending the program with the person's work unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  GuiApplication app;
  app.create = [&ctx]() -> GuiEngine* {
    Velmaris* velmaris = new Velmaris;
    velmaris->documents()->setStartFolder(ctx.startFolder);
    setUpRecovery(ctx, velmaris->documents());
    // The process ends when the application object is deleted.
    velmaris->setQuickExit(true);
    return velmaris;
  };
  app.loadDiagram = [](GuiEngine* engine, const std::string& path) {
    return static_cast<Velmaris*>(engine)->openAtStart(path);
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
