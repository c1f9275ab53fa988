// Runs the built sorbenil in a scratch folder and checks what it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ostream>

#include <filesystem>
#include <functional>

#include "base/errors/system_error.h"
#include "support/bmp_reader.h"
#include "support/entry_kinds.h"
#include "support/expected_texts.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::MakeSymlink;
using testing_support::NumberedMap;
using testing_support::ReadPicture;
using testing_support::RunProgram;
using testing_support::TMapBytes;
using testing_support::TScratchDir;
using After = testing_support::TAfter;
using testing_support::WriteOldPicture;

// The two link cases in the table below give this as their skip reason when MakeSymlink fails, so
// a system without links reports them as skipped and not as failed.
constexpr const char* kNoLinks = "symbolic links cannot be made here";

const std::string& kUsage = testing_support::kSorbenilUsage;
// The note to the help comes right after the message, before any other.
const std::string kWrongNumber = testing_support::WrongNumberLines("sorbenil");
// The text names out.bmp, so it fits only cases whose output parameter is spelled exactly that
// way.
const std::string kRemoved = testing_support::OldPictureRemovedNote("sorbenil", "out.bmp");
// The path is the map parameter as typed, since the message quotes it unresolved. With no
// parameters at all it is the empty string, which is why NoParameters expects Missing("").
std::string Missing(const std::string& path) {
  return testing_support::MapMissingLine("sorbenil", path);
}

// One run of the program: setup fills the scratch folder, args are passed, and the remaining
// fields are what must hold afterwards.
struct Case {
  // It becomes part of the test's name, so it must be unique in its table and use only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> args;
  // Runs before the program starts. It may call GTEST_SKIP, but that returns from this function
  // only, so the test body has to ask whether it was skipped.
  std::function<void(const TScratchDir&)> setup;
  std::string stderrText;  // exactly
  int exitStatus;
  // Names are relative to the scratch folder. Only the names listed are checked, so an empty list
  // leaves just the checks that the test makes for every case.
  std::vector<std::pair<std::string, After>> files;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// It has the signature of Case::setup, so a case that needs nothing but a map passes it directly.
// The 4 x 3 map is big enough to draw: without its last column and row, 3 x 2 pixels remain.
void MakeMap(const TScratchDir& d) {
  NumberedMap(4, 3).WriteTo(d / "m.map");
}

class SorbenilRun : public ::testing::TestWithParam<Case> {};

TEST_P(SorbenilRun, MessagesStatusAndFiles) {
  const Case& c = GetParam();
  TScratchDir dir;
  c.setup(dir);
  // A skip inside setup ended only the setup. Without this return the program would run in a
  // half-made folder and its results would be reported as failures.
  if (IsSkipped()) return;
  // Read after setup, which is what writes the map. Some cases have no m.map; for them both reads
  // meet a missing file and must compare equal.
  const auto mapBefore = testing_support::ReadFileBytes(dir / "m.map");
  // The scratch folder is the working folder, so the cases can use bare names such as m.map, and
  // the messages quote those names and not a temporary path.
  const auto result = RunProgram(SORBENIL_PATH, c.args, dir.Path().string());
  // The whole text is compared, so an additional, absent or reordered line fails. These are
  // EXPECTs, so the files are still checked after a mismatch.
  EXPECT_EQ(result.Stderr, c.stderrText);
  EXPECT_EQ(result.ExitStatus, c.exitStatus);
  // The map file is only ever read.
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "m.map"), mapBefore);
  for (const auto& [name, after] : c.files) testing_support::ExpectFile(dir / name, after);
  // Asked of failed runs too: giving up must not leave a half-written temporary file behind.
  testing_support::ExpectNoScratchFiles(dir.Path());
}

const auto kNoSetup = [](const TScratchDir&) {};

