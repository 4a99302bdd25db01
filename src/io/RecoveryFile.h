// Recovery files: copies of a diagram with unsaved changes, kept under
// $XDG_STATE_HOME/velmaris/ (by default ~/.local/state/velmaris/) so that a crash or a
// termination signal loses at most the last few seconds of work. One file per
// document: "<name>-<hash of its path>.vlm", and "Unbenannt.vlm" for a diagram that
// was never saved. Free functions; the map belongs to the caller.
#pragma once

#include <string>

class Map;

namespace recovery {

// The folder of recovery files: $XDG_STATE_HOME/velmaris when that variable holds an
// absolute path, else $HOME/.local/state/velmaris; empty when neither can be found.
std::string folder();

// The recovery file of `document` (an absolute path, or "" for an unnamed diagram)
// inside `folder`.
std::string fileFor(const std::string& folder, const std::string& document);

// Writes the map atomically into `file`, creating the folder (mode 0700) when
// needed. Leaves the map's file name and modified flag alone. On failure `error`
// says why.
bool write(Map& map, const std::string& file, std::string& error);

// Creates the folder of `file` (mode 0700) when it is missing; what write() does
// before it writes. On failure `error` says why.
bool prepareFolder(const std::string& file, std::string& error);

// Removes the file; a missing file is no failure.
bool remove(const std::string& file);

// True when `file` exists and is newer than `document`, or the document does not
// exist (or has no name): then the recovery file holds work the document lacks.
bool isNewer(const std::string& file, const std::string& document);

}  // namespace recovery
