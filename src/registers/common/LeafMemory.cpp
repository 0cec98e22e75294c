#include "registers/common/LeafMemory.h"

#include <QtGlobal>

#include <cstdint>
#include <mutex>
#include <new>

#include <sys/mman.h>

// The address sanitizer checks only what comes from the heap: leaves come from there under it.
#if defined(__SANITIZE_ADDRESS__)
#define LK_LEAVES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LK_LEAVES_FROM_HEAP 1
#endif
#endif

namespace LeafMemory {

#ifdef LK_LEAVES_FROM_HEAP

void* allocate(std::size_t size)
{
    return ::operator new(size);
}

void release(void* memory) noexcept
{
    ::operator delete(memory);
}

#else

namespace {

// The size of a large page, and of a block.
constexpr std::size_t kBlockSize = std::size_t(2) << 20;
constexpr std::size_t kAlign = alignof(std::max_align_t);

// A block begins with this header, the allocations follow one after another. Blocks are
// aligned on kBlockSize, so an allocation finds its block by its address.
struct alignas(kAlign) Block {
    std::size_t size;  // of the mapping: kBlockSize, more for a request that does not fit one
    std::size_t used;  // bytes handed out from the block's start, this header included
    std::size_t live;  // allocations not released yet
};

constexpr std::size_t rounded(std::size_t size, std::size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

std::mutex guard;
Block* current = nullptr;  // where the next allocations come from

// A block of size bytes (a multiple of kBlockSize) aligned on kBlockSize, or nullptr.
Block* newBlock(std::size_t size)
{
    // Mapped with room to spare, then cut down to the aligned block.
    void* mapped = ::mmap(nullptr, size + kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = rounded(start, kBlockSize);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::uintptr_t end = start + size + kBlockSize; end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    auto* block = reinterpret_cast<Block*>(aligned);
    ::madvise(block, size, MADV_HUGEPAGE);  // no large pages on this system: small ones
    block->size = size;
    block->used = sizeof(Block);
    block->live = 0;
    return block;
}

}  // namespace

void* allocate(std::size_t size)
{
    const std::size_t needed = rounded(size, kAlign);
    const std::lock_guard lock(guard);
    Block* block = current;
    if (!block || block->used + needed > block->size) {
        const std::size_t blockSize = rounded(sizeof(Block) + needed, kBlockSize);
        block = newBlock(blockSize);
        if (!block)
            throw std::bad_alloc();
        // The full block goes when its last allocation does (an emptied one is filled anew).
        if (blockSize == kBlockSize)
            current = block;
    }
    void* memory = reinterpret_cast<char*>(block) + block->used;
    block->used += needed;
    ++block->live;
    return memory;
}

void release(void* memory) noexcept
{
    if (!memory)
        return;
    auto* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(memory) & ~std::uintptr_t(kBlockSize - 1));
    const std::lock_guard lock(guard);
    Q_ASSERT(block->live > 0);
    if (--block->live > 0)
        return;
    if (block == current)
        block->used = sizeof(Block);  // emptied: filled again from its start
    else
        ::munmap(block, block->size);
}

#endif

}  // namespace LeafMemory
