// --tilesize and --size, end to end: pictures at every kind of size against
// the model worked out from the picture each program draws without them,
// --size's choice, standard output, and the options refused before anything
// is touched.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/png_reader.h"
#include "support/run_program.h"
#include "support/scale_model.h"

namespace {

using testing_support::Lines;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TPicture;
using testing_support::TScratchDir;
using After = testing_support::TAfter;

// 14 x 10 cells of many tiles of every set, trees on a third of them: the
// whole picture is 13 x 9 cells, 208 x 144 pixels as drawn.
testing_support::TMapBytes TreeMap() {
  testing_support::TMapBytes map(14, 10);
  // Cells are added row by row, x running fastest. Cell (1, 1) gets 48, 2 and, as 1 + 2 * 1
  // divides by 3, the tree value 22. Tree values reach at most 14 * 5 + 10 * 17 = 240, so none of
  // them becomes 255, the value of the cells without a tree.
  for (int y = 1; y <= 10; ++y)
    for (int x = 1; x <= 14; ++x)
      map.Cell({static_cast<std::uint8_t>((x * 37 + y * 11) % 256),
                static_cast<std::uint8_t>((x + y) % 4),
                static_cast<std::uint8_t>((x + 2 * y) % 3 == 0 ? (x * 5 + y * 17) % 256 : 255)});
  return map;
}

TPicture ReadAny(const std::string& path) {
  // The ending is compared exactly, in small letters, so a test that writes "out.PNG" could not
  // read it back through here.
  if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
    const testing_support::TPngFile png = testing_support::ReadPng(path);
    // This is an EXPECT because an ASSERT cannot be used in a function that returns a value. The
    // picture is returned even after a problem, and the caller's comparison still runs on it.
    EXPECT_EQ(png.Problem, "") << path;
    return png.Picture;
  }
  return testing_support::ReadPicture(path);
}

// Where a picture the programs wrote first differs from the model, or ""
// when they are the same.
std::string DifferenceFromModel(const TPicture& got, const TPicture& want) {
  // The problem is returned as text, so that a caller's comparison with "" fails and shows the
  // reason.
  if (!got.Valid) return "no valid picture";
  return testing_support::FirstDifference(got, want);
}

class Sizes : public ::testing::Test {
 protected:
  void SetUp() override { TreeMap().WriteTo(FDir / "m.map"); }
  // The run must succeed, silently, and leave a picture at out.
  TPicture Run(const char* program, const std::vector<std::string>& args, const std::string& out) {
    // The scratch folder is the working folder of the run, so arguments name files without a path,
    // and out is looked up in that same folder.
    const auto result = RunProgram(program, args, FDir.Path());
    EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr, "");
    return ReadAny(FDir / out);
  }
  TScratchDir FDir;
};

// For each rectangle the program first draws without an option, at 16 pixels a cell. That picture,
// scaled by the test's own model, is what each --tilesize run must match pixel for pixel.
TEST_F(Sizes, KelvaneMatchesTheModelAtEverySize) {
  struct TRectangle {
    const char* Name;
    // Trees goes before the file names and Corners after them, the order in which kelvane takes
    // its parameters.
    std::vector<std::string> Trees, Corners;
  };
  // Corners are inclusive, and -1 means up to the last column or row: 2, 1 to 9, 6 is 8 x 6 cells,
  // and 0, 0 to -1, -1 is all 13 x 9.
  const TRectangle rectangles[] = {
      {"whole, trees", {"Y"}, {"0", "0", "-1", "-1"}},
      {"cut, trees", {"y"}, {"2", "1", "9", "6"}},
      {"cut, no trees", {"N"}, {"3", "2", "7", "8"}},
  };
  for (const TRectangle& r : rectangles) {
    // The list becomes the tree letter, the map, the output and the four corners, so the output is
    // args[2]; the loop below relies on that place.
    std::vector<std::string> args = r.Trees;
    args.insert(args.end(), {"m.map", "drawn.bmp"});
    args.insert(args.end(), r.Corners.begin(), r.Corners.end());
    const TPicture drawn = Run(KELVANE_PATH, args, "drawn.bmp");
    // Without a valid picture to scale, no comparison below would mean anything, so the test stops
    // here.
    ASSERT_TRUE(drawn.Valid) << r.Name;
    // Counts the sizes to alternate the formats. The whole map starts with PNG at T 1 and BMP at T
    // 2, while the cut rectangles start the other way round.
    int n = 0;
    for (const int t : {1, 2, 3, 5, 7, 8, 12, 16, 24, 64}) {
      // BMP and PNG by turns, so that each rectangle has both at small and large sizes.
      const std::string out = (n++ + (r.Name[0] == 'w')) % 2 ? "out.png" : "out.bmp";
      args[2] = out;
      // Options must stand before the parameters, so the size is put in front of the finished
      // list.
      std::vector<std::string> sized = {"--tilesize", std::to_string(t)};
      sized.insert(sized.end(), args.begin(), args.end());
      // The 16 is the cell size of the picture being scaled. At T 8 the whole map's 208 x 144
      // pixels become 104 x 72.
      EXPECT_EQ(DifferenceFromModel(Run(KELVANE_PATH, sized, out),
                                    testing_support::ScaledModel(drawn, 16, t)),
                "")
          << r.Name << ", T " << t << ", " << out;
    }
  }
}

