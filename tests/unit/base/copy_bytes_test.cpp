// Copies give the bytes memcpy gives, however far apart in their pages the
// two blocks lie and whatever their length.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/rtl/copy_bytes.h"

namespace {

TEST(CopyBytes, CopiesEveryByteAndNothingElse) {
  constexpr std::size_t kPage = base::kPageBytes;
  std::vector<std::uint8_t> source(3 * kPage + 70000), target(3 * kPage + 70000);
  const auto pageOf = [](std::vector<std::uint8_t>& v) {
    const auto a = reinterpret_cast<std::uintptr_t>(v.data());
    return v.data() + (kPage - a % kPage) % kPage;
  };
  std::uint8_t* const from = pageOf(source);
  std::uint8_t* const toPage = pageOf(target);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 13 + 5);
  // Apart by nothing, by the slow distances and past them; short copies,
  // copies of whole blocks and of a few bytes more.
  for (const std::size_t apart : {0, 1, 17, 31, 32, 64, 4095}) {
    for (const std::size_t n : {1, 2047, 2048, 4096, 4099, 65536 + 31}) {
      std::fill(target.begin(), target.end(), std::uint8_t{0xEE});
      std::uint8_t* const to = toPage + apart;
      base::CopyBytes(to, from, n);
      ASSERT_EQ(base::SlowlyApart(reinterpret_cast<std::uintptr_t>(to),
                                  reinterpret_cast<std::uintptr_t>(from)),
                apart >= 1 && apart <= 31);
      for (std::size_t i = 0; i < target.size(); ++i) {
        const std::uint8_t* t = target.data() + i;
        const bool inside = t >= to && t < to + n;
        ASSERT_EQ(*t, inside ? from[t - to] : 0xEE)
            << "apart " << apart << ", " << n << " bytes, byte " << (t - to);
      }
    }
  }
}

}  // namespace
