// The programs among ordinary command-line habits: swapped arguments, "-"
// (and "png:-", "bmp:-") for the standard streams, help and version, a kill
// half-way. Those of POSIX alone are in unix_habits_e2e_posix_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "e2e/each_program.h"
#include "support/bmp_reader.h"
#include "support/expected_texts.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/png_reader.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using each_program::kKelvane;
using each_program::kSorbenil;
using each_program::Line;
using each_program::ProgramName;
using each_program::ReferencePicture;
using each_program::Text;
using each_program::TProgram;
using testing_support::Entries;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::RunWithStreams;
using testing_support::TMapBytes;
using testing_support::TScratchDir;
using testing_support::TStreamsRun;

std::string NotAPicture(const TProgram& p, const std::string& path, const std::string& other) {
  return testing_support::NotAPictureLines(p.Name, path, other);
}

// The lines of text longer than 80 columns; every answer is plain ASCII.
std::vector<std::string> LinesOver80(const std::string& text) {
  std::vector<std::string> over;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    if (end - from > 80) over.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return over;
}

class EachProgram : public ::testing::TestWithParam<const TProgram*> {};

// A swapped or mistyped argument never costs a file: what the output names
// is kept unless it is an old picture.
TEST_P(EachProgram, SwappedArgumentsKeepTheMap) {
  const TProgram& p = *GetParam();
  struct Case {
    const char* name;
    std::string map, out;
    std::string stderrText;
  };
  const Case cases[] = {
      {"swapped", "out.bmp", "world.map",
       testing_support::MapMissingLine(p.Name, "out.bmp") +
           NotAPicture(p, "world.map", "world.png")},
      {"a map as the output", "world.map", "other.map", NotAPicture(p, "other.map", "other.png")},
      {"a text as the output", "world.map", "notes.txt", NotAPicture(p, "notes.txt", "notes.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScratchDir dir;
    NumberedMap(6, 5).WriteTo(dir / "world.map");
    NumberedMap(3, 3).WriteTo(dir / "other.map");
    TMapBytes(0, 0).CutTo(0).Raw({'n', 'o', 't', 'e', 's'}).WriteTo(dir / "notes.txt");
    const auto before =
        std::make_tuple(ReadFileBytes(dir / "world.map"), ReadFileBytes(dir / "other.map"),
                        ReadFileBytes(dir / "notes.txt"));
    const auto r = testing_support::RunProgram(p.Path, p.Args(c.map, c.out), dir.Path());
    EXPECT_EQ(r.ExitStatus, 1);
    EXPECT_EQ(r.Stderr, c.stderrText);
    EXPECT_EQ(std::make_tuple(ReadFileBytes(dir / "world.map"), ReadFileBytes(dir / "other.map"),
                              ReadFileBytes(dir / "notes.txt")),
              before);
    EXPECT_EQ(Entries(dir.Path()),
              (std::vector<std::string>{"notes.txt", "other.map", "world.map"}));
  }
}

// "-" reads the map from standard input and writes the picture to standard
// output, in every combination, and the picture is the one a file gets.
TEST_P(EachProgram, DashMeansTheStandardStreams) {
  const TProgram& p = *GetParam();
  TScratchDir dir;
  TMapBytes map = NumberedMap(9, 7);
  map.WriteTo(dir / "m.map");
  const std::string mapBytes = Text(ReadFileBytes(dir / "m.map"));
  const std::string reference = ReferencePicture(p, dir, "m.map");
  ASSERT_FALSE(reference.empty());

  struct Case {
    std::string map, out;
  };
  for (const Case& c : {Case{"-", "-"}, Case{"-", "out.bmp"}, Case{"m.map", "-"}}) {
    SCOPED_TRACE(c.map + " " + c.out);
    TStreamsRun run;
    run.Stdin = mapBytes;
    const auto r = RunWithStreams(p.Path, p.Args(c.map, c.out), dir.Path(), run);
    EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
    EXPECT_EQ(r.Stderr, "");
    if (c.out == "-") {
      EXPECT_TRUE(r.Stdout == reference) << "standard output is not the picture";
      EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"m.map"});
    } else {
      EXPECT_EQ(r.Stdout, "") << "nothing but a picture goes to standard output";
      EXPECT_TRUE(Text(ReadFileBytes(dir / c.out)) == reference);
      fs::remove(dir / c.out);
    }
  }
}

