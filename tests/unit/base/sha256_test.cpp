// The test suites' SHA-256, on the standard's examples, fed whole and in
// uneven pieces.
#include <gtest/gtest.h>

#include <string>

#include "support/sha256.h"

namespace {

struct TVector {
  std::string Message;
  const char* Digest;
};

TEST(Sha256, GivesTheStandardDigests) {
  const TVector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}};
  for (const TVector& v : vectors) {
    EXPECT_EQ(testing_support::Sha256OfBytes(v.Message.data(), v.Message.size()), v.Digest)
        << v.Message.size() << " bytes";
    // The empty message never enters the loop below, so its digest is taken with no Update call at
    // all.
    testing_support::TSha256 pieces;
    // Piece sizes run 1, 3, 9, 27, 81, 41, 22 and so on; 101 is prime, so step never becomes 0 and
    // the loop ends. The 56-byte message is fed as 1, 3, 9, 27 and a last 16, cut by the min.
    for (std::size_t at = 0, step = 1; at < v.Message.size(); at += step, step = step * 3 % 101)
      pieces.Update(v.Message.data() + at, std::min(step, v.Message.size() - at));
    EXPECT_EQ(pieces.HexDigest(), v.Digest) << v.Message.size() << " bytes in pieces";
  }
}

}  // namespace
