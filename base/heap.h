#pragma once

#include <cstddef>

// The allocator's heap, set up for a program that runs once and briefly.
namespace base {

// Grows the heap by reserve bytes at once and marks the growth for huge
// pages, keeps every block below threshold bytes on the heap, and keeps
// what is freed there. The few megabytes such a run allocates, in thousands
// of small blocks, then cost a few page faults instead of hundreds: on a
// virtual machine a fault of a 4 KB page costs as much as drawing hundreds
// of tiles. Only the pages used become resident, whole huge pages where the
// system gives them. Call it once, early; without huge pages it changes no
// more than how the heap grows.
void ReserveHeap(std::size_t reserve, std::size_t threshold) noexcept;

}  // namespace base