TEST_F(Sizes, SorbenilMatchesTheModelAtSeveralSizes) {
  const TPicture drawn = Run(SORBENIL_PATH, {"m.map", "drawn.bmp"}, "drawn.bmp");
  // 13 pixels for 13 cells: sorbenil draws one pixel a cell when no size is given, which is why
  // the model below scales from 1 and not from 16.
  ASSERT_EQ(drawn.Width, 13);
  for (const int t : {1, 2, 5, 16, 64}) {
    // Odd sizes, 1 and 5, are written as PNG and the even ones as BMP.
    const std::string out = t % 2 ? "out.png" : "out.bmp";
    EXPECT_EQ(DifferenceFromModel(
                  Run(SORBENIL_PATH, {"--tilesize", std::to_string(t), "m.map", out}, out),
                  testing_support::ScaledModel(drawn, 1, t)),
              "")
        << "T " << t << ", " << out;
  }
}

// The pixels a cell are the size divided by the longer side in cells, rounded down, and at most
// 64. For 13 x 9 cells, --size 100 gives 7 and so 91 x 63, as 8 would need 104. --size 99999 stops
// at 64, which gives 832 x 576. For 2 x 8 cells the height decides: --size 8 gives 1 pixel a cell.
TEST_F(Sizes, SizePicksTheLargestThatFits) {
  struct Case {
    const char* Program;
    std::vector<std::string> Args;
    int Width, Height;
  };
  // The whole picture is 13 x 9 cells; a 5 x 3 rectangle of kelvane's is
  // 5 x 3 and 2 x 8 is 2 x 8.
  const Case cases[] = {
      {KELVANE_PATH, {"--size", "100", "N", "m.map", "out.bmp", "0", "0", "-1", "-1"}, 91, 63},
      {KELVANE_PATH, {"--size", "13", "N", "m.map", "out.bmp", "0", "0", "-1", "-1"}, 13, 9},
      {KELVANE_PATH, {"--size=99999", "N", "m.map", "out.png", "0", "0", "-1", "-1"}, 832, 576},
      {KELVANE_PATH, {"--size", "47", "Y", "m.map", "out.bmp", "1", "1", "5", "3"}, 45, 27},
      {KELVANE_PATH, {"--size", "8", "Y", "m.map", "out.bmp", "1", "1", "2", "8"}, 2, 8},
      {SORBENIL_PATH, {"--size", "40", "m.map", "out.png"}, 39, 27},
      {SORBENIL_PATH, {"--tilesize=4", "--", "m.map", "out.bmp"}, 52, 36},
  };
  for (const Case& c : cases) {
    // The output's place is counted from the end, since the options in front take one or two
    // arguments. Kelvane has four corners after it, and for sorbenil it comes last. One side of
    // the comparison is made a std::string so that the texts are compared and not the pointers.
    const std::string out =
        c.Args[c.Args.size() - (c.Program == std::string(KELVANE_PATH) ? 5 : 1)];
    const TPicture p = Run(c.Program, c.Args, out);
    EXPECT_EQ(p.Width, c.Width) << c.Args[0] << " " << c.Args[1];
    EXPECT_EQ(p.Height, c.Height) << c.Args[0] << " " << c.Args[1];
  }
}

