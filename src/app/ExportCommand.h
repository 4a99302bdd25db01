// ExportCommand: the File menu's "Exportieren..." (Ctrl+E). Asks for a file in the
// chooser (".png", ".svg", ".pdf"), draws the open diagram into it at scale 1 with the
// same exporter as the command line (written atomically), remembers the folder in the
// settings and shows the reason when the file cannot be written. Reads the document
// only: its file name, modified state and undo history stay as they were. Owned by the
// application object; the engine, the document and the settings belong to others.
// The chooser and the error box are modal and answer later through takeAnswer.
#pragma once

#include <string>

class GuiEngine;
class GuiObject;
class GuiFileDialog;
class GuiMessageBoxDialog;
class Document;

class ExportCommand {
 public:
  ExportCommand(GuiEngine* engine, Document* document);

  // Opens the chooser; does nothing while any modal dialog is open.
  void start();

  // A modal dialog has closed; true when it was the chooser or the error box of
  // this command.
  bool takeAnswer(GuiObject* source, int result);

  // Writes the open diagram into `chosen` (see exportPath). False when it cannot be
  // written; the error box then names the reason.
  bool exportTo(const std::string& chosen);

  // The file written for a chosen path: the path itself when it ends in ".png",
  // ".svg" or ".pdf" (any case), else the path with ".png" appended.
  static std::string exportPath(const std::string& chosen);

  // Where the chooser starts: the folder of the last export, else the document's
  // folder, else the home folder, else "/".
  std::string chooserFolder() const;
  // The name the chooser proposes: the document's name with ".png" in place of
  // ".vlm" ("Unbenannt.png" for a diagram without a file).
  std::string proposedName() const;

  // The chooser or the error box is open.
  bool busy() const { return mChooser || mErrorBox; }

  static constexpr const char* kTitle = "Exportieren";

 private:
  GuiEngine* mEngine;
  Document* mDocument;
  GuiFileDialog* mChooser = nullptr;
  GuiMessageBoxDialog* mErrorBox = nullptr;
};
