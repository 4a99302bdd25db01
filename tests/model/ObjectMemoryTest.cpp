// The memory of diagram objects: the one-pointer strings of their free texts,
// the slab heap they live on, a map's objects all returning to it, the node
// lists of shapes and the index of objects by id.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CompactString.h"
#include "Connection.h"
#include "IdIndex.h"
#include "Map.h"
#include "ObjectHeap.h"
#include "ShapeRectangle.h"

TEST(CompactString, HoldsWhatWasAssigned)
{
    // The explicit length of 3 keeps the zero byte inside the text; a constructor that stopped at
    // the first zero would give "a".
    const std::string withZero("a\0b", 3);
    struct Case {
        std::string_view text;
    } cases[] = {{""}, {"x"}, {"Größe mit Umlauten"}, {withZero}, {std::string_view("tab\tand\nbreak")}};
    // Each case is built twice, once from a view and once by assigning a std::string, and both
    // copies must agree on size, emptiness, bytes and content.
    for (const Case& c : cases) {
        CompactString fromView(c.text);
        CompactString assigned;
        assigned = std::string(c.text);
        for (const CompactString* s : {&fromView, &assigned}) {
            EXPECT_EQ(s->size(), c.text.size());
            EXPECT_EQ(s->empty(), c.text.empty());
            EXPECT_TRUE(*s == c.text);
            EXPECT_EQ(std::memcmp(s->c_str(), c.text.data(), c.text.size()), 0);
            // Even the case with an inner zero must have one more zero after its last byte, so
            // c_str() is always usable as a C string.
            EXPECT_EQ(s->c_str()[c.text.size()], '\0') << "always terminated";
            EXPECT_EQ(s->str(), std::string(c.text));
        }
    }
    // The cast picks the const char* constructor: a null pointer must yield an empty string whose
    // c_str() is "", not a null pointer.
    CompactString fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.empty());
    EXPECT_STREQ(fromNull.c_str(), "");
}

TEST(CompactString, CopiesAreIndependentAndMovesTakeTheText)
{
    CompactString original("Eingang");
    CompactString copy(original);
    // Writing through the copy's iterators must leave the original's text untouched, so the copy
    // holds its own bytes.
    for (char& c : copy) c = 'x';
    EXPECT_EQ(original, "Eingang");
    EXPECT_EQ(copy, "xxxxxxx");

    CompactString moved(std::move(copy));
    EXPECT_EQ(moved, "xxxxxxx");
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from string is empty

    // Self-assignment must not release the text before reading it.
    original = original;  // self-assignment keeps the text
    EXPECT_EQ(original, "Eingang");
    // The source is a view into the string's own storage: "Eingang".substr(2) gives "ngang", which
    // must be read before the old text is replaced.
    original = original.view().substr(2);  // a view into its own text
    EXPECT_EQ(original, "ngang");
    original = "";
    EXPECT_TRUE(original.empty());
    // An empty string gives equal begin and end, so range loops over it do nothing.
    EXPECT_EQ(original.begin(), original.end());
}

TEST(CompactString, JoinsAndPrintsLikeAString)
{
    const CompactString name("Kunde");
    EXPECT_EQ("Name: " + name + "!", "Name: Kunde!");
    EXPECT_EQ(std::string("[") + name, "[Kunde");
    EXPECT_EQ(name + std::string("]"), "Kunde]");
    std::ostringstream out;
    // A default-built string prints nothing, so the output is "Kunde|" with nothing after the bar.
    out << name << '|' << CompactString();
    EXPECT_EQ(out.str(), "Kunde|");
    // The implicit conversion to std::string lets a CompactString be passed where a std::string is
    // expected.
    const std::string asString = name;
    EXPECT_EQ(asString, "Kunde");
    EXPECT_TRUE(name == CompactString("Kunde"));
    EXPECT_FALSE(name == "Kund");
}

