// The programs as built: executables that the system may load at any
// address (ASLR), on either kind of system. An ELF program is then of type
// ET_DYN, a position-independent executable, where a fixed-address one is
// ET_EXEC; a Windows program carries the dynamic-base flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned Le(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  unsigned value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

unsigned Be(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  unsigned value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

class ProgramFile : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramFile, LoadsAtAnyAddress) {
  const std::vector<std::uint8_t> bytes = ReadAll(GetParam());
  ASSERT_GT(bytes.size(), 512u) << GetParam();
  if (bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') {
    // Where the C library cannot link static-pie programs (s390x), they are
    // plain static ones, which load at the address they were linked for.
    if (std::string(KELVANE_PROGRAM_LINKAGE) == "static")
      GTEST_SKIP() << "static-pie does not link for this target: the programs are linked -static";
    // The header's fields are in the byte order that byte 5 names.
    constexpr unsigned kLittleEndian = 1, kBigEndian = 2;
    ASSERT_TRUE(bytes[5] == kLittleEndian || bytes[5] == kBigEndian) << "no byte order";
    constexpr unsigned kExec = 2, kDyn = 3;
    const unsigned type = bytes[5] == kLittleEndian ? Le(bytes, 16, 2) : Be(bytes, 16, 2);
    EXPECT_NE(type, kExec) << "linked for a fixed address";
    EXPECT_EQ(type, kDyn);
  } else if (bytes[0] == 'M' && bytes[1] == 'Z') {
    const std::size_t pe = Le(bytes, 0x3C, 4);
    ASSERT_EQ(Le(bytes, pe, 4), 0x4550u) << "no PE signature";
    // The optional header follows the signature and the 20-byte file header.
    constexpr unsigned kDynamicBase = 0x0040;
    EXPECT_NE(Le(bytes, pe + 4 + 20 + 70, 2) & kDynamicBase, 0u) << "linked for a fixed address";
  } else {
    FAIL() << GetParam() << " is neither an ELF nor a Windows program";
  }
}

INSTANTIATE_TEST_SUITE_P(Both, ProgramFile, ::testing::Values(KELVANE_PATH, SORBENIL_PATH),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "kelvane" : "sorbenil");
                         });

}  // namespace
