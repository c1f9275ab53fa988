// Elements that never move: each keeps its place and its value while the
// sequence grows, with the first chunk as Reserve sized it or by default.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "base/rtl/stable_vector.h"

namespace {

struct TPinned {
  std::atomic<int> Value = 0;  // neither copied nor moved
};

TEST(StableVector, ElementsKeepTheirPlaceAndValueAsItGrows) {
  // reserved 0: no Reserve; the others size the first chunk, and 1000
  // elements then run into chunks beyond it (or not, for 5000).
  for (const std::size_t reserved :
       {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{100}, std::size_t{5000}}) {
    base::TStableVector<TPinned> v;
    v.Reserve(reserved);
    std::vector<const TPinned*> places;
    for (int i = 0; i < 1000; ++i) {
      TPinned& e = v.emplace_back();
      EXPECT_EQ(e.Value.load(), 0) << "element " << i << " is not fresh";
      e.Value = i * 7;
      places.push_back(&e);
    }
    ASSERT_EQ(v.size(), 1000u);
    const auto& constant = v;
    for (std::size_t i = 0; i < places.size(); ++i) {
      ASSERT_EQ(&constant[i], places[i]) << "reserved " << reserved << ", element " << i;
      ASSERT_EQ(constant[i].Value.load(), static_cast<int>(i) * 7) << "reserved " << reserved;
    }
    v.clear();
    EXPECT_TRUE(v.empty());
    v.emplace_back().Value = 5;
    EXPECT_EQ(v[0].Value.load(), 5);
  }
}

TEST(StableVector, ManyElementsAppendedAtOnceAreFreshAndInPlace) {
  // Appends that fill a chunk, cross into the next ones, or add nothing,
  // between single ones.
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{3}, std::size_t{1540}}) {
    base::TStableVector<TPinned> v;
    v.Reserve(reserved);
    std::vector<const TPinned*> places;
    int next = 0;
    for (const std::size_t count :
         {std::size_t{1540}, std::size_t{0}, std::size_t{1}, std::size_t{200}, std::size_t{3000}}) {
      const std::size_t before = v.size();
      v.AppendDefault(count);
      ASSERT_EQ(v.size(), before + count) << "reserved " << reserved;
      for (std::size_t i = before; i < v.size(); ++i) {
        ASSERT_EQ(v[i].Value.load(), 0) << "element " << i << " is not fresh";
        v[i].Value = next++;
        places.push_back(&v[i]);
      }
      v.emplace_back().Value = next++;
      places.push_back(&v[v.size() - 1]);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
      ASSERT_EQ(&v[i], places[i]) << "reserved " << reserved << ", element " << i;
      ASSERT_EQ(v[i].Value.load(), static_cast<int>(i)) << "reserved " << reserved;
    }
  }
}

}  // namespace
