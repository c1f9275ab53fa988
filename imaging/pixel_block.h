#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace imaging {

// A zero-filled block of memory for pixels. Blocks of a megabyte and a huge
// page or more are spans of the pool under the arenas (page_pool.h), which
// counts them with the arenas' memory, mapped in huge pages where the system
// offers them: a full-size picture then takes a few dozen page faults
// instead of thousands. Smaller ones come from operator new, and so from the
// arena in use.
class TPixelBlock {
 public:
  TPixelBlock() = default;
  explicit TPixelBlock(std::size_t size);
  // A block over size bytes of constant data that outlives it, such as the
  // images decoded at build time: it is read only, and a bitmap copies it
  // before the first write (see TBitmap::WritableData).
  TPixelBlock(const std::uint8_t* constant, std::size_t size);
  ~TPixelBlock();
  TPixelBlock(TPixelBlock&& other) noexcept;
  TPixelBlock& operator=(TPixelBlock&& other) noexcept;
  TPixelBlock(const TPixelBlock&) = delete;
  TPixelBlock& operator=(const TPixelBlock&) = delete;

  std::uint8_t* Data() const { return FData; }
  std::size_t Size() const { return FSize; }
  bool Borrowed() const { return FBorrowed; }

 private:
  void Release() noexcept;

  std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
  // A small block is allocated in lines of 64 bytes, on a line's boundary:
  // the system copies a picture written whole into the file's pages with a
  // string move that runs at a third of its speed on some processors when
  // the bytes lie a few bytes further into the file's pages than into
  // memory, and a BMP's pixels start 54 bytes into its file.
  struct alignas(64) TLine {
    std::uint8_t Bytes[64];
  };
  std::unique_ptr<TLine[]> FAllocated;  // a small block; else FData is mapped
  bool FBorrowed = false;               // FData is constant and not this block's
};

}  // namespace imaging
