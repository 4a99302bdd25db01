// ObjectHeap: the memory of the diagram's objects. A large diagram is
// millions of small objects of a few sizes (a rectangle alone is a shape and
// twelve nodes). The general allocator puts a header before each of them and
// rounds it up; this heap keeps objects of one size side by side in slabs of
// 2 MiB with nothing between them, and gives a slab back to the system as
// soon as its last object is freed. A size's first slab is paged in 4 KiB at
// a time, so that a small diagram stays small; its further slabs ask for huge
// pages, so that a large diagram pays one page fault per slab instead of 512.
//
// Objects up to kMaxObjectSize bytes are placed here, larger ones go to the
// general allocator. Blocks are aligned to 8 bytes (the model's objects hold
// nothing more strictly aligned). Thread-safe.
#pragma once

#include <cstddef>

namespace ObjectHeap {

constexpr std::size_t kMaxObjectSize = 1024;
constexpr std::size_t kSlabSize = std::size_t{2} << 20;

// A block of `size` bytes; throws std::bad_alloc when the system has no more.
void* allocate(std::size_t size);
// Frees a block from allocate; `size` must be the size it was allocated with.
void release(void* block, std::size_t size) noexcept;

struct Stats {
    // Blocks handed out and not yet released (both kinds).
    std::size_t liveBlocks;
    // Slabs held from the system.
    std::size_t slabs;
};
Stats stats();

}  // namespace ObjectHeap
