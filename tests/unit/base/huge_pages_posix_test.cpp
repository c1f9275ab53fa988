// The huge pages of Linux: the size the system names, and blocks marked for
// them, as the kernel reports its mappings; the pool's spans on ordinary pages
// until the run asks for huge ones.
// POSIX only: the transparent huge pages of /sys and the mappings of /proc/self/smaps.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory/huge_pages.h"
#include "base/memory/page_pool.h"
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

// Whether the system gives huge pages to blocks marked for them.
bool HugePagesOnRequest() {
  std::string modes;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), modes);
  return modes.find("[madvise]") != std::string::npos ||
         modes.find("[always]") != std::string::npos;
}

TEST(HugePages, TheSizeIsTheSystemsAndBlocksAreMarked) {
  const std::size_t size = base::HugePageSize();
  std::size_t told = 0;
  if (std::ifstream("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size") >> told) {
    EXPECT_EQ(size, told);
  }
  void* block = base::MapHugePages(size + 1);
  ASSERT_NE(block, nullptr);
  const bool onRequest = HugePagesOnRequest();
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

// Whether the system marks blocks for huge pages when asked, as the kernel
// reports them; a reason to skip the test when it cannot be known.
std::string WhyHugePagesCannotBeSeen() {
  if (!HugePagesOnRequest()) return "the system gives no huge pages on request";
  if (*testing_support::kProgramEmulator)
    return std::string("under ") + testing_support::kProgramEmulator +
           ", which passes MADV_HUGEPAGE on to no kernel";
  const int probe = 0;
  if (MarkedForHugePages(&probe) < 0) return "no /proc/self/smaps";
  return "";
}

// What a run's pool does, from its start: a span is on ordinary pages until
// the run asks for huge ones; after that every page of a new span is either
// touched already or marked for huge pages, and the span first cut keeps
// what was written to it. Empty when all holds, else what did not.
std::string WhatThePoolGetsWrong() {
  constexpr std::size_t kSize = std::size_t{256} << 10;
  auto* before = static_cast<std::uint8_t*>(base::TakeSpan(kSize));
  if (!before) return "no span";
  for (std::size_t i = 0; i < kSize; ++i) before[i] = static_cast<std::uint8_t>(i % 251);
  if (MarkedForHugePages(before) != 0) return "a span cut before the switch is marked";

  base::UseHugePages();
  auto* after = static_cast<std::uint8_t*>(base::TakeSpan(kSize));
  if (!after) return "no span after the switch";
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(kSize / page);
  if (::mincore(after, kSize, resident.data()) != 0) return "mincore failed";
  std::size_t fresh = 0;
  for (std::size_t p = 0; p < resident.size(); ++p) {
    if (resident[p] & 1) continue;
    ++fresh;
    if (MarkedForHugePages(after + p * page) != 1)
      return "page " + std::to_string(p) +
             " of a span cut after the switch is fresh and not marked";
  }
  if (fresh == 0) return "the span cut after the switch lay on touched pages only";
  std::fill(after, after + kSize, std::uint8_t{7});
  for (std::size_t i = 0; i < kSize; ++i)
    if (before[i] != static_cast<std::uint8_t>(i % 251))
      return "byte " + std::to_string(i) + " changed";
  base::GiveBackSpan(after, kSize);
  base::GiveBackSpan(before, kSize);
  return "";
}

// In a process of its own, started afresh, so that no span of another test
// lies in the pool.
TEST(HugePages, ThePoolIsOnOrdinaryPagesUntilTheRunAsksForHugeOnes) {
  if (const std::string why = WhyHugePagesCannotBeSeen(); !why.empty()) GTEST_SKIP() << why;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string wrong = WhatThePoolGetsWrong();
        std::fprintf(stderr, "%s\n", wrong.c_str());
        std::_Exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^\n$");
}

}  // namespace
