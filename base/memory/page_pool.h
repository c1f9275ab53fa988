#pragma once

#include <cstddef>

// Spans of memory for the arenas, cut from a few large mappings that all
// arenas share, on huge pages once the run asks for them: many small arenas
// then fill the same huge pages instead of each touching pages of its own.
// The pool lives as long as the process and keeps what it maps; a span given
// back is cut again later. Safe to use from several threads; it allocates
// nothing itself.
namespace base {

// Spans are whole grains.
inline constexpr std::size_t kSpanGrain = std::size_t{16} << 10;

// A span of at least bytes on a 4096-byte boundary, or nullptr when the
// system has no memory to map. Fresh memory is zero, a span cut again is not.
// A span larger than the pool's mappings gets a mapping of its own.
void* TakeSpan(std::size_t bytes) noexcept;
// Gives back a span from TakeSpan, with the bytes asked for then.
void GiveBackSpan(void* span, std::size_t bytes) noexcept;

// A span as TakeSpan gives it, zero: only the part that an earlier span may
// have written is zeroed, so a span of memory never handed out costs no write.
void* TakeZeroedSpan(std::size_t bytes) noexcept;

// Until a run calls this, fresh spans lie on the system's ordinary pages,
// each faulted in alone when first touched: a small run touches a few dozen
// of them, which costs less than zeroing one huge page (about 2 MB). A run
// that knows it will fill megabytes calls it, and the memory that no span has
// touched yet is backed by huge pages from then on. Spans larger than the
// pool's mappings are on huge pages always.
void UseHugePages() noexcept;

// The bytes of the spans handed out and not given back, rounded to grains.
std::size_t SpanBytesInUse() noexcept;
// The most SpanBytesInUse has been since the last reset (or the start), and
// the reset, which starts it again from what is in use now.
std::size_t PeakSpanBytes() noexcept;
void ResetPeakSpanBytes() noexcept;

}  // namespace base
