#pragma once

#include <cstddef>

// Spans of memory for the arenas, cut from a few large mappings that all
// arenas share: many small arenas then fill the same pages instead of each
// touching pages of its own. The first mapping is of ordinary pages, and
// holds all that a run of a small map needs; the others, and a span too
// large for them, are of huge pages, for the large pictures. The pool lives as long as the
// process and keeps what it maps; a span given back is cut again later.
// Safe to use from several threads; it allocates nothing itself.
namespace base {

// Spans are whole grains.
inline constexpr std::size_t kSpanGrain = std::size_t{16} << 10;

// A span of at least bytes on a 4096-byte boundary, or nullptr when the
// system has no memory to map. Fresh memory is zero, a span cut again is not.
// A span larger than the pool's mappings gets a mapping of its own.
void* TakeSpan(std::size_t bytes) noexcept;
// Gives back a span from TakeSpan, with the bytes asked for then.
void GiveBackSpan(void* span, std::size_t bytes) noexcept;

// Counts bytes mapped outside the pool (see zeroed_block.h) with its spans,
// when they are mapped (true) and when they are unmapped (false).
void CountMappedBytes(std::size_t bytes, bool mapped) noexcept;

// The bytes of the spans handed out and not given back, rounded to grains,
// and of the blocks counted with them.
std::size_t SpanBytesInUse() noexcept;
// The most SpanBytesInUse has been since the last reset (or the start), and
// the reset, which starts it again from what is in use now.
std::size_t PeakSpanBytes() noexcept;
void ResetPeakSpanBytes() noexcept;

}  // namespace base