// "png:-" writes the PNG picture to standard output and "bmp:-" the BMP, each
// with the pixels a file gets, whether the map is named or comes through
// standard input.
TEST_P(EachProgram, PngAndBmpSpellingsOfStandardOutput) {
  const TProgram& p = *GetParam();
  TScratchDir dir;
  NumberedMap(9, 7).WriteTo(dir / "m.map");
  const std::string mapBytes = Text(ReadFileBytes(dir / "m.map"));
  const std::string reference = ReferencePicture(p, dir, "m.map");
  const testing_support::TPicture pixels =
      testing_support::DecodePicture({reference.begin(), reference.end()});
  ASSERT_TRUE(pixels.Valid);

  struct Case {
    std::string map, out;
  };
  for (const Case& c : {Case{"m.map", "png:-"}, Case{"-", "png:-"}, Case{"m.map", "bmp:-"}}) {
    SCOPED_TRACE(c.map + " " + c.out);
    TStreamsRun run;
    run.Stdin = mapBytes;
    const auto r = RunWithStreams(p.Path, p.Args(c.map, c.out), dir.Path(), run);
    EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
    EXPECT_EQ(r.Stderr, "");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"m.map"});
    if (c.out == "bmp:-") {
      EXPECT_TRUE(r.Stdout == reference) << "standard output is not the BMP picture";
      continue;
    }
    const auto png = testing_support::DecodePng({r.Stdout.begin(), r.Stdout.end()});
    ASSERT_EQ(png.Problem, "");
    EXPECT_EQ(png.Picture.Width, pixels.Width);
    EXPECT_EQ(png.Picture.Height, pixels.Height);
    EXPECT_TRUE(png.Picture.Pixels == pixels.Pixels) << "the pixels differ";
  }
}

// A picture is never written to a terminal (on Windows: a console), in any
// spelling of standard output.
TEST_P(EachProgram, ATerminalIsRefused) {
  const TProgram& p = *GetParam();
  for (const char* out : {"-", "png:-", "bmp:-"}) {
    SCOPED_TRACE(out);
    TScratchDir dir;
    NumberedMap(9, 7).WriteTo(dir / "m.map");
    TStreamsRun run;
    run.StdoutIsTerminal = true;
    const auto r = RunWithStreams(p.Path, p.Args("m.map", out), dir.Path(), run);
    if (r.NoTerminal) GTEST_SKIP() << "no terminal can be had here (is /dev/pts mounted?)";
    EXPECT_EQ(r.ExitStatus, 1);
    EXPECT_EQ(r.Stdout, "");
    EXPECT_EQ(r.Stderr,
              Line(p,
                   "Standard output is a terminal; no picture is written to it (redirect it to a "
                   "file or a pipe, or name an output file)"));
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"m.map"});
  }
}

// A map is never read from a terminal: "-" there is refused before anything
// is cleared, where a run would otherwise wait for input nobody can type. A
// named map reads as ever whatever standard input is.
TEST_P(EachProgram, ATerminalIsRefusedAsTheMap) {
  const TProgram& p = *GetParam();
  if (!testing_support::TerminalAvailable()) GTEST_SKIP() << "no terminal to be had";
  struct Case {
    const char* map;
    int status;
    std::string stderrText;
    bool oldPictureKept;
  };
  for (const Case& c : {Case{"-", 1,
                             Line(p,
                                  "Standard input is a terminal; no map is read from it (redirect "
                                  "it from a file or a pipe, or name a map file)"),
                             true},
                        Case{"m.map", 0, "", false}}) {
    SCOPED_TRACE(c.map);
    TScratchDir dir;
    NumberedMap(9, 7).WriteTo(dir / "m.map");
    // An empty file is an old picture, which clearing would delete.
    TMapBytes(0, 0).CutTo(0).WriteTo(dir / "out.bmp");
    TStreamsRun run;
    run.StdinIsTerminal = true;
    const auto r = RunWithStreams(p.Path, p.Args(c.map, "out.bmp"), dir.Path(), run);
    ASSERT_EQ(r.Signal, 0) << "the run waited for the terminal";
    EXPECT_EQ(r.ExitStatus, c.status);
    EXPECT_EQ(r.Stderr, c.stderrText);
    EXPECT_EQ(ReadFileBytes(dir / "out.bmp").empty(), c.oldPictureKept);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"m.map", "out.bmp"}));
  }
}

