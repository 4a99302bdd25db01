#include "RunVelmaris.h"

#include "DocumentCommands.h"
#include "EntryPoint.h"
#include "GuiRecorder.h"
#include "Map.h"
#include "global.h"
#include "RecoveryFile.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"

#include <cstdlib>

namespace {

// Objects whose state the closing block of a recording checks, at most.
constexpr size_t kRecordedChecks = 200;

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

void connectRecorder(Velmaris* velmaris, GuiRecorder& recorder) {
  VelmarisPanel* panel = velmaris ? velmaris->panel() : nullptr;
  if (!panel) return;
  // The diagram names what lies under the pointer; everything else the
  // toolkit names itself.
  recorder.setResolver([panel](GuiObject* object, int x, int y, GuiRecorder::Purpose purpose,
                               GuiRecorder::Target& out) {
    if (object != panel) return false;
    out.text = panel->recordTarget(x, y, purpose == GuiRecorder::Purpose::Click, out.cellX, out.cellY);
    out.kind = !out.text.empty() && out.text[0] == '@' ? GuiRecorder::Target::Point : GuiRecorder::Target::Name;
    return true;
  });
  recorder.setClosingChecks([panel]() { return panel->closingChecks(kRecordedChecks); });
  if (MainAppWindow) recorder.setMainTitle(MainAppWindow->title);
}

int runVelmaris(EntryContext& ctx) {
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
  app.prepareRecorder = [&ctx](GuiEngine* engine, GuiRecorder& recorder) {
    std::vector<std::string> header = {"Aufgenommen mit velmaris --record"};
    header.push_back("Ausgangsdiagramm: " +
                     (ctx.files.empty() ? std::string("keines (das Beispiel eines neuen Fensters)") : ctx.files[0]));
    header.push_back("Abspielen: velmaris --testmode --demo " + ctx.recordFile +
                     (ctx.files.empty() ? std::string() : " " + ctx.files[0]));
    recorder.setHeader(header);
    connectRecorder(static_cast<Velmaris*>(engine), recorder);
  };
  return runApplication(ctx, app);
}
