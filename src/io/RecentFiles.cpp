/*
 * Each change rebuilds the recent-file array: the kept non-empty entries are gathered into a
 * vector, which refill copies back in order, padding the rest with empty strings.
 */
#include "RecentFiles.h"

#include <vector>

namespace {

// Rewrites the list from `entries`: non-empty ones first, the rest empty.
void refill(std::string (&list)[kRecentFileCount], const std::vector<std::string>& entries) {
    for (int i = 0; i < kRecentFileCount; ++i)
        list[i] = i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)] : std::string();
}

}  // namespace

void recentFilesPush(std::string (&list)[kRecentFileCount], const std::string& path) {
    if (path.empty()) return;
    // With ten other entries the vector holds eleven, and refill drops the last, the oldest.
    std::vector<std::string> entries{path};
    for (const std::string& entry : list)
        if (!entry.empty() && entry != path) entries.push_back(entry);
    refill(list, entries);
}

void recentFilesRemove(std::string (&list)[kRecentFileCount], const std::string& path) {
    std::vector<std::string> entries;
    for (const std::string& entry : list)
        if (!entry.empty() && entry != path) entries.push_back(entry);
    refill(list, entries);
}