TEST_F(Sizes, AMapNamedLikeAnOptionAfterTheEnd) {
  // The file does exist under this name, so the refusal further down comes from how the argument
  // looks and not from a missing map.
  TreeMap().WriteTo(FDir / "--m.map");
  const TPicture p = Run(SORBENIL_PATH, {"--tilesize", "2", "--", "--m.map", "out.bmp"}, "out.bmp");
  // 13 x 9 cells at 2 pixels each.
  EXPECT_EQ(p.Width, 26);
  EXPECT_EQ(p.Height, 18);
  // Without the end of the options it is an option, and not one of them.
  const auto refused = RunProgram(SORBENIL_PATH, {"--m.map", "out.bmp"}, FDir.Path());
  EXPECT_EQ(refused.ExitStatus, 1);
  EXPECT_NE(refused.Stderr.find("Unknown option --m.map"), std::string::npos) << refused.Stderr;
}

TEST_F(Sizes, StandardOutputAtASize) {
  // The reference is drawn to a file at 16 pixels a cell. The sizes below are smaller and larger
  // than that, so standard output is checked both shrunk and enlarged.
  const TPicture drawn =
      Run(KELVANE_PATH, {"Y", "m.map", "drawn.bmp", "0", "0", "-1", "-1"}, "drawn.bmp");
  struct Case {
    const char* Output;
    int TileSize;
  };
  for (const Case& c : {Case{"png:-", 3}, Case{"-", 24}, Case{"bmp:-", 5}}) {
    const auto r = testing_support::RunWithStreams(
        KELVANE_PATH,
        {"--tilesize", std::to_string(c.TileSize), "Y", "m.map", c.Output, "0", "0", "-1", "-1"},
        FDir.Path());
    EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
    const std::vector<std::uint8_t> bytes(r.Stdout.begin(), r.Stdout.end());
    // Of the three outputs only "png:-" starts with a p; "-" and "bmp:-" both give a BMP.
    const TPicture got = c.Output[0] == 'p' ? testing_support::DecodePng(bytes).Picture
                                            : testing_support::DecodePicture(bytes);
    EXPECT_EQ(DifferenceFromModel(got, testing_support::ScaledModel(drawn, 16, c.TileSize)), "")
        << c.Output;
  }
}

struct BadOption {
  const char* Name;
  const char* Program;
  std::vector<std::string> Args;
  std::string Message;  // after "<program>: Error: "
  // What must have become of the old out.bmp. Both this and the next field have defaults, so a row
  // of the table can end at its message when the picture is to stay.
  After Old = After::Old;
  bool MapThroughAPipe = false;  // the map's bytes come on standard input, a pipe
};

void PrintTo(const BadOption& c, std::ostream* os) {
  *os << c.Name;
}

class BadOptions : public ::testing::TestWithParam<BadOption> {};

TEST_P(BadOptions, RefusedWithTheRangeAndNothingTouched) {
  const BadOption& c = GetParam();
  TScratchDir dir;
  TreeMap().WriteTo(dir / "m.map");
  // An old picture is in place before the run, so that a refusal that comes too late shows up as a
  // lost or changed file.
  testing_support::WriteOldPicture(dir / "out.bmp");
  const auto mapBefore = ReadFileBytes(dir / "m.map");
  testing_support::TStreamsRun run;
  // The map is sent as input only for the case that reads "-"; the file m.map stays in the folder
  // either way, and its bytes are checked afterwards.
  if (c.MapThroughAPipe) {
    const auto bytes = ReadFileBytes(dir / "m.map");
    run.Stdin.assign(bytes.begin(), bytes.end());
  }
  const auto result = testing_support::RunWithStreams(c.Program, c.Args, dir.Path(), run);
  const std::string name = c.Program == std::string(KELVANE_PATH) ? "kelvane" : "sorbenil";
  // Where the old picture was gone before the refusal, the last note says so.
  const std::string removed = c.Old == After::Old
                                  ? ""
                                  : name +
                                        ": the old picture \"out.bmp\" was removed before the map "
                                        "was read; no new picture is written\n";
  // The whole of standard error is compared, in order: the error, the hint about --help, then the
  // note on the removed picture if there is one. An extra line fails the test.
  EXPECT_EQ(Lines(result.Stderr), name + ": Error: " + c.Message + "\n" + name + ": Try '" + name +
                                      " --help' for more information.\n" + removed);
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_EQ(ReadFileBytes(dir / "m.map"), mapBefore);
  testing_support::ExpectFile(dir / "out.bmp", c.Old);
  const std::vector<std::string> left = c.Old == After::Old
                                            ? std::vector<std::string>{"m.map", "out.bmp"}
                                            : std::vector<std::string>{"m.map"};
  // The full list of the folder also catches a temporary or half-written file that a refused run
  // leaves behind.
  EXPECT_EQ(testing_support::Entries(dir.Path()), left);
}

