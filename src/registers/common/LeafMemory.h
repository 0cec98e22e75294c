#pragma once
// Memory for the leaves of the register trees. A category opened at a million drawings makes
// tens of thousands of leaves at once. Taken from the heap, every page they fill is new to the
// program and handed over by the system one fault at a time, which on a virtual machine costs
// more than making the leaves. Leaves are taken from blocks of 2 MiB instead, laid out so that
// the system can back a block by one large page (one fault for thousands of leaves); a block is
// handed back when its last leaf is deleted. Any thread may allocate and release.
#include <cstddef>

namespace LeafMemory {

// size bytes aligned for any object; throws std::bad_alloc as new does.
void* allocate(std::size_t size);
// Gives back what allocate returned.
void release(void* memory) noexcept;

}  // namespace LeafMemory
