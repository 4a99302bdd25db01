// The list of recently used diagram files as the settings keep it: ten entries,
// absolute paths, the most recent first, no duplicates, empty entries at the end.
// Free functions on the settings' array; the caller owns the array.
#pragma once

#include <string>

constexpr int kRecentFileCount = 10;

// Puts `path` first; an earlier entry of the same path goes away, the oldest entry
// falls off the end. An empty path changes nothing.
void recentFilesPush(std::string (&list)[kRecentFileCount], const std::string& path);

// Removes every entry of `path` and closes the gap.
void recentFilesRemove(std::string (&list)[kRecentFileCount], const std::string& path);
