/*
 * Indexes objects by id in two places: a slot table for ids that fit it and a hash map for the
 * rest. find checks the slot first and then the map. emplace picks the place with fitsTable. When
 * the table grows, it pulls in any kept-aside ids it now covers, so each id lives in exactly one
 * place. mCount counts both places together.
 */
#include "IdIndex.h"

namespace {

constexpr std::size_t kTableStart = 1024;

}  // namespace

Object* IdIndex::find(long id) const
{
    if (id >= 0 && static_cast<std::size_t>(id) < mSlots.size()) {
        if (Object* object = mSlots[static_cast<std::size_t>(id)]) return object;
    }
    // Most diagrams have no outlying ids, so an empty map is not hashed at all.
    if (mOthers.empty()) return nullptr;
    auto it = mOthers.find(id);
    return it == mOthers.end() ? nullptr : it->second;
}

bool IdIndex::fitsTable(long id) const
{
    // With 0 objects, ids 0 to 1025 fit (1024 + 2 * 1). With 100 objects, ids up to 1225 fit.
    return id >= 0 && static_cast<std::size_t>(id) < kTableStart + 2 * (mCount + 1);
}

bool IdIndex::emplace(long id, Object* object)
{
    // A taken id changes nothing, and the count stays the same.
    if (find(id) != nullptr) return false;
    if (id >= 0 && static_cast<std::size_t>(id) < mSlots.size()) {
        mSlots[static_cast<std::size_t>(id)] = object;
    } else if (fitsTable(id)) {
        // resize grows the capacity geometrically, so counting up costs
        // amortised constant time per id.
        mSlots.resize(static_cast<std::size_t>(id) + 1, nullptr);
        mSlots[static_cast<std::size_t>(id)] = object;
        // Ids kept aside that the longer table now covers move into it, so
        // that an id is in exactly one of the two places.
        if (mOthersLow < static_cast<long>(mSlots.size())) {
            // The bound is rebuilt from the ids that stay in the map during the scan below.
            mOthersLow = LONG_MAX;
            for (auto it = mOthers.begin(); it != mOthers.end();) {
                if (it->first >= 0 && static_cast<std::size_t>(it->first) < mSlots.size()) {
                    mSlots[static_cast<std::size_t>(it->first)] = it->second;
                    it = mOthers.erase(it);
                } else {
                    if (it->first >= 0 && it->first < mOthersLow) mOthersLow = it->first;
                    ++it;
                }
            }
        }
    } else {
        mOthers.emplace(id, object);
        // Negative ids never lower the bound, because the table can never hold them.
        if (id >= 0 && id < mOthersLow) mOthersLow = id;
    }
    ++mCount;
    return true;
}

void IdIndex::erase(long id)
{
    if (id >= 0 && static_cast<std::size_t>(id) < mSlots.size() && mSlots[static_cast<std::size_t>(id)] != nullptr) {
        mSlots[static_cast<std::size_t>(id)] = nullptr;
        --mCount;
    } else if (mOthers.erase(id) > 0) {
        --mCount;
    }
}

void IdIndex::clear()
{
    // Swapping with an empty vector frees the table's memory, where clear would keep its capacity.
    std::vector<Object*>().swap(mSlots);
    mOthers.clear();
    mOthersLow = LONG_MAX;
    mCount = 0;
}
