#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/copy_bytes.h"

namespace imaging {

// Where a buffer that is written to a file best lies in memory. The system
// copies a write into the file's pages about a tenth faster when each byte
// lies as far into a page of memory as it lies into a page of the file: the
// copy then moves whole, lined-up words. A buffer whose first byte goes to
// the file at byte offset is placed FilePlace(offset) bytes past a page
// boundary.
constexpr std::size_t kFilePageBytes = base::kPageBytes;
constexpr std::size_t FilePlace(std::uint64_t offset) {
  return static_cast<std::size_t>(offset % kFilePageBytes);
}

// Rows handed out from the bottom up go to a BMP file, whose pixels start
// after its two headers, 54 bytes in.
constexpr std::size_t kBmpPixelOffset = 54;

}  // namespace imaging
