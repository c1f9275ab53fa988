// Likely mistakes end to end: a warning line each, with the run, its exit
// status and its picture the same as without the mistake; and the notes after
// a failed run that say what it did to the old picture and which parameters
// look swapped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/expected_texts.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::RunWithStreams;
using testing_support::TScratchDir;

const std::string& kUsage = testing_support::kKelvaneUsage;

std::vector<std::string> Kelvane(const std::string& trees, const std::string& out,
                                 std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {trees, "m.map", out, "1", "0", "4", "3"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

struct TWarned {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::string stderrText;
  // The run without the mistake, whose picture this one's must equal.
  std::vector<std::string> reference;
};

void PrintTo(const TWarned& c, std::ostream* os) {
  *os << c.name;
}

class Warning : public ::testing::TestWithParam<TWarned> {};

// The picture a run left: the file its output names, or what went to
// standard output.
std::vector<std::uint8_t> PictureOf(const std::vector<std::string>& args, bool kelvane,
                                    const testing_support::TStreamsResult& r,
                                    const TScratchDir& dir) {
  const std::string out = args[kelvane ? 2 : 1];
  if (out == "-") return {r.Stdout.begin(), r.Stdout.end()};
  return ReadFileBytes(dir / out);
}

TEST_P(Warning, SaysOneLineAndChangesNothingElse) {
  const TWarned& c = GetParam();
  const bool kelvane = c.program == "kelvane";
  const std::string path = kelvane ? KELVANE_PATH : SORBENIL_PATH;
  TScratchDir dir;
  NumberedMap(8, 6).WriteTo(dir / "m.map");
  const auto ref = RunWithStreams(path, c.reference, dir.Path());
  ASSERT_EQ(ref.ExitStatus, 0) << ref.Stderr;
  ASSERT_EQ(ref.Stderr, "");
  const auto expected = PictureOf(c.reference, kelvane, ref, dir);
  ASSERT_FALSE(expected.empty());

  const auto r = RunWithStreams(path, c.args, dir.Path());
  EXPECT_EQ(r.ExitStatus, 0);
  EXPECT_EQ(r.Stderr, c.stderrText);
  EXPECT_EQ(PictureOf(c.args, kelvane, r, dir), expected);
}

std::string Suffix(const std::string& out, const std::string& suffix) {
  return testing_support::SuffixWarning("kelvane", out, suffix);
}
std::string Trees(const std::string& text) {
  return "kelvane: warning: " + testing_support::ShowTreesWarning(text) + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Warning,
    ::testing::Values(
        // Extra parameters: the first one ignored is named.
        TWarned{"KelvaneExtra", "kelvane", Kelvane("Y", "out.bmp", {"junk", "more"}),
                testing_support::ExtraParametersWarning("kelvane", 2, "junk", "End Y"),
                Kelvane("Y", "out.bmp")},
        TWarned{"SorbenilExtraEmpty",
                "sorbenil",
                {"m.map", "out.bmp", ""},
                testing_support::ExtraParametersWarning("sorbenil", 1, "", "Output bitmap file"),
                {"m.map", "out.bmp"}},
        // Show Trees other than Y, y, N and n: no trees, as for N.
        TWarned{"ShowTreesYes", "kelvane", Kelvane("yes", "out.bmp"), Trees("yes"),
                Kelvane("N", "out.bmp")},
        TWarned{"ShowTreesOne", "kelvane", Kelvane("1", "out.bmp"), Trees("1"),
                Kelvane("N", "out.bmp")},
        TWarned{"ShowTreesEmpty", "kelvane", Kelvane("", "out.bmp"), Trees(""),
                Kelvane("N", "out.bmp")},
        // Suffixes of other pictures get the BMP, in any case.
        TWarned{"Jpg", "kelvane", Kelvane("Y", "out.jpg"), Suffix("out.jpg", ".jpg"),
                Kelvane("Y", "out.bmp")},
        TWarned{"JpegUpperCase", "kelvane", Kelvane("Y", "out.JPEG"), Suffix("out.JPEG", ".JPEG"),
                Kelvane("Y", "out.bmp")},
        TWarned{"Gif", "kelvane", Kelvane("Y", "out.gif"), Suffix("out.gif", ".gif"),
                Kelvane("Y", "out.bmp")},
        TWarned{"Webp", "kelvane", Kelvane("Y", "out.webp"), Suffix("out.webp", ".webp"),
                Kelvane("Y", "out.bmp")},
        TWarned{"Tif", "kelvane", Kelvane("Y", "out.tif"), Suffix("out.tif", ".tif"),
                Kelvane("Y", "out.bmp")},
        TWarned{"Tiff", "kelvane", Kelvane("Y", "out.tiff"), Suffix("out.tiff", ".tiff"),
                Kelvane("Y", "out.bmp")},
        TWarned{"Avif", "kelvane", Kelvane("Y", "out.avif"), Suffix("out.avif", ".avif"),
                Kelvane("Y", "out.bmp")},
        TWarned{"SorbenilWebp",
                "sorbenil",
                {"m.map", "out.webp"},
                testing_support::SuffixWarning("sorbenil", "out.webp", ".webp"),
                {"m.map", "out.bmp"}},
        // Every warning of one run, each once, in the order of the parameters.
        TWarned{"AllThree", "kelvane", Kelvane("yes", "out.jpg", {"x"}),
                testing_support::ExtraParametersWarning("kelvane", 1, "x", "End Y") + Trees("yes") +
                    Suffix("out.jpg", ".jpg"),
                Kelvane("N", "out.bmp")},
        // What gives no warning.
        TWarned{"N", "kelvane", Kelvane("N", "a.bmp"), "", Kelvane("N", "out.bmp")},
        TWarned{"n", "kelvane", Kelvane("n", "a.bmp"), "", Kelvane("N", "out.bmp")},
        TWarned{"y", "kelvane", Kelvane("y", "a.bmp"), "", Kelvane("Y", "out.bmp")},
        TWarned{"Png", "kelvane", Kelvane("Y", "a.png"), "", Kelvane("Y", "out.png")},
        TWarned{"PngUpperCase", "kelvane", Kelvane("Y", "a.PNG"), "", Kelvane("Y", "out.png")},
        TWarned{"JpgThenPng", "kelvane", Kelvane("Y", "a.jpg.png"), "", Kelvane("Y", "out.png")},
        TWarned{"NoSuffix", "kelvane", Kelvane("Y", "picture"), "", Kelvane("Y", "out.bmp")},
        TWarned{"StandardOutput", "kelvane", Kelvane("Y", "-"), "", Kelvane("Y", "out.bmp")},
        TWarned{"SorbenilNone", "sorbenil", {"m.map", "a.PNG"}, "", {"m.map", "out.png"}}),
    [](const ::testing::TestParamInfo<TWarned>& info) { return std::string(info.param.name); });

// The notes after a failed run: each case's whole standard error, and what is
// left in its folder.
struct TFailedRun {
  const char* name;
  std::vector<std::string> args;
  bool oldPicture;  // good.png is an old picture before the run
  std::string stderrText;
};

void PrintTo(const TFailedRun& c, std::ostream* os) {
  *os << c.name;
}

class FailedRunNote : public ::testing::TestWithParam<TFailedRun> {};

TEST_P(FailedRunNote, SaysWhatTheRunDid) {
  const TFailedRun& c = GetParam();
  TScratchDir dir;
  NumberedMap(8, 6).WriteTo(dir / "world.map");
  fs::create_directory(dir / "folder");
  if (c.oldPicture) testing_support::WriteOldPicture(dir / "good.png");
  const auto map = ReadFileBytes(dir / "world.map");
  const bool kelvane = c.args.size() == 7;
  const auto r =
      testing_support::RunProgram(kelvane ? KELVANE_PATH : SORBENIL_PATH, c.args, dir.Path());
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Stderr, c.stderrText);
  EXPECT_FALSE(fs::exists(dir / "good.png")) << "no new picture is written, the old one is gone";
  EXPECT_EQ(ReadFileBytes(dir / "world.map"), map);
}

std::string Missing(const std::string& program, const std::string& map) {
  return testing_support::MapMissingLine(program, map);
}
const std::string kRemovedKelvane = testing_support::OldPictureRemovedNote("kelvane", "good.png");

INSTANTIATE_TEST_SUITE_P(
    Table, FailedRunNote,
    ::testing::Values(
        TFailedRun{"MapMissing",
                   {"Y", "none.map", "good.png", "0", "0", "-1", "-1"},
                   true,
                   Missing("kelvane", "none.map") + kRemovedKelvane},
        TFailedRun{"MapMissingNoOldPicture",
                   {"Y", "none.map", "good.png", "0", "0", "-1", "-1"},
                   false,
                   Missing("kelvane", "none.map")},
        // A failure after the map is read: the note comes after the error's
        // own lines.
        TFailedRun{"RectangleRefused",
                   {"Y", "world.map", "good.png", "0", "0", "9", "9"},
                   true,
                   "kelvane: Error: X Y paramiters are out of range. " + kUsage +
                       "\nkelvane: the map is 8 x 6 cells; columns 0 to 6 and rows 0 to 4 can be "
                       "drawn, at least 2 of each; asked for columns 0 to 9, rows 0 to 9\n" +
                       kRemovedKelvane},
        TFailedRun{"SorbenilMapMissing",
                   {"none.map", "good.png"},
                   true,
                   Missing("sorbenil", "none.map") +
                       testing_support::OldPictureRemovedNote("sorbenil", "good.png")},
        // The map given first: the swapped note, then the removed picture.
        TFailedRun{"Swapped",
                   {"world.map", "Y", "good.png", "0", "0", "-1", "-1"},
                   true,
                   Missing("kelvane", "Y") +
                       testing_support::SwappedParametersNote("kelvane", "world.map") +
                       kRemovedKelvane},
        // Not swapped: a folder as Show Trees is no map given first.
        TFailedRun{"ShowTreesIsAFolder",
                   {"folder", "Y", "good.png", "0", "0", "-1", "-1"},
                   false,
                   "kelvane: warning: " + testing_support::ShowTreesWarning("folder") + "\n" +
                       Missing("kelvane", "Y")}),
    [](const ::testing::TestParamInfo<TFailedRun>& info) { return std::string(info.param.name); });

}  // namespace