TEST(ObjectHeap, BlocksOfEverySizeAreSeparateAligned8AndKeepTheirBytes)
{
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    // The sizes lie on both sides of 8 and 1024, so blocks of neighbouring size classes are mixed.
    for (std::size_t size : {1u, 7u, 8u, 9u, 48u, 64u, 100u, 1023u, 1024u, 1025u, 5000u}) {
        for (int i = 0; i < 50; ++i) {
            auto* block = static_cast<unsigned char*>(ObjectHeap::allocate(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << size;
            // Each block is filled with its own index mod 256 and checked only after all are
            // allocated, so any overlap between two blocks shows as a wrong byte.
            std::memset(block, static_cast<int>(blocks.size() & 0xff), size);
            blocks.emplace_back(block, size);
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        for (std::size_t b = 0; b < size; ++b)
            ASSERT_EQ(block[b], static_cast<unsigned char>(i & 0xff)) << "block " << i << " of " << size << " bytes";
    }
    // release must be given the same size that was used for allocate.
    for (const auto& [block, size] : blocks) ObjectHeap::release(block, size);
}

TEST(ObjectHeap, EmptySlabsGoBackToTheSystemAndFreedBlocksAreReused)
{
    // Counts are compared as differences from this snapshot because other tests in the same
    // process may leave blocks or slabs alive.
    const ObjectHeap::Stats before = ObjectHeap::stats();
    // Over three slabs' worth of one size.
    const std::size_t size = 48;
    // With 48-byte blocks this is three slabs' worth plus 10 more, so at least three new slabs
    // must appear.
    const std::size_t count = 3 * ObjectHeap::kSlabSize / size + 10;
    std::vector<void*> blocks;
    blocks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) blocks.push_back(ObjectHeap::allocate(size));
    const ObjectHeap::Stats full = ObjectHeap::stats();
    EXPECT_EQ(full.liveBlocks, before.liveBlocks + count);
    EXPECT_GE(full.slabs, before.slabs + 3);

    // Every other block freed: no slab is empty, and new blocks fill the
    // holes instead of taking new slabs.
    for (std::size_t i = 0; i < count; i += 2) ObjectHeap::release(blocks[i], size);
    // Refilling the freed half must reuse the holes: the slab count stays at its full value.
    for (std::size_t i = 0; i < count; i += 2) blocks[i] = ObjectHeap::allocate(size);
    EXPECT_EQ(ObjectHeap::stats().slabs, full.slabs);

    for (void* block : blocks) ObjectHeap::release(block, size);
    const ObjectHeap::Stats after = ObjectHeap::stats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    // After every block is released, at most one extra slab may stay compared with the start.
    EXPECT_LE(after.slabs, before.slabs + 1) << "at most one empty slab of the size is kept";
}

TEST(ObjectHeap, ADeletedMapLeavesNoObjectBehind)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer diagram objects come from the general allocator";
#endif
    // Every block the map and its shapes, connections and texts take from the heap must be
    // returned by the end of the scope.
    const std::size_t before = ObjectHeap::stats().liveBlocks;
    {
        Map map;
        Shape* previous = nullptr;
        for (int i = 0; i < 200; ++i) {
            Shape* shape = map.addRectangle(i * 60.0, 0, i * 60.0 + 40, 40);
            shape->setName("Kasten");
            shape->setCaption(i % 2 ? "<b>mit</b> Text" : "");
            if (previous) map.addConnection(previous, 1, shape, 3)->setCaption("Pfeil");
            previous = shape;
        }
        EXPECT_GT(ObjectHeap::stats().liveBlocks, before);
        // One shape is deleted before the map itself, so both removal paths give their blocks
        // back.
        map.deleteShape(previous);
    }
    EXPECT_EQ(ObjectHeap::stats().liveBlocks, before);
}

TEST(NodeList, BehavesLikeAVectorInPlaceAndBeyond)
{
    ShapeNode nodes[9] = {{nullptr, 0, 0, 0}, {nullptr, 0, 0, 1}, {nullptr, 0, 0, 2}, {nullptr, 0, 0, 3}, {nullptr, 0, 0, 4},
                          {nullptr, 0, 0, 5}, {nullptr, 0, 0, 6}, {nullptr, 0, 0, 7}, {nullptr, 0, 0, 8}};
    // Grown one by one across the four items held in place, the list keeps
    // its items and their order; copies and moves keep them too.
    for (std::size_t n = 0; n <= 9; ++n) {
        // n runs from 0 to 9, so copies and moves are tested on an empty list, on lists held in
        // place and on lists grown beyond it.
        NodeList<ShapeNode> list;
        std::vector<ShapeNode*> expected;
        for (std::size_t i = 0; i < n; ++i) {
            list.push_back(&nodes[i]);
            expected.push_back(&nodes[i]);
        }
        EXPECT_EQ(list.toVector(), expected) << n;
        NodeList<ShapeNode> copy(list);
        NodeList<ShapeNode> moved(std::move(list));
        EXPECT_EQ(copy.toVector(), expected) << n;
        EXPECT_EQ(moved.toVector(), expected) << n;
        EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move)
        // Assigning into a list that was moved from must work and give equal contents.
        list = moved;  // assigning over a moved-from list
        EXPECT_EQ(list, moved);
        if (n > 0) {
            EXPECT_EQ(list.front(), &nodes[0]);
            EXPECT_EQ(list.back(), &nodes[n - 1]);
            EXPECT_EQ(list.at(n - 1), &nodes[n - 1]);
        }
        // at() one past the end throws for every n, including the empty list.
        EXPECT_THROW(list.at(n), std::out_of_range);
    }

    NodeList<ShapeNode> list{&nodes[0], &nodes[1], &nodes[2], &nodes[3]};
    // Inserting into a list of four grows it to five and shifts the later items: 0, 8, 1, 2, 3.
    list.insert(list.begin() + 1, &nodes[8]);  // beyond the place inside
    EXPECT_EQ(list.toVector(), (std::vector<ShapeNode*>{&nodes[0], &nodes[8], &nodes[1], &nodes[2], &nodes[3]}));
    list.erase(list.begin());
    list.erase(list.end() - 1);
    EXPECT_EQ(list.toVector(), (std::vector<ShapeNode*>{&nodes[8], &nodes[1], &nodes[2]}));
    list.clear();
    EXPECT_TRUE(list.empty());
    // A cleared list accepts new items.
    list.push_back(&nodes[5]);
    EXPECT_EQ(list.toVector(), std::vector<ShapeNode*>{&nodes[5]});
}

