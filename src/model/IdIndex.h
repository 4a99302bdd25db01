// IdIndex: the map's index of shapes and connections by id. Ids are handed
// out counting up from 1 and files number their objects the same way, so the
// index is a table with a slot per id, with a hash table beside it only for
// the odd id far beyond the others (or below 0). A slot is 8 bytes, where a
// node-based hash map spends 40 on every object of a large diagram.
#pragma once

#include <climits>
#include <cstddef>
#include <unordered_map>
#include <vector>

class Object;

class IdIndex {
public:
    // The object indexed under id, or null.
    Object* find(long id) const;
    // Indexes object under id unless the id is taken; true when it was added.
    bool emplace(long id, Object* object);
    // Drops the entry of id, if any.
    void erase(long id);
    void clear();
    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }

private:
    // Whether id gets a slot in the table: a table at most about twice as
    // long as there are objects (plus a small start) keeps a stray huge id
    // from costing a slot for every id below it.
    bool fitsTable(long id) const;

    // mSlots[id] for 0 <= id < mSlots.size(); null where no object has it.
    std::vector<Object*> mSlots;
    // Ids that did not fit the table when they were indexed.
    std::unordered_map<long, Object*> mOthers;
    // No id of mOthers that the table could cover is below this (it may be
    // lower than the smallest such id after an erase).
    long mOthersLow = LONG_MAX;
    std::size_t mCount = 0;
};