// Puts the options before a complete, valid set of parameters for the whole map, so that the
// options are all a run can be refused for.
std::vector<std::string> Kelvane(std::vector<std::string> options) {
  for (const char* p : {"Y", "m.map", "out.bmp", "0", "0", "-1", "-1"}) options.push_back(p);
  return options;
}

// Each text stops before its last part, because the rows add either the refused value in quotes or
// ", and none was given".
const std::string kTileSize = "--tilesize takes a whole number of pixels a cell from 1 to 64";
const std::string kSize = "--size takes a whole number of pixels from 1 to 2147483647";
const std::string kUnknown =
    ": the options are --tilesize T (1 to 64) and --size N (1 or more), before the parameters; "
    "-- ends them";

// The smallest size a message names is the longer side in cells. Columns 2 to 5 with rows 0 to -1
// are 4 x 9 cells, so --size 8 is refused and 9 is the least. An unknown option is named without
// its value: --zoom=2 is reported as --zoom.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(
        BadOption{"TileSizeWithoutValue",
                  KELVANE_PATH,
                  {"--tilesize"},
                  kTileSize + ", and none was given"},
        BadOption{"TileSizeZero", KELVANE_PATH, Kelvane({"--tilesize", "0"}),
                  kTileSize + ", not \"0\""},
        BadOption{"TileSize65", KELVANE_PATH, Kelvane({"--tilesize", "65"}),
                  kTileSize + ", not \"65\""},
        BadOption{"TileSizeX", KELVANE_PATH, Kelvane({"--tilesize", "x"}),
                  kTileSize + ", not \"x\""},
        BadOption{"TileSizeNegative", KELVANE_PATH, Kelvane({"--tilesize", "-8"}),
                  kTileSize + ", not \"-8\""},
        BadOption{"TileSizeFraction", KELVANE_PATH, Kelvane({"--tilesize=8.0"}),
                  kTileSize + ", not \"8.0\""},
        BadOption{"TileSizeEmpty", KELVANE_PATH, Kelvane({"--tilesize="}),
                  kTileSize + ", not \"\""},
        BadOption{"SizeZero", KELVANE_PATH, Kelvane({"--size", "0"}), kSize + ", not \"0\""},
        BadOption{
            "SizeX", SORBENIL_PATH, {"--size", "x", "m.map", "out.bmp"}, kSize + ", not \"x\""},
        BadOption{"SizeWithoutValue", SORBENIL_PATH, {"--size"}, kSize + ", and none was given"},
        BadOption{"SizeTooSmallForTheRectangle",
                  KELVANE_PATH,
                  {"--size", "4", "Y", "m.map", "out.bmp", "1", "1", "5", "3"},
                  "--size 4 is too small for 5 x 3 cells at 1 pixel a cell: it takes a whole "
                  "number of pixels from 5 to 2147483647"},
        BadOption{"UnknownOption", KELVANE_PATH, Kelvane({"--scale", "2"}),
                  "Unknown option --scale" + kUnknown},
        BadOption{"UnknownAfterAGoodOne",
                  SORBENIL_PATH,
                  {"--tilesize", "8", "--zoom=2", "m.map", "out.bmp"},
                  "Unknown option --zoom" + kUnknown},
        BadOption{"SorbenilTileSize65",
                  SORBENIL_PATH,
                  {"--tilesize", "65", "m.map", "out.bmp"},
                  kTileSize + ", not \"65\""},
        BadOption{"BothOptions", KELVANE_PATH, Kelvane({"--tilesize", "8", "--size", "100"}),
                  "--tilesize and --size cannot both be given: --tilesize sets the pixels a cell, "
                  "--size picks them to fit"},
        // Where the picture's size comes from the map, the map's header is
        // read ahead, still before anything is cleared.
        BadOption{"SizeTooSmallForTheMap",
                  SORBENIL_PATH,
                  {"--size", "12", "m.map", "out.bmp"},
                  "--size 12 is too small for 13 x 9 cells at 1 pixel a cell: it takes a whole "
                  "number of pixels from 13 to 2147483647"},
        BadOption{"SizeTooSmallForTheWholeRectangle", KELVANE_PATH, Kelvane({"--size", "12"}),
                  "--size 12 is too small for 13 x 9 cells at 1 pixel a cell: it takes a whole "
                  "number of pixels from 13 to 2147483647"},
        BadOption{"SizeTooSmallForTheRowsToTheEnd",
                  KELVANE_PATH,
                  {"--size", "8", "Y", "m.map", "out.bmp", "2", "0", "5", "-1"},
                  "--size 8 is too small for 4 x 9 cells at 1 pixel a cell: it takes a whole "
                  "number of pixels from 9 to 2147483647"},
        // A pipe is not read ahead: its size is known once the map is read,
        // and the old picture has gone by then, as it goes for any failure
        // after the parameters' checks.
        BadOption{"SizeTooSmallForAMapThroughAPipe", SORBENIL_PATH,
                  std::vector<std::string>{"--size", "12", "-", "out.bmp"},
                  "--size 12 is too small for 13 x 9 cells at 1 pixel a cell: it takes a whole "
                  "number of pixels from 13 to 2147483647",
                  After::Absent, true}),
    [](const ::testing::TestParamInfo<BadOption>& info) { return std::string(info.param.Name); });

