// An output name ending in ".png" gets a PNG picture whose pixels are those
// of the BMP picture of the same run; read back with zlib.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/expected_texts.h"
#include "support/map_bytes.h"
#include "support/png_reader.h"
#include "support/run_program.h"

namespace {

using testing_support::RunProgram;
using testing_support::TScratchDir;

// Each run starts in a scratch folder, so the map is named by its path in the source tree and not
// by one relative to the working folder.
const std::string kSample = std::string(KELVANE_SOURCE_DIR) + "/examples/sample.map";

struct TGolden {
  const char* Name;
  const char* Program;
  std::vector<std::string> Args;  // @OUT@ stands for the output path
  // The cases spell the ending .png, .PNG and .Png, so together they also check that the program
  // picks the format whatever the case of the letters.
  const char* PngName;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const TGolden& c, std::ostream* os) {
  *os << c.Name;
}

// Runs c with out the output; the run must go through without a word.
void RunCase(const TGolden& c, const TScratchDir& dir, const std::string& out) {
  // The arguments are copied because one case is run twice, first for the BMP and then for the
  // PNG, and @OUT@ must still be there the second time.
  std::vector<std::string> args = c.Args;
  for (auto& a : args)
    if (a == "@OUT@") a = out;
  const auto result = RunProgram(c.Program, args, dir.Path().string());
  // A failed ASSERT leaves RunCase only; the calling test goes on to its own checks of the
  // picture.
  ASSERT_EQ(result.ExitStatus, 0) << result.Stderr;
  ASSERT_EQ(result.Stderr, "");
}

class GoldenPictures : public ::testing::TestWithParam<TGolden> {};

TEST_P(GoldenPictures, ThePngHasTheBmpsPixels) {
  const TGolden& c = GetParam();
  TScratchDir dir;
  RunCase(c, dir, "out.bmp");
  RunCase(c, dir, c.PngName);
  const auto bmp = testing_support::ReadPicture(dir / "out.bmp");
  ASSERT_TRUE(bmp.Valid);
  const auto png = testing_support::ReadPng(dir / c.PngName);
  ASSERT_EQ(png.Problem, "");
  EXPECT_EQ(png.Picture.Width, bmp.Width);
  EXPECT_EQ(png.Picture.Height, bmp.Height);
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both pixel arrays when they differ.
  EXPECT_TRUE(png.Picture.Pixels == bmp.Pixels) << "the pixels differ";
}

INSTANTIATE_TEST_SUITE_P(
    SampleMap, GoldenPictures,
    ::testing::Values(TGolden{"KelvaneWithTrees",
                              KELVANE_PATH,
                              {"Y", kSample, "@OUT@", "0", "0", "-1", "-1"},
                              "out.png"},
                      TGolden{"KelvaneWithoutTrees",
                              KELVANE_PATH,
                              {"N", kSample, "@OUT@", "0", "0", "-1", "-1"},
                              "out.PNG"},
                      TGolden{"KelvaneCutRectangle",
                              KELVANE_PATH,
                              {"Y", kSample, "@OUT@", "17", "40", "90", "61"},
                              "cut.Png"},
                      TGolden{"Sorbenil", SORBENIL_PATH, {kSample, "@OUT@"}, "mini.png"}),
    [](const ::testing::TestParamInfo<TGolden>& info) { return std::string(info.param.Name); });

TEST(LargestPicture, ThePngHasTheBmpsPixels) {
  // Every tile set and tree type somewhere on the largest map.
  TScratchDir dir;
  // The fixed seed gives the same map on every run. The calls in the braces below are evaluated
  // from left to right, so their order is fixed too.
  std::mt19937 random(18);
  testing_support::TMapBytes map(220, 220);
  // 220 * 220 is 48400 cells. About three in ten get a third value from 0 to 254, the others 255.
  for (int k = 0; k < 220 * 220; ++k)
    map.Cell({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random() % 4),
              static_cast<std::uint8_t>(random() % 10 < 3 ? random() % 255 : 255)});
  map.WriteTo(dir / "m.map");
  const TGolden c{"Largest", KELVANE_PATH, {"Y", "m.map", "@OUT@", "0", "0", "-1", "-1"}, ""};
  RunCase(c, dir, "out.bmp");
  RunCase(c, dir, "out.png");
  const auto bmp = testing_support::ReadPicture(dir / "out.bmp");
  ASSERT_TRUE(bmp.Valid);
  // The picture is one cell narrower than the map: 219 cells of 16 pixels are 3504.
  ASSERT_EQ(bmp.Width, 3504);
  const auto png = testing_support::ReadPng(dir / "out.png");
  ASSERT_EQ(png.Problem, "");
  EXPECT_TRUE(png.Picture.Pixels == bmp.Pixels) << "the pixels differ";
}

TEST(PngOutput, FailsWithTheTextsOfTheBmp) {
  TScratchDir dir;
  // The folder "no" is never made in the scratch folder, so the output cannot be created, and both
  // endings must give the same two lines.
  for (const char* name : {"no/out.png", "no/out.bmp"}) {
    const auto result = RunProgram(SORBENIL_PATH, {kSample, name}, dir.Path().string());
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Stderr, "sorbenil: Unable to create file \"" + std::string(name) + "\": " +
                                 testing_support::SystemReason(base::TFailure::NoSuchFolder) +
                                 "\nsorbenil: the folder \"no\" does not exist\n");
  }
}

}  // namespace
