// Memory from arenas: blocks of every size and alignment, growth, reuse,
// blocks that outlive their arena, many threads at once, and the scopes that
// route operator new.
#include "base/memory/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/memory/address_sanitizer.h"
#include "base/memory/huge_pages.h"
#include "base/memory/page_pool.h"
#include "base/memory/zeroed_block.h"
#include "support/deadline.h"

namespace {

using base::TArena;

// A block's bytes follow a pattern of their own, so that blocks that overlap
// or memory handed out twice shows.
void Fill(void* block, std::size_t size, unsigned seed) {
  auto* p = static_cast<std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(seed * 131 + i * 7);
}
bool Holds(const void* block, std::size_t size, unsigned seed) {
  const auto* p = static_cast<const std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i)
    if (p[i] != static_cast<std::uint8_t>(seed * 131 + i * 7)) return false;
  return true;
}

bool AlignedTo(const void* block, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

struct TBlock {
  void* Address;
  std::size_t Size;
  unsigned Seed;
};

TEST(Arena, BlocksOfEverySizeAndAlignmentKeepTheirBytes) {
  const std::size_t sizes[] = {0,    1,    15,    16,    17,    240,    256,     257,
                               1000, 4080, 16368, 16369, 40000, 300000, 5u << 20};
  const std::size_t alignments[] = {1, 8, 16, 32, 64, 4096, 65536};
  TArena arena;
  std::vector<TBlock> blocks;
  unsigned seed = 0;
  for (std::size_t size : sizes) {
    for (std::size_t alignment : alignments) {
      void* block = arena.Allocate(size, alignment);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(AlignedTo(block, std::max(alignment, TArena::kAlignment)))
          << size << " bytes on " << alignment;
      EXPECT_TRUE(arena.Owns(block));
      Fill(block, size, ++seed);
      blocks.push_back({block, size, seed});
    }
  }
  for (const TBlock& b : blocks) EXPECT_TRUE(Holds(b.Address, b.Size, b.Seed)) << b.Size;
  std::sort(blocks.begin(), blocks.end(),
            [](const TBlock& a, const TBlock& b) { return a.Address < b.Address; });
  for (std::size_t i = 1; i < blocks.size(); ++i)
    EXPECT_LE(static_cast<std::uint8_t*>(blocks[i - 1].Address) + blocks[i - 1].Size,
              blocks[i].Address)
        << "blocks overlap";
  for (const TBlock& b : blocks) TArena::Free(b.Address);
  TArena::Free(nullptr);
}

TEST(Arena, ImpossibleBlocksAreRefused) {
  TArena arena;
  EXPECT_EQ(arena.TryAllocate(SIZE_MAX), nullptr);
  // Past the arena's own bound, so that each rounding of the size on the
  // way to the system must see that it overflows.
  EXPECT_EQ(arena.TryAllocate(SIZE_MAX - 4096, 64), nullptr);
  // Half of a 64-bit address space can never be had; half of a 32-bit one
  // can (2 GB, under a 64-bit kernel or qemu-user).
  if (sizeof(void*) == 8) {
    EXPECT_EQ(arena.TryAllocate(SIZE_MAX / 2, 64), nullptr);
  }
  EXPECT_EQ(arena.TryAllocate(100, 48), nullptr) << "an alignment that is no power of two";
  EXPECT_THROW(arena.Allocate(SIZE_MAX), std::bad_alloc);
  void* block = arena.Allocate(10);
  Fill(block, 10, 1);
  EXPECT_TRUE(Holds(block, 10, 1)) << "a refusal disturbed the arena";
  TArena::Free(block);
}

TEST(Arena, GrowsAsBlocksAreTakenAndReusesThoseFreed) {
  TArena arena;
  EXPECT_EQ(arena.HeldBytes(), 0u) << "memory taken before the first block";
  // About 7 MB in 20000 small blocks and a few large ones: many spans, more
  // than one of the pool's mappings.
  std::vector<TBlock> blocks;
  for (unsigned i = 0; i < 20000; ++i) {
    const std::size_t size = i % 1000 == 0 ? 70000 + i : 24 + (i * 37) % 650;
    void* block = arena.Allocate(size);
    Fill(block, size, i);
    blocks.push_back({block, size, i});
  }
  EXPECT_GT(arena.HeldBytes(), std::size_t{7} << 20);
  for (const TBlock& b : blocks) ASSERT_TRUE(Holds(b.Address, b.Size, b.Seed)) << b.Seed;

  // Freed blocks are handed out again for blocks of their size, and no
  // more memory is taken for them.
  const std::size_t held = arena.HeldBytes();
  std::set<void*> freed;
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    if (blocks[i].Size > 1000) continue;
    freed.insert(blocks[i].Address);
    TArena::Free(blocks[i].Address);
  }
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    if (blocks[i].Size > 1000) continue;
    blocks[i].Address = arena.Allocate(blocks[i].Size);
    EXPECT_EQ(freed.count(blocks[i].Address), 1u) << "a new place for a freed block's size";
    Fill(blocks[i].Address, blocks[i].Size, blocks[i].Seed);
  }
  EXPECT_EQ(arena.HeldBytes(), held);
  for (const TBlock& b : blocks) ASSERT_TRUE(Holds(b.Address, b.Size, b.Seed)) << b.Seed;
  for (const TBlock& b : blocks) TArena::Free(b.Address);
}

