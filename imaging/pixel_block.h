#pragma once

#include <cstddef>
#include <cstdint>

namespace imaging {

// A zero-filled block of memory for pixels. Large blocks are mapped in
// 2 MB huge pages where the system offers them: a full-size picture then
// takes a few dozen page faults instead of thousands.
class TPixelBlock {
 public:
  TPixelBlock() = default;
  explicit TPixelBlock(std::size_t size);
  ~TPixelBlock();
  TPixelBlock(TPixelBlock&& other) noexcept;
  TPixelBlock& operator=(TPixelBlock&& other) noexcept;
  TPixelBlock(const TPixelBlock&) = delete;
  TPixelBlock& operator=(const TPixelBlock&) = delete;

  std::uint8_t* Data() const { return FData; }
  std::size_t Size() const { return FSize; }

 private:
  void Release() noexcept;

  std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
  bool FMapped = false;  // mapped in huge pages rather than allocated
};

}  // namespace imaging
