// The pictures of examples/sample.map, drawn by the built programs, against
// the hashes committed in tests/golden/sample-pictures.sha256: the large
// pictures, drawn and written a few bands at a time, stay byte for byte what
// they were, as BMP and as PNG, on every processor the programs are built
// for (both byte orders, 32 and 64 bits).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/map_bytes.h"
#include "support/run_program.h"
#include "support/sha256.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TScratchDir;

const fs::path kSource = KELVANE_SOURCE_DIR;

struct TGoldenPicture {
  std::string Hash, Name, Program;
  std::vector<std::string> Args;
};

void PrintTo(const TGoldenPicture& p, std::ostream* os) {
  *os << p.Name;
}

std::vector<TGoldenPicture> GoldenPictures() {
  std::ifstream in(kSource / "tests" / "golden" / "sample-pictures.sha256");
  std::vector<TGoldenPicture> pictures;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    TGoldenPicture p;
    words >> p.Hash >> p.Name >> p.Program;
    for (std::string arg; words >> arg;) p.Args.push_back(arg);
    pictures.push_back(p);
  }
  return pictures;
}

class SamplePicture : public ::testing::TestWithParam<TGoldenPicture> {};

TEST_P(SamplePicture, HasItsCommittedHash) {
  const TGoldenPicture& p = GetParam();
  ASSERT_EQ(p.Hash.size(), 64u) << p.Name;
  ASSERT_TRUE(p.Program == "kelvane" || p.Program == "sorbenil") << p.Program;
  TScratchDir dir;
  fs::copy_file(kSource / "examples" / "sample.map", dir / "sample.map");
  const auto result =
      RunProgram(p.Program == "kelvane" ? KELVANE_PATH : SORBENIL_PATH, p.Args, dir.Path());
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitStatus, 0);
  // The picture is the argument named out.bmp or out.png.
  std::string picture;
  for (const std::string& arg : p.Args)
    if (arg.rfind("out.", 0) == 0) picture = arg;
  ASSERT_TRUE(picture == "out.bmp" || picture == "out.png") << p.Name;
  EXPECT_EQ(testing_support::Sha256OfFile(dir / picture), p.Hash);
}

// The file names every picture of the sample map that is checked; an empty or
// unreadable file must not pass as no pictures to check.
TEST(SamplePictures, AreAllListed) {
  std::vector<std::string> names;
  for (const TGoldenPicture& p : GoldenPictures()) names.push_back(p.Name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "KelvaneWholeMapWithTrees", "KelvaneWholeMapWithoutTrees",
                       "KelvaneCutRectangleWithTrees", "SorbenilWholeMap",
                       "KelvaneWholeMapWithTreesPng", "KelvaneWholeMapWithoutTreesPng",
                       "KelvaneCutRectangleWithTreesPng", "SorbenilWholeMapPng"}));
}

INSTANTIATE_TEST_SUITE_P(Golden, SamplePicture, ::testing::ValuesIn(GoldenPictures()),
                         [](const ::testing::TestParamInfo<TGoldenPicture>& info) {
                           return info.param.Name;
                         });

}  // namespace