TEST(Arena, MemoryGoesBackOnceTheArenaAndAllItsBlocksAreGone) {
  // The list of blocks is the test's own memory, from the run's arena: it is
  // had before the count starts, so that only the arena under test counts.
  std::vector<void*> churn;
  churn.reserve(3000);
  const std::size_t before = base::SpanBytesInUse();
  void* small;
  void* large;
  {
    TArena arena;
    for (int i = 0; i < 3000; ++i) churn.push_back(arena.Allocate(200));
    for (void* block : churn) TArena::Free(block);
    churn.clear();
    small = arena.Allocate(100);
    large = arena.Allocate(std::size_t{1} << 20);
    Fill(small, 100, 1);
    Fill(large, std::size_t{1} << 20, 2);
  }
  // The arena is gone; its blocks still live, and so does their memory.
  EXPECT_GT(base::SpanBytesInUse(), before);
  EXPECT_TRUE(Holds(small, 100, 1));
  EXPECT_TRUE(Holds(large, std::size_t{1} << 20, 2));
  TArena::Free(large);
  EXPECT_TRUE(Holds(small, 100, 1));
  TArena::Free(small);
  EXPECT_EQ(base::SpanBytesInUse(), before) << "the last block kept the memory";
  {
    TArena arena;
    TArena::Free(arena.Allocate(10));
  }
  EXPECT_EQ(base::SpanBytesInUse(), before) << "an arena without blocks kept its memory";
}

TEST(Arena, BlocksOfOneArenaAreNotAnothers) {
  TArena a, b;
  void* block = a.Allocate(32);
  EXPECT_TRUE(a.Owns(block));
  EXPECT_FALSE(b.Owns(block));
  TArena::Free(block);
}

// Threads take blocks of one arena at once, and each frees the blocks of
// another thread while taking and freeing blocks of its own.
TEST(Arena, ManyThreadsAllocateAndFreeAtOnce) {
  constexpr unsigned kThreads = 8, kBlocks = 3000;
  TArena shared;
  std::vector<std::vector<TBlock>> taken(kThreads);
  auto take = [&](unsigned t) {
    for (unsigned i = 0; i < kBlocks; ++i) {
      const std::size_t size = 1 + (i * 53 + t * 17) % (i % 100 == 0 ? 40000 : 900);
      const unsigned seed = t * kBlocks + i;
      void* block = shared.Allocate(size, i % 7 == 0 ? 64 : 16);
      Fill(block, size, seed);
      taken[t].push_back({block, size, seed});
      void* scratch = shared.Allocate(size);
      Fill(scratch, size, seed + 1);
      if (!Holds(scratch, size, seed + 1)) ADD_FAILURE() << "scratch block overwritten";
      TArena::Free(scratch);
    }
  };
  std::vector<int> intact(kThreads, 0);
  auto release = [&](unsigned t) {
    int good = 0;
    for (const TBlock& b : taken[(t + 1) % kThreads]) {
      good += Holds(b.Address, b.Size, b.Seed);
      TArena::Free(b.Address);
      void* again = shared.Allocate(b.Size);
      Fill(again, b.Size, b.Seed);
      good -= !Holds(again, b.Size, b.Seed);
      TArena::Free(again);
    }
    intact[t] = good;
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < kThreads; ++t) threads.emplace_back(take, t);
  }
  {
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < kThreads; ++t) threads.emplace_back(release, t);
  }
  for (unsigned t = 0; t < kThreads; ++t) EXPECT_EQ(intact[t], static_cast<int>(kBlocks)) << t;
}

