// The huge pages of Linux: the size the system names, and blocks marked for
// them, as the kernel reports its mappings.
// POSIX only: the transparent huge pages of /sys and the mappings of /proc/self/smaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "base/memory/huge_pages.h"
#include "support/run_program.h"

namespace {

// Whether the mapping that holds address is marked for huge pages (1) or
// not (0); -1 without /proc/self/smaps.
int MarkedForHugePages(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return -1;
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
  return 0;
}

TEST(HugePages, TheSizeIsTheSystemsAndBlocksAreMarked) {
  const std::size_t size = base::HugePageSize();
  std::size_t told = 0;
  if (std::ifstream("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size") >> told) {
    EXPECT_EQ(size, told);
  }
  void* block = base::MapHugePages(size + 1);
  ASSERT_NE(block, nullptr);
  std::string modes;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), modes);
  const bool onRequest =
      modes.find("[madvise]") != std::string::npos || modes.find("[always]") != std::string::npos;
  const int marked = MarkedForHugePages(block);
  if (onRequest && *testing_support::kProgramEmulator) {
    base::UnmapHugePages(block, size + 1);
    GTEST_SKIP() << "under " << testing_support::kProgramEmulator
                 << ", which takes madvise as a mere hint and passes MADV_HUGEPAGE on to no kernel";
  }
  if (onRequest && marked >= 0) {
    EXPECT_EQ(marked, 1) << "the block is not marked for huge pages";
  }
  base::UnmapHugePages(block, size + 1);
}

}  // namespace