// The old out.bmp shows when a run may delete. With fewer than two parameters no output was named,
// so it stays; with two and an unusable map it is removed and a note says so. The size cases sit
// at the limits: 1 x 5 leaves 1 - 1 = 0 columns to draw, and 221 is one above the largest width of
// 220.
INSTANTIATE_TEST_SUITE_P(
    Table, SorbenilRun,
    ::testing::Values(
        Case{"NoParameters",
             {},
             [](const TScratchDir& d) { MakeMap(d), WriteOldPicture(d / "out.bmp"); },
             kWrongNumber + Missing(""),
             1,
             {{"out.bmp", After::Old}}},
        Case{"OneParameterMapExists",
             {"m.map"},
             [](const TScratchDir& d) { MakeMap(d), WriteOldPicture(d / "out.bmp"); },
             kWrongNumber,
             1,
             {{"out.bmp", After::Old}}},
        Case{"OneParameterMapMissing",
             {"none.map"},
             kNoSetup,
             kWrongNumber + Missing("none.map"),
             1,
             {}},
        Case{"MapMissingOutputDeleted",
             {"none.map", "out.bmp"},
             [](const TScratchDir& d) { WriteOldPicture(d / "out.bmp"); },
             Missing("none.map") + kRemoved,
             1,
             {{"out.bmp", After::Absent}}},
        Case{"MapIsAFolder",
             {"sub", "out.bmp"},
             [](const TScratchDir& d) {
               // The folder given as the map is reported twice, as missing and then as a folder.
               // The old picture still goes, while the folder itself must survive.
               fs::create_directory(d / "sub"), WriteOldPicture(d / "out.bmp");
             },
             Missing("sub") + "sorbenil: Map file \"sub\" is a folder, not a file\n" + kRemoved,
             1,
             {{"out.bmp", After::Absent}, {"sub", After::Folder}}},
        Case{"OldPictureReplaced",
             {"m.map", "out.bmp"},
             [](const TScratchDir& d) { MakeMap(d), WriteOldPicture(d / "out.bmp"); },
             "",
             0,
             {{"out.bmp", After::Picture}}},
        Case{"ExtraParametersIgnored",
             {"m.map", "out.bmp", "other.bmp", "x"},
             MakeMap,
             testing_support::ExtraParametersWarning("sorbenil", 2, "other.bmp",
                                                     "Output bitmap file"),
             0,
             {{"out.bmp", After::Picture}, {"other.bmp", After::Absent}}},
        Case{"OutputIsTheMap",
             {"m.map", "./m.map"},
             MakeMap,
             "sorbenil: Output file \"./m.map\" is the map file \"m.map\"; the map file is left as "
             "it is and no "
             "picture is written\n",
             1,
             {}},
        // A link at the output's name is replaced, the link only, even one
        // to the map: what it leads to is never the picture's concern.
        Case{"OutputLinkToTheMapIsReplaced",
             {"m.map", "link.bmp"},
             [](const TScratchDir& d) {
               // The link's target is relative, so it resolves inside the scratch folder. Unlike
               // "./m.map", which is refused, this output succeeds, and the test's comparison of
               // the map before and after proves that nothing was written through the link.
               MakeMap(d);
               if (!MakeSymlink("m.map", d / "link.bmp")) GTEST_SKIP() << kNoLinks;
             },
             "",
             0,
             {{"link.bmp", After::Picture}}},
        Case{"OutputLinkIsRemovedNotItsTarget",
             {"m.map", "link.bmp"},
             [](const TScratchDir& d) {
               // If the picture were written through the link, old.bmp would change; expecting it
               // to be Old catches that.
               MakeMap(d), WriteOldPicture(d / "old.bmp");
               if (!MakeSymlink("old.bmp", d / "link.bmp")) GTEST_SKIP() << kNoLinks;
             },
             "",
             0,
             {{"old.bmp", After::Old}, {"link.bmp", After::Picture}}},
        Case{"OutputInMissingFolder",
             {"m.map", "no/out.bmp"},
             MakeMap,
             "sorbenil: Unable to create file \"no/out.bmp\": " +
                 testing_support::SystemReason(base::TFailure::NoSuchFolder) +
                 "\nsorbenil: the folder \"no\" does not exist\n",
             1,
             {{"no", After::Absent}}},
        Case{"OutputIsAFolder",
             {"m.map", "sub"},
             [](const TScratchDir& d) { MakeMap(d), fs::create_directory(d / "sub"); },
             "sorbenil: Unable to create file \"sub\": " +
                 testing_support::SystemReason(base::TFailure::IsFolder) + "\n",
             1,
             {{"sub", After::Folder}}},
        Case{"MapTooNarrow",
             {"m.map", "out.bmp"},
             [](const TScratchDir& d) { NumberedMap(1, 5).WriteTo(d / "m.map"); },
             "sorbenil: Map file \"m.map\" is 1 x 5 cells; the minimap leaves out the last column "
             "and row, so it has "
             "no pixel to draw and no picture is written\n",
             1,
             {{"out.bmp", After::Absent}}},
        Case{"MapOfNoCells",
             {"m.map", "out.bmp"},
             [](const TScratchDir& d) { TMapBytes(0, 0).WriteTo(d / "m.map"); },
             // A height of 0 reads one record, and this header has none after it.
             "sorbenil: warning: Map file \"m.map\" holds 0 whole cell records of the 1 that its "
             "0 x 0 header asks for; the missing bytes read as 26\n"
             "sorbenil: Map file \"m.map\" is 0 x 0 cells; the minimap leaves out the last column "
             "and row, so it has "
             "no pixel to draw and no picture is written\n",
             1,
             {{"out.bmp", After::Absent}}},
        Case{"MapTooLarge",
             {"m.map", "out.bmp"},
             [](const TScratchDir& d) { TMapBytes(221, 3).WriteTo(d / "m.map"); },
             "sorbenil: Map file \"m.map\" is 221 x 3 cells; the largest supported map is 220 x "
             "220\n",
             1,
             {{"out.bmp", After::Absent}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Pictures, pixel for pixel.
struct PictureCase {
  const char* name;
  // Cells are given row by row from the top, the last column and row included.
  TMapBytes map;
  // The picture's size, not the map's: each side is one less, so a 5 x 3 map gives 4 and 2. For
  // the empty file the missing header bytes read as 26, so the map counts as 26 x 26 and the
  // picture is 25 x 25.
  int width, height;
  // Must hold width times height colours. In the truncated 3 x 3 map only cells 255 and 245 exist;
  // the third is in the column left out, and the next row reads as 26, which gives P255, P245,
  // P26, P26.
  std::vector<std::uint32_t> pixels;  // row by row from the top
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.name;
}

class SorbenilPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(SorbenilPicture, PixelForPixel) {
  const PictureCase& c = GetParam();
  TScratchDir dir;
  c.map.WriteTo(dir / "m.map");
  const auto result = RunProgram(SORBENIL_PATH, {"m.map", "out.bmp"}, dir.Path().string());
  // There is no picture to read after a failed run, so the test stops here. Stderr is shown to
  // explain a failure but is not compared, so a warning alone does not fail a case.
  ASSERT_EQ(result.ExitStatus, 0) << result.Stderr;
  const auto picture = ReadPicture(dir / "out.bmp");
  ASSERT_TRUE(picture.Valid);
  // The size is checked before the pixels because the flat list cannot show it: 4 x 2 and 2 x 4
  // both hold 8 colours.
  ASSERT_EQ(picture.Width, c.width);
  ASSERT_EQ(picture.Height, c.height);
  EXPECT_EQ(picture.Pixels, c.pixels);
}

// Palette colours by index.
constexpr std::uint32_t P0 = 0x657404, P1 = 0x5E6903, P2 = 0x68740D, P26 = 0x7A7309,
                        P245 = 0x000000, P59 = 0xE2DA95, P255 = 0xE2DA95, P7 = 0xC16711,
                        P100 = 0xB38727;

// Each map is built so that a wrong choice shows. In TwoByTwo the four cells start with 7, 0, 1
// and 2, and only the top left may be drawn, so P7 is the one right answer. In the tile set case
// two cells share 100 but differ in their other values, and both must come out as P100.
INSTANTIATE_TEST_SUITE_P(
    Table, SorbenilPicture,
    ::testing::Values(
        PictureCase{
            "TwoByTwo",
            TMapBytes(2, 2).Cell({7, 0, 255}).Cell({0, 0, 255}).Cell({1, 0, 255}).Cell({2, 0, 255}),
            1,
            1,
            {P7}},
        PictureCase{"FiveByThreeLeavesOutLastColumnAndRow",
                    TMapBytes(5, 3)
                        .Cell({0})
                        .Cell({1})
                        .Cell({2})
                        .Cell({7})
                        .Cell({255})
                        .Cell({245})
                        .Cell({26})
                        .Cell({59})
                        .Cell({100})
                        .Cell({255})
                        .Cells(5, {255}),
                    4,
                    2,
                    {P0, P1, P2, P7, P245, P26, P59, P100}},
        PictureCase{"TileSetAndTreeDoNotMatter",
                    TMapBytes(3, 2).Cell({100, 0, 255}).Cell({100, 3, 12}).Cell({0}).Cells(3, {0}),
                    2,
                    1,
                    {P100, P100}},
        PictureCase{"EmptyFileIs25By25Of26", TMapBytes(0, 0).CutTo(0), 25, 25,
                    std::vector<std::uint32_t>(625, P26)},
        PictureCase{"TruncatedFileReadsOnAs26",
                    TMapBytes(3, 3).Cell({255}).Cell({245}),
                    2,
                    2,
                    {P255, P245, P26, P26}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

}  // namespace
