#include "ObjectHeap.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace ObjectHeap {
namespace {

// Block sizes are multiples of the grain; size class i holds blocks of
// (i + 1) * kGrain bytes.
constexpr std::size_t kGrain = 8;
constexpr std::size_t kClasses = kMaxObjectSize / kGrain;

// The head of a slab, at the start of its aligned 2 MiB; the blocks follow.
// A block's slab is found by rounding its address down to the slab size.
struct Slab {
    // Neighbours in the size class's list of slabs with room.
    Slab* prev;
    Slab* next;
    // Blocks released in this slab, linked through their first word.
    void* freeBlocks;
    std::size_t sizeClass;
    std::size_t blockSize;
    // Blocks in the slab; blocks [0, fresh) have been handed out at least
    // once, the rest have never been touched.
    std::size_t capacity;
    std::size_t fresh;
    std::size_t live;
    bool listed;
};

constexpr std::size_t kHeadSize = (sizeof(Slab) + 63) / 64 * 64;

struct SizeClass {
    Slab* withRoom = nullptr;
    std::size_t slabs = 0;
};

struct Heap {
    std::mutex mutex;
    SizeClass classes[kClasses];
    std::size_t liveBlocks = 0;
    std::size_t slabs = 0;
};

// Never destroyed: objects may still be freed while the process ends.
Heap& TheHeap()
{
    static Heap* heap = new Heap;
    return *heap;
}

char* BlockArea(Slab* slab)
{
    return reinterpret_cast<char*>(slab) + kHeadSize;
}

void Link(SizeClass& sizeClass, Slab* slab)
{
    slab->prev = nullptr;
    slab->next = sizeClass.withRoom;
    if (sizeClass.withRoom != nullptr) sizeClass.withRoom->prev = slab;
    sizeClass.withRoom = slab;
    slab->listed = true;
}

void Unlink(SizeClass& sizeClass, Slab* slab)
{
    if (slab->prev != nullptr)
        slab->prev->next = slab->next;
    else
        sizeClass.withRoom = slab->next;
    if (slab->next != nullptr) slab->next->prev = slab->prev;
    slab->prev = slab->next = nullptr;
    slab->listed = false;
}

// A fresh slab from the system, aligned to its size: twice the size is
// mapped and the parts before and after the aligned middle are unmapped.
// With hugePages the kernel is asked to back it with huge pages (a hint).
Slab* NewSlab(std::size_t sizeClass, bool hugePages)
{
    const std::size_t span = 2 * kSlabSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kSlabSize - 1) & ~(kSlabSize - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + kSlabSize) munmap(reinterpret_cast<void*>(aligned + kSlabSize), end - aligned - kSlabSize);
    if (hugePages) madvise(reinterpret_cast<void*>(aligned), kSlabSize, MADV_HUGEPAGE);

    Slab* slab = reinterpret_cast<Slab*>(aligned);
    slab->prev = slab->next = nullptr;
    slab->freeBlocks = nullptr;
    slab->sizeClass = sizeClass;
    slab->blockSize = (sizeClass + 1) * kGrain;
    slab->capacity = (kSlabSize - kHeadSize) / slab->blockSize;
    slab->fresh = 0;
    slab->live = 0;
    slab->listed = false;
    return slab;
}

Slab* SlabOf(void* block)
{
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabSize - 1));
}

}  // namespace

void* allocate(std::size_t size)
{
    Heap& heap = TheHeap();
    if (size > kMaxObjectSize) {
        void* block = ::operator new(size);
        std::lock_guard<std::mutex> lock(heap.mutex);
        ++heap.liveBlocks;
        return block;
    }
    const std::size_t classIndex = size == 0 ? 0 : (size - 1) / kGrain;
    std::lock_guard<std::mutex> lock(heap.mutex);
    SizeClass& sizeClass = heap.classes[classIndex];
    Slab* slab = sizeClass.withRoom;
    if (slab == nullptr) {
        slab = NewSlab(classIndex, sizeClass.slabs > 0);
        ++sizeClass.slabs;
        ++heap.slabs;
        Link(sizeClass, slab);
    }
    void* block;
    if (slab->freeBlocks != nullptr) {
        block = slab->freeBlocks;
        slab->freeBlocks = *static_cast<void**>(block);
    } else {
        block = BlockArea(slab) + slab->fresh * slab->blockSize;
        ++slab->fresh;
    }
    ++slab->live;
    ++heap.liveBlocks;
    if (slab->freeBlocks == nullptr && slab->fresh == slab->capacity) Unlink(sizeClass, slab);
    return block;
}

void release(void* block, std::size_t size) noexcept
{
    if (block == nullptr) return;
    Heap& heap = TheHeap();
    if (size > kMaxObjectSize) {
        ::operator delete(block);
        std::lock_guard<std::mutex> lock(heap.mutex);
        --heap.liveBlocks;
        return;
    }
    Slab* slab = SlabOf(block);
    std::lock_guard<std::mutex> lock(heap.mutex);
    SizeClass& sizeClass = heap.classes[slab->sizeClass];
    *static_cast<void**>(block) = slab->freeBlocks;
    slab->freeBlocks = block;
    --slab->live;
    --heap.liveBlocks;
    if (!slab->listed) Link(sizeClass, slab);
    // An empty slab goes back to the system, except the last one of its
    // class, which stays for the next objects of that size.
    if (slab->live == 0 && sizeClass.slabs > 1) {
        Unlink(sizeClass, slab);
        --sizeClass.slabs;
        --heap.slabs;
        munmap(slab, kSlabSize);
    }
}

Stats stats()
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    return Stats{heap.liveBlocks, heap.slabs};
}

}  // namespace ObjectHeap
