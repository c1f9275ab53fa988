// Runs the built kelvane in a scratch folder and checks what it leaves.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <functional>

#include "base/errors/system_error.h"
#include "map/umap.h"
#include "support/app/form_fixture.h"
#include "support/bmp_reader.h"
#include "support/expected_texts.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::NumberedMap;
using testing_support::ReadPicture;
using testing_support::RunProgram;
using testing_support::TMapBytes;
using testing_support::TScratchDir;
using After = testing_support::TAfter;
using testing_support::WriteOldPicture;

// Must stay above kOutOfRange, which is built from it: constants in one file are initialised in
// the order they stand.
const std::string& kUsage = testing_support::kKelvaneUsage;
const std::string kWrongNumber = testing_support::WrongNumberLines("kelvane");
// Just the first line a refused rectangle gives. The cases append the line that states the map's
// size and the columns and rows asked for, then kRemoved, because stderr is compared whole.
const std::string kOutOfRange = "kelvane: Error: X Y paramiters are out of range. " + kUsage + "\n";
// Fits runs whose output argument is exactly "out.bmp". It goes last in the expected text, after
// the message and its details.
const std::string kRemoved = testing_support::OldPictureRemovedNote("kelvane", "out.bmp");
// Takes the path as the command line gives it, not the full path in the scratch folder. Cases
// append further lines straight to the result.
std::string Missing(const std::string& path) {
  return testing_support::MapMissingLine("kelvane", path);
}

// One run of the program: what the folder holds beforehand, the command line, and what must be
// seen afterwards. Paths are relative to the scratch folder of that run.
struct Case {
  // Becomes part of the test's name, so it must be unique in the table and hold nothing but
  // letters, digits and underscores.
  const char* name;
  // In order: the trees switch, the map, the output, then Start X, Start Y, End X and End Y. The
  // program's own name is not among them.
  std::vector<std::string> args;
  // Called without a check, so each case must give one; an empty function would throw.
  std::function<void(const TScratchDir&)> setup;
  // The whole of stderr, compared exactly; an empty text demands a silent run.
  std::string stderrText;
  int exitStatus;
  // Entries left out here are not checked, apart from m.map and leftover scratch files, which the
  // test looks at in every case.
  std::vector<std::pair<std::string, After>> files;
  int width = 0, height = 0;  // of the picture at out.bmp, when one is expected
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The old picture lets a case tell three outcomes apart: left alone, replaced by a new picture, or
// deleted.
void MapAndOld(const TScratchDir& d) {
  NumberedMap(20, 12).WriteTo(d / "m.map");
  WriteOldPicture(d / "out.bmp");
}

class KelvaneRun : public ::testing::TestWithParam<Case> {};

// Each case gets a fresh folder, so no run sees another's files. The checks are EXPECTs, so a
// wrong message does not hide a wrong status or a changed file.
TEST_P(KelvaneRun, MessagesStatusAndFiles) {
  const Case& c = GetParam();
  TScratchDir dir;
  c.setup(dir);
  // Read after setup and before the run. OutputIsTheMap lists no files and relies on this
  // comparison alone to show that the map survived.
  const auto mapBefore = testing_support::ReadFileBytes(dir / "m.map");
  const auto result = RunProgram(KELVANE_PATH, c.args, dir.Path().string());
  EXPECT_EQ(result.Stderr, c.stderrText);
  EXPECT_EQ(result.ExitStatus, c.exitStatus);
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "m.map"), mapBefore);
  // The size counts for a new picture alone; for other outcomes -1 is passed instead.
  for (const auto& [name, after] : c.files)
    testing_support::ExpectFile(dir / name, after, after == After::Picture ? c.width : -1,
                                after == After::Picture ? c.height : -1);
  testing_support::ExpectNoScratchFiles(dir.Path());
}

