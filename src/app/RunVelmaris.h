// The application part of the program's start: runApplication with the main window
// object Velmaris and its editor panel's diagram loader. Installed as
// EntryHooks::runApplication by main().
#pragma once

#include "RunApplication.h"

struct EntryContext;

int runVelmaris(EntryContext& ctx);

class GuiRecorder;
class Velmaris;

// Lets the recorder of "--record" name the parts of the editor's diagram and
// end the recording with checks of the diagram's state (at most 200 objects).
void connectRecorder(Velmaris* velmaris, GuiRecorder& recorder);