TEST(OptionsOrder, TheParametersAreCheckedAfterTheOptionsInTheirOwnOrder) {
  TScratchDir dir;
  testing_support::WriteOldPicture(dir / "out.bmp");
  // Good options, then too few parameters: the parameters' own message.
  const auto few = RunProgram(KELVANE_PATH, {"--tilesize", "8", "Y", "m.map"}, dir.Path());
  EXPECT_EQ(few.ExitStatus, 1);
  // rfind with position 0 can match only at the very start, so this checks how the message begins
  // and leaves the rest of it open.
  EXPECT_EQ(Lines(few.Stderr).rfind("kelvane: Error: Wrong number of paramiters specified. ", 0),
            0u)
      << few.Stderr;
  // A coordinate that is not a number comes before the missing map.
  const auto coordinate =
      RunProgram(KELVANE_PATH, {"--size", "50", "Y", "none.map", "out.bmp", "0", "abc", "-1", "-1"},
                 dir.Path());
  EXPECT_EQ(coordinate.ExitStatus, 1);
  EXPECT_EQ(Lines(coordinate.Stderr).rfind("kelvane: \"abc\" is an invalid integer", 0), 0u)
      << coordinate.Stderr;
  // Checked before the next run, which removes the picture: the two refusals so far must both have
  // come before anything was cleared.
  testing_support::ExpectFile(dir / "out.bmp", After::Old);
  // A missing map after good options: its message, and the old picture goes.
  const auto missing =
      RunProgram(SORBENIL_PATH, {"--tilesize", "3", "none.map", "out.bmp"}, dir.Path());
  EXPECT_EQ(missing.ExitStatus, 1);
  EXPECT_EQ(Lines(missing.Stderr).rfind("sorbenil: Error: Map file none.map does not exist. ", 0),
            0u)
      << missing.Stderr;
  testing_support::ExpectFile(dir / "out.bmp", After::Absent);
}

}  // namespace

namespace {

TEST(SizeOptionsHelp, EachProgramNamesTheOptions) {
  TScratchDir dir;
  for (const char* program : {KELVANE_PATH, SORBENIL_PATH}) {
    const auto r = testing_support::RunWithStreams(program, {"--help"}, dir.Path());
    const std::string help = Lines(r.Stdout);
    // Each text begins with a line break and two spaces, so it matches only an entry at the start
    // of its own line, not a mention of the option within a sentence.
    for (const char* option : {"\n  --tilesize T ", "\n  --size N ", "\n  -- "})
      EXPECT_NE(help.find(option), std::string::npos) << program << option;
  }
}

}  // namespace