// operator new in every form, from many threads: the programs' own where
// it is linked, the sanitizers' otherwise.
TEST(Arena, OperatorNewInEveryFormFromManyThreads) {
  struct alignas(256) TOverAligned {
    std::uint8_t Bytes[300];
  };
  auto work = [](unsigned t) {
    std::vector<std::string> texts;
    for (unsigned i = 0; i < 2000; ++i) {
      texts.emplace_back(1 + (i * 31 + t) % 500, static_cast<char>('a' + (i + t) % 26));
      if (i % 3 == 0) texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(i % texts.size()));
    }
    for (const std::string& text : texts)
      if (text.find_first_not_of(text[0]) != std::string::npos) return false;
    const auto over = std::make_unique<TOverAligned[]>(3);
    if (!AlignedTo(over.get(), 256)) return false;
    const std::unique_ptr<int> plain(new (std::nothrow) int(5));
    const auto array = std::make_unique<double[]>(1000);
    return plain && *plain == 5 && array[999] == 0.0;
  };
  std::vector<int> good(6, 0);
  {
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < good.size(); ++t) threads.emplace_back([&, t] { good[t] = work(t); });
  }
  for (int g : good) EXPECT_TRUE(g);
}

// Under AddressSanitizer, touching an arena's block past its end, or after
// it is freed, is reported as it is for the general allocator's blocks.
TEST(ArenaDeathTest, TheSanitizerSeesOverrunsAndFreedBlocks) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only AddressSanitizer sees these";
#else
  TArena arena;
  auto* small = static_cast<volatile char*>(arena.Allocate(40));
  auto* large = static_cast<volatile char*>(arena.Allocate(50000));
  small[39] = 1;
  large[49999] = 1;
  EXPECT_DEATH(small[40] = 1, "AddressSanitizer");
  EXPECT_DEATH(large[50000] = 1, "AddressSanitizer");
  TArena::Free(const_cast<char*>(small));
  TArena::Free(const_cast<char*>(large));
  EXPECT_DEATH(small[0] = 1, "AddressSanitizer");
#endif
}

TEST(ArenaScope, OperatorNewTakesItsBlocksFromTheInnermostScopesArena) {
#ifndef KELVANE_OWN_ALLOCATOR
  GTEST_SKIP() << "built with the sanitizers' allocator, which scopes do not change";
#else
  TArena outer, inner;
  const auto before = std::make_unique<int>(1);
  EXPECT_TRUE(base::RunArena().Owns(before.get()));
  {
    const base::TArenaScope scope(outer);
    EXPECT_EQ(&base::CurrentArena(), &outer);
    const auto first = std::make_unique<int>(2);
    EXPECT_TRUE(outer.Owns(first.get()));
    {
      const base::TArenaScope nested(inner);
      const std::vector<std::string> texts(3, std::string(100, 'x'));
      EXPECT_TRUE(inner.Owns(texts.data()));
      EXPECT_TRUE(inner.Owns(texts[2].data()));
    }
    const auto second = std::make_unique<std::string>(200, 'y');
    EXPECT_TRUE(outer.Owns(second.get()));
    EXPECT_TRUE(outer.Owns(second->data()));
    bool elsewhere = false;
    std::jthread([&] {
      const auto other = std::make_unique<int>(3);
      elsewhere = base::RunArena().Owns(other.get());
    }).join();
    EXPECT_TRUE(elsewhere) << "another thread was in the scope";
  }
  const auto after = std::make_unique<int>(4);
  EXPECT_TRUE(base::RunArena().Owns(after.get()));
#endif
}