TEST_P(EachProgram, HelpAndVersion) {
  const TProgram& p = *GetParam();
  TScratchDir dir;
  for (const char* option : {"--help", "-h"}) {
    const auto r = RunWithStreams(p.Path, {option}, dir.Path());
    EXPECT_EQ(r.ExitStatus, 0) << option;
    EXPECT_EQ(r.Stderr, "") << option;
    const std::string help = testing_support::Lines(r.Stdout);
    EXPECT_EQ(help.rfind(std::string("Usage: ") + p.Name + " <", 0), 0u) << r.Stdout;
    for (const char* parameter : {"Input Map File", "Output bitmap file"})
      EXPECT_NE(help.find(std::string("\n  ") + parameter), std::string::npos) << parameter;
    EXPECT_EQ(LinesOver80(help), std::vector<std::string>{}) << option;
    EXPECT_EQ(help.back(), '\n');
  }
  const auto version = RunWithStreams(p.Path, {"--version"}, dir.Path());
  EXPECT_EQ(version.ExitStatus, 0);
  EXPECT_EQ(testing_support::Lines(version.Stdout), std::string(p.Name) + " " KELVANE_VERSION "\n");
  EXPECT_EQ(version.Stderr, "");

  // With another parameter beside it, --help is an ordinary parameter.
  const auto two = RunWithStreams(p.Path, {"--help", "x"}, dir.Path());
  EXPECT_EQ(two.ExitStatus, 1);
  EXPECT_EQ(two.Stdout, "");
  const std::string expected = p.Name == std::string("kelvane")
                                   ? testing_support::WrongNumberLines(p.Name)
                                   : testing_support::MapMissingLine(p.Name, "--help");
  EXPECT_EQ(two.Stderr, expected);
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Both, EachProgram, ::testing::Values(&kKelvane, &kSorbenil), ProgramName);

TEST(KelvaneHelp, HasALineForEachParameter) {
  TScratchDir dir;
  const auto r = RunWithStreams(KELVANE_PATH, {"--help"}, dir.Path());
  for (const char* parameter : {"Show Trees", "Input Map File", "Output bitmap file", "Start X",
                                "Start Y", "End X", "End Y"})
    EXPECT_NE(testing_support::Lines(r.Stdout).find(std::string("\n  ") + parameter + " "),
              std::string::npos)
        << parameter;
}

// Killed at any moment of a large render, a run leaves either nothing or the
// whole picture: never a part of one, never a scratch file.
TEST(KilledRun, LeavesNothingBehind) {
  TScratchDir dir;
  NumberedMap(220, 220).WriteTo(dir / "m.map");
  // The later kills land while a run is still starting on a slow system (a
  // program starts in some 300 ms under Wine) and while it draws or writes.
  for (int ms : {0, 2, 5, 10, 20, 35, 50, 80, 120, 250, 400, 600, 900}) {
    SCOPED_TRACE(ms);
    TStreamsRun run;
    run.KillAfterMs = ms;
    const auto r = RunWithStreams(KELVANE_PATH, kKelvane.Args("m.map", "out.bmp"), dir.Path(), run);
    const auto entries = Entries(dir.Path());
    if (r.Signal == testing_support::kKilled) {
      EXPECT_TRUE(entries == std::vector<std::string>{"m.map"} ||
                  entries == (std::vector<std::string>{"m.map", "out.bmp"}));
    } else {
      EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
      EXPECT_EQ(entries, (std::vector<std::string>{"m.map", "out.bmp"}));
    }
    if (fs::exists(dir / "out.bmp")) {
      const auto picture = testing_support::ReadPicture(dir / "out.bmp");
      EXPECT_TRUE(picture.Valid);
      EXPECT_EQ(picture.Width, 219 * 16);
      fs::remove(dir / "out.bmp");
    }
  }
}

// Clearing leaves it silently: a missing map gets its own message only.
TEST(WriteProtectedPicture, IsKeptSilentlyWhenTheMapIsMissing) {
  TScratchDir dir;
  testing_support::WriteOldPicture(dir / "keep.bmp");
  fs::permissions(dir / "keep.bmp",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto r = testing_support::RunProgram(SORBENIL_PATH, {"none.map", "keep.bmp"}, dir.Path());
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Stderr, testing_support::MapMissingLine("sorbenil", "none.map"));
  testing_support::ExpectFile(dir / "keep.bmp", testing_support::TAfter::Old);
}

}  // namespace