// The id index against a plain ordered map, over ids that count up, ids far
// beyond the others, negative ids, and ids the growing table later covers.
TEST(IdIndex, AgreesWithAPlainMapUnderMixedIds)
{
    std::vector<ShapeNode> objects;
    // The reserve keeps element addresses fixed; the index and the map store pointers into this
    // vector, and growing it would leave them dangling.
    objects.reserve(4000);
    for (int i = 0; i < 4000; ++i) objects.emplace_back(nullptr, 0, 0, i);

    IdIndex index;
    std::map<long, Object*> reference;
    // The fixed seed makes the sequence repeatable, so a failing id can be reproduced.
    std::mt19937_64 random(7);
    // Offsets of 0 to 2 and the probes at id plus or minus 1 stay within range: LONG_MAX - 3 + 2 +
    // 1 is LONG_MAX, and LONG_MIN + 1 - 1 is LONG_MIN.
    const long farIds[] = {-1, -5000, 5000, 70000, 1L << 40, LONG_MAX - 3, LONG_MIN + 1};
    std::size_t next = 0;
    for (int step = 0; step < 20000; ++step) {
        long id;
        switch (random() % 4) {
        case 0:
        // Ids near the current count make the dense part of the table grow step by step.
        case 1: id = static_cast<long>(reference.size() + random() % 64); break;  // counting up
        case 2: id = farIds[random() % std::size(farIds)] + static_cast<long>(random() % 3); break;
        default: id = static_cast<long>(random() % 8000); break;
        }
        // A third of the steps erase, often an id that is not present, and both containers must
        // agree afterwards.
        if (random() % 3 == 0) {
            index.erase(id);
            reference.erase(id);
        } else {
            Object* object = &objects[next++ % objects.size()];
            const bool added = reference.emplace(id, object).second;
            // emplace reports whether the id was new; an id already present is expected to keep
            // its first object.
            ASSERT_EQ(index.emplace(id, object), added) << "id " << id;
        }
        ASSERT_EQ(index.size(), reference.size());
        // Besides the touched id, its neighbours and fixed ids are probed, so misses must return
        // nullptr as well.
        for (long probe : {id, id + 1, id - 1, 0L, 5000L, 70000L}) {
            auto it = reference.find(probe);
            ASSERT_EQ(index.find(probe), it == reference.end() ? nullptr : it->second) << "id " << probe;
        }
    }
    for (const auto& [id, object] : reference) ASSERT_EQ(index.find(id), object) << "id " << id;
    index.clear();
    EXPECT_TRUE(index.empty());
    // After clear, even an id stored until then is no longer found.
    EXPECT_EQ(index.find(reference.begin()->first), nullptr);
}