TEST(HugePages, BlocksAreWholePagesAlignedAndZero) {
  const std::size_t size = base::HugePageSize();
  EXPECT_TRUE(std::has_single_bit(size)) << size;
  void* block = base::MapHugePages(size + 1);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AlignedTo(block, size));
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  EXPECT_TRUE(std::all_of(bytes, bytes + 2 * size, [](std::uint8_t b) { return b == 0; }));
  Fill(block, 2 * size, 9);
  EXPECT_TRUE(Holds(block, 2 * size, 9));
  base::UnmapHugePages(block, size + 1);
}

// Threads that take spans of the pool at once, more than its mappings hold,
// so that new ones are made while others are cut: no two spans overlap, and
// each keeps its bytes.
TEST(PagePool, SpansTakenByManyThreadsAtOnceNeverOverlap) {
  constexpr unsigned kThreads = 8, kSpans = 40;
  constexpr std::size_t kSize = 48 << 10;  // 8 x 40 x 48 KB: several mappings
  std::vector<std::vector<void*>> taken(kThreads);
  testing_support::RunWithDeadline(30, "threads taking spans at once", [&] {
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (unsigned i = 0; i < kSpans; ++i) {
          void* span = base::TakeSpan(kSize);
          if (!span) return;
          Fill(span, kSize, t * kSpans + i);
          taken[t].push_back(span);
        }
      });
  });
  std::vector<std::pair<std::uintptr_t, unsigned>> starts;
  for (unsigned t = 0; t < kThreads; ++t) {
    ASSERT_EQ(taken[t].size(), kSpans) << "thread " << t;
    for (unsigned i = 0; i < kSpans; ++i) {
      EXPECT_TRUE(Holds(taken[t][i], kSize, t * kSpans + i)) << "thread " << t << " span " << i;
      starts.emplace_back(reinterpret_cast<std::uintptr_t>(taken[t][i]), t * kSpans + i);
    }
  }
  std::sort(starts.begin(), starts.end());
  for (std::size_t k = 1; k < starts.size(); ++k)
    EXPECT_GE(starts[k].first, starts[k - 1].first + kSize) << "spans overlap";
  for (const auto& spans : taken)
    for (void* span : spans) base::GiveBackSpan(span, kSize);
}

// A zeroed block is zero also where spans written before it lay, and is
// counted with the pool's spans while it lives.
TEST(ZeroedBlock, IsZeroWhereEarlierSpansWroteAndCountedWhileItLives) {
  for (const std::size_t size :
       {std::size_t{600} << 10, std::size_t{40} << 10, std::size_t{3} << 20}) {
    std::vector<void*> spans;
    for (int i = 0; i < 4; ++i) {
      spans.push_back(base::TakeSpan(size));
      ASSERT_NE(spans.back(), nullptr);
      Fill(spans.back(), size, static_cast<unsigned>(i));
    }
    for (void* span : spans) base::GiveBackSpan(span, size);
    const std::size_t before = base::SpanBytesInUse();
    for (int round = 0; round < 3; ++round) {
      void* block = base::AllocateZeroed(size + 100);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(AlignedTo(block, 4096));
      auto* bytes = static_cast<std::uint8_t*>(block);
      ASSERT_TRUE(std::all_of(bytes, bytes + size + 100, [](std::uint8_t b) { return b == 0; }))
          << size << " round " << round;
#ifndef KELVANE_ASAN
      EXPECT_GE(base::SpanBytesInUse(), before + size);
#endif
      Fill(block, size + 100, 9);
      base::FreeZeroed(block, size + 100);
      EXPECT_EQ(base::SpanBytesInUse(), before);
    }
  }
}

}  // namespace
