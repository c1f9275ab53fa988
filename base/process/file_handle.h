#pragma once

#include <cstddef>
#include <cstdint>

// An open file of the system: a descriptor on POSIX, a HANDLE on Windows,
// carried as an integer so that the portable code never sees either.
namespace base {

using TNativeHandle = std::intptr_t;
constexpr TNativeHandle kNoHandle = -1;

void CloseNativeHandle(TNativeHandle handle) noexcept;

// One write of up to size bytes: how many were taken, or -1 with the
// system's error code left for LastSystemError.
std::ptrdiff_t WriteToHandle(TNativeHandle handle, const void* data, std::size_t size) noexcept;

// A write of the shape of WriteToHandle.
using TWriteFunction = std::ptrdiff_t (*)(TNativeHandle file, const void* data, std::size_t size);

// Writes every byte through write, as few calls as it takes, retrying
// interrupted ones: 0, or the error that stopped it (the disk-full code for a
// write that takes nothing). The one loop over the system's write: the
// picture and the standard streams both write through it.
int WriteEveryByte(TNativeHandle file, const void* data, std::size_t size,
                   TWriteFunction write = WriteToHandle);

// A handle that is closed with its owner.
class TFileHandle {
 public:
  TFileHandle() = default;
  explicit TFileHandle(TNativeHandle handle) : FHandle(handle) {}
  ~TFileHandle() {
    if (FHandle != kNoHandle) CloseNativeHandle(FHandle);
  }
  TFileHandle(TFileHandle&& other) noexcept : FHandle(other.Release()) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept {
    if (this != &other) {
      if (FHandle != kNoHandle) CloseNativeHandle(FHandle);
      FHandle = other.Release();
    }
    return *this;
  }
  TNativeHandle Get() const { return FHandle; }
  TNativeHandle Release() noexcept {
    const TNativeHandle handle = FHandle;
    FHandle = kNoHandle;
    return handle;
  }
  explicit operator bool() const { return FHandle != kNoHandle; }

 private:
  TNativeHandle FHandle = kNoHandle;
};

}  // namespace base
