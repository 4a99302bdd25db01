/*
 * Implements the export command as a two-step modal exchange. start opens a save chooser in
 * chooserFolder with proposedName. takeAnswer receives each closed dialog and clears the matching
 * pointer, which is what busy reads; it then either reopens the chooser or calls exportTo.
 * exportTo builds fixed options (scale 1, white background), runs DiagramExporter and either opens
 * the error box or stores the folder in the settings.
 */
#include "ExportCommand.h"

#include "DiagramExporter.h"
#include "Document.h"
#include "ExportOptions.h"
#include "GuiEngine.h"
#include "GuiFileDialog.h"
#include "GuiMessageBoxDialog.h"
#include "Map.h"
#include "Settings.h"
#include "corekitc.h"
#include "global.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Text after the last '/', or the whole path when there is none: "/a/b.vlm" gives "b.vlm".
std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Empty without a '/', "/" for a file at the root ("/x.png" gives "/"), else everything before the
// last '/'.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The error_code overload turns filesystem errors into false, so an unreadable path counts as no
// folder.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::u8path(path), ec);
}

}  // namespace

ExportCommand::ExportCommand(GuiEngine* engine, Document* document) : mEngine(engine), mDocument(document) {}

std::string ExportCommand::exportPath(const std::string& chosen) {
  ExportFormat format;
  // A recognised suffix keeps the path as typed: "a.svg" stays; "plan" becomes "plan.png".
  if (ExportOptions::formatFromPath(chosen, format)) return chosen;
  return chosen + ExportOptions::extension(ExportFormat::Png);
}

std::string ExportCommand::chooserFolder() const {
  if (GlobalSettings) {
    // The key may also hold a file (written by hand or by an older version).
    const std::string last = GlobalSettings->mLastExportPath;
    if (isFolder(last)) return last;
    if (!last.empty() && isFolder(folderOf(last))) return folderOf(last);
  }
  const Map* map = mDocument ? mDocument->map() : nullptr;
  if (map && !map->mFilename.empty() && isFolder(folderOf(map->mFilename))) return folderOf(map->mFilename);
  const char* home = std::getenv("HOME");
  if (home && isFolder(home)) return home;
  return "/";
}

std::string ExportCommand::proposedName() const {
  const Map* map = mDocument ? mDocument->map() : nullptr;
  std::string name = map && !map->mFilename.empty() ? baseName(map->mFilename) : std::string("Unbenannt");
  // The suffix is compared without case, so "Plan.VLM" gives "Plan"; a name of exactly four
  // characters, such as ".vlm", is kept whole.
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".vlm") == 0) name.resize(name.size() - 4);
  return name + ExportOptions::extension(ExportFormat::Png);
}

void ExportCommand::start() {
  // Blocks a second chooser while this command's dialogs or any other modal window are open.
  if (busy() || (mEngine && mEngine->mModalWindow)) return;
  if (!mDocument || !mDocument->map()) return;
  mChooser = GuiFileBox(GuiFileDialog::Mode::Save, kTitle, chooserFolder(), {".png", ".svg", ".pdf"}, proposedName());
  if (!mChooser) CK_ERROR("The file chooser cannot be shown");
}

bool ExportCommand::exportTo(const std::string& chosen) {
  const Map* map = mDocument ? mDocument->map() : nullptr;
  if (!map) return false;
  const std::string path = exportPath(chosen);
  ExportOptions options;
  options.outputPath = path;
  // The result is not checked, since exportPath has already ensured a recognised suffix.
  ExportOptions::formatFromPath(path, options.format);
  options.scale = 1.0;
  options.background = ExportBackground::White;
  DiagramExporter exporter(options);
  const ExportResult result = exporter.exportMap(*map);
  if (result.exitCode != 0) {
    // The exporter's reason is preferred; its general message is shown only when no reason is
    // given.
    const std::string reason = result.reason.empty() ? result.message : result.reason;
    CK_ERROR("Exporting to %s failed: %s", path.c_str(), reason.c_str());
    mErrorBox = GuiMessageBox("„" + baseName(path) + "“ kann nicht exportiert werden:\n" + reason, "Fehler",
                              GUI_MB_OK | GUI_MB_ICON_ERROR, -1, -1);
    return false;
  }
  CK_INFO("Exported %s (%lld x %lld)", path.c_str(), result.width, result.height);
  // Only the folder is stored, so the next chooserFolder finds it with its first test.
  if (GlobalSettings) GlobalSettings->mLastExportPath = folderOf(path);
  return true;
}

bool ExportCommand::takeAnswer(GuiObject* source, int result) {
  (void)result;
  if (!source) return false;
  if (source == mErrorBox) {
    // Clearing the pointer lets busy turn false, so start works again.
    mErrorBox = nullptr;
    return true;
  }
  if (source != mChooser) return false;
  GuiFileDialog* chooser = mChooser;
  // Cleared first so that a reopened chooser below can take its place.
  mChooser = nullptr;
  // Cancel or an empty path consumes the answer and writes nothing.
  if (!chooser->wasAccepted() || chooser->getPath().empty()) return true;
  const std::string chosen = chooser->getPath();
  const std::string path = exportPath(chosen);
  std::error_code ec;
  if (path != chosen && fs::exists(fs::u8path(path), ec)) {
    // The chooser warned about the name as typed, not about the one with ".png"
    // added, which exists: the chooser comes back with that name, so that replacing
    // the older picture takes the same confirmation as any other overwrite.
    mChooser = GuiFileBox(GuiFileDialog::Mode::Save, kTitle, folderOf(path), {".png", ".svg", ".pdf"},
                          baseName(path));
    if (!mChooser) CK_ERROR("The file chooser cannot be shown");
    return true;
  }
  // Reached when the chosen name had a suffix or the appended name does not exist yet; exportTo
  // applies exportPath again itself.
  exportTo(chosen);
  return true;
}
