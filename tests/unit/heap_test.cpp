#include "base/heap.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool HugePagesOnRequest() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(in, modes);
  return modes.find("[madvise]") != std::string::npos ||
         modes.find("[always]") != std::string::npos;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;  // the sanitizer's allocator stands in for the heap
#else
constexpr bool kOwnAllocator = false;
#endif

// Whether the mapping that holds address is marked for huge pages.
bool MarkedForHugePages(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= a && a < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

// In a child process, as the heap is the process's own: blocks large and
// small still work after the heap is reserved, and the small ones that come
// after land on memory marked for huge pages.
TEST(Heap, ReservedHeapServesBlocksFromHugePages) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    base::ReserveHeap(std::size_t{8} << 20, std::size_t{8} << 20);
    std::vector<void*> blocks;
    for (int i = 0; i < 3000; ++i) {
      const std::size_t size = i % 500 == 0 ? std::size_t{336} << 10 : 24 + i % 700;
      void* block = std::malloc(size);
      if (!block) _exit(1);
      std::memset(block, i & 0xFF, size);
      blocks.push_back(block);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
      if (static_cast<unsigned char*>(blocks[i])[0] != (i & 0xFF)) _exit(1);
    const bool marked = MarkedForHugePages(blocks[1000]);
    for (void* block : blocks) std::free(block);
    _exit(marked ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  EXPECT_NE(code, 1) << "a block lost its content";
  if (HugePagesOnRequest() && !kOwnAllocator) {
    EXPECT_EQ(code, 0) << "the heap is not marked";
  }
}

}  // namespace