// A rectangle includes both its ends and a cell is 16 pixels wide and high: columns 0 to 4 and
// rows 0 to 3 give 80 x 64. An end of -1 becomes the map's size less 2, so 18 and 10 on the 20 x
// 12 map, while -2 is taken as it stands and refused. A wrong parameter count or a malformed
// number leaves the old out.bmp alone; an unusable map or a refused rectangle removes it.
INSTANTIATE_TEST_SUITE_P(
    Table, KelvaneRun,
    ::testing::Values(
        Case{"NoParameters", {}, MapAndOld, kWrongNumber, 1, {{"out.bmp", After::Old}}},
        Case{"SixParameters",
             {"Y", "m.map", "out.bmp", "0", "0", "4"},
             MapAndOld,
             kWrongNumber,
             1,
             {{"out.bmp", After::Old}}},
        Case{"SevenParameters",
             {"N", "m.map", "out.bmp", "0", "0", "4", "3"},
             MapAndOld,
             "",
             0,
             {{"out.bmp", After::Picture}},
             80,
             64},
        Case{"EightParametersExtraIgnored",
             {"Y", "m.map", "out.bmp", "1", "2", "3", "4", "junk"},
             MapAndOld,
             testing_support::ExtraParametersWarning("kelvane", 1, "junk", "End Y"),
             0,
             {{"out.bmp", After::Picture}},
             48,
             48},
        Case{"ConversionBeforeTheMapTest",
             {"Y", "none.map", "out.bmp", "0", "abc", "4", "3"},
             [](const TScratchDir& d) { WriteOldPicture(d / "out.bmp"); },
             "kelvane: \"abc\" is an invalid integer\n"
             "kelvane: Start Y (parameter 5) must be a whole number such as 0, 17 or -1\n",
             1,
             {{"out.bmp", After::Old}}},
        Case{"ExponentIsNoWholeNumber",
             {"Y", "m.map", "out.bmp", "1e3", "0", "-1", "-1"},
             MapAndOld,
             "kelvane: \"1e3\" is an invalid integer\n"
             "kelvane: Start X (parameter 4) must be a whole number such as 0, 17 or -1\n",
             1,
             {{"out.bmp", After::Old}}},
        Case{"MissingMapDeletesTheOutput",
             {"Y", "none.map", "out.bmp", "0", "0", "4", "3"},
             [](const TScratchDir& d) { WriteOldPicture(d / "out.bmp"); },
             Missing("none.map") + kRemoved,
             1,
             {{"out.bmp", After::Absent}}},
        Case{"FolderAsMap",
             {"Y", "sub", "out.bmp", "0", "0", "4", "3"},
             [](const TScratchDir& d) {
               // The folder stands where the map is expected. It must still be there after the
               // run, although the old picture is removed.
               fs::create_directory(d / "sub"), WriteOldPicture(d / "out.bmp");
             },
             Missing("sub") + "kelvane: Map file \"sub\" is a folder, not a file\n" + kRemoved,
             1,
             {{"out.bmp", After::Absent}, {"sub", After::Folder}}},
        Case{"MinusOneEndsAtTheLastDrawnCell",
             {"Y", "m.map", "out.bmp", "0", "0", "-1", "-1"},
             MapAndOld,
             "",
             0,
             {{"out.bmp", After::Picture}},
             19 * 16,
             11 * 16},
        Case{"MinusOneAsHexadecimal",
             {"Y", "m.map", "out.bmp", "$0", "0", "$FFFFFFFF", "-1"},
             MapAndOld,
             "",
             0,
             {{"out.bmp", After::Picture}},
             19 * 16,
             11 * 16},
        Case{"MinusTwoIsRefused",
             {"Y", "m.map", "out.bmp", "0", "0", "-2", "-1"},
             MapAndOld,
             kOutOfRange +
                 "kelvane: the map is 20 x 12 cells; columns 0 to 18 and rows 0 to 10 "
                 "can be drawn, at least "
                 "2 of each; asked for columns 0 to -2, rows 0 to 10\n" +
                 kRemoved,
             1,
             {{"out.bmp", After::Absent}}},
        Case{"EndPastTheMapIsRefused",
             {"N", "m.map", "out.bmp", "0", "0", "19", "3"},
             MapAndOld,
             kOutOfRange +
                 "kelvane: the map is 20 x 12 cells; columns 0 to 18 and rows 0 to 10 "
                 "can be drawn, at least "
                 "2 of each; asked for columns 0 to 19, rows 0 to 3\n" +
                 kRemoved,
             1,
             {{"out.bmp", After::Absent}}},
        Case{"OutputIsTheMap",
             {"Y", "m.map", "m.map", "0", "0", "4", "3"},
             [](const TScratchDir& d) { NumberedMap(20, 12).WriteTo(d / "m.map"); },
             "kelvane: Output file \"m.map\" is the map file \"m.map\"; the map file is left as it "
             "is and no picture "
             "is written\n",
             1,
             {}},
        Case{"OutputInAMissingFolder",
             {"Y", "m.map", "no/out.bmp", "0", "0", "4", "3"},
             MapAndOld,
             "kelvane: Unable to create file \"no/out.bmp\": " +
                 testing_support::SystemReason(base::TFailure::NoSuchFolder) +
                 "\nkelvane: the folder \"no\" does not exist\n",
             1,
             {{"out.bmp", After::Old}}},
        // Folders are never made: the note names the folder the picture goes in.
        Case{"OutputInTwoMissingFolders",
             {"Y", "m.map", "new/dir/out.png", "0", "0", "4", "3"},
             MapAndOld,
             "kelvane: Unable to create file \"new/dir/out.png\": " +
                 testing_support::SystemReason(base::TFailure::NoSuchFolder) +
                 "\nkelvane: the folder \"new/dir\" does not exist\n",
             1,
             {{"out.bmp", After::Old}, {"new", After::Absent}}},
        Case{"MapTooLarge",
             {"Y", "m.map", "out.bmp", "0", "0", "4", "3"},
             [](const TScratchDir& d) {
               // Both sides exceed the limit of 220, and 255 is the most that one header byte can
               // hold.
               TMapBytes(255, 255).WriteTo(d / "m.map"), WriteOldPicture(d / "out.bmp");
             },
             "kelvane: Map file \"m.map\" is 255 x 255 cells; the largest supported map is 220 x "
             "220\n" +
                 kRemoved,
             1,
             {{"out.bmp", After::Absent}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(KelvanePicture, WholeMapWithTreesMatchesTheRenderer) {
  // The picture written by the program is the one the map model draws.
  // The oracle is the renderer itself, run in this process: this checks that
  // the program's reading, run and writing pass its drawing on unchanged, not
  // that the drawing is right (the region renderer's and the tree overlay's
  // unit tests check the drawing itself, cell by cell).
  TScratchDir dir;
  auto bytes = TMapBytes(6, 5);
  // One record for each of the 6 x 5 cells. The first byte wraps at 256, so cell 7 gets 259 - 256
  // = 3, and no value repeats within the 30 cells. The third byte is 104 in cells 0, 3, 6 and so
  // on up to 27, and 255 in the rest.
  for (int k = 0; k < 30; ++k)
    bytes.Cell({static_cast<std::uint8_t>(k * 37 % 256), static_cast<std::uint8_t>(k),
                static_cast<std::uint8_t>(k % 3 ? 255 : 104)});
  bytes.WriteTo(dir / "m.map");
  // The switch is a small "y" here and a capital "Y" in the call to RenderMap below, so the test
  // also requires both to draw the same.
  const auto result = RunProgram(KELVANE_PATH, {"y", "m.map", "out.bmp", "0", "0", "-1", "-1"},
                                 dir.Path().string());
  // Stops here with the program's own message, since a failed run leaves no picture to compare.
  ASSERT_EQ(result.ExitStatus, 0) << result.Stderr;
  const auto picture = ReadPicture(dir / "out.bmp");
  ASSERT_TRUE(picture.Valid);

  // Called for its effect, as the returned form is not used; it comes before the map model is
  // loaded and draws.
  testing_support::KelvaneForm();
  umap::TMapData map;
  map.LoadMap(dir / "m.map");
  map.InitTreeOffsets();
  // The rectangle that the program's ends of -1 stand for: 6 - 2 = 4 and 5 - 2 = 3. MapBitmap is
  // read only after this call.
  map.RenderMap(0, 0, 4, 3, "Y");
  // Equal sizes are required first, so the loops below stay within both pictures.
  ASSERT_EQ(picture.Width, map.MapBitmap->Width());
  ASSERT_EQ(picture.Height, map.MapBitmap->Height());
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x)
      ASSERT_EQ(picture.At(x, y), map.MapBitmap->Pixel(x, y)) << x << "," << y;
}

}  // namespace
