// The programs among the habits of Windows: the reserved device names, the
// spellings of one file (case, backslashes, ".\", drive-relative and 8.3
// names, the \\?\ form, hard links), paths that are not ASCII, a map that
// another program holds open, text in CRLF lines. Where a habit is Windows'
// alone the test is skipped on other systems, saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/expected_texts.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/platform_files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TScratchDir;
using testing_support::Utf8;

constexpr const char* kNotWindows = "Windows' own path spellings: not on this system";

std::vector<std::string> Sorbenil(const std::string& map, const std::string& out) {
  return {map, out};
}

TEST(WindowsDevices, NulIsWrittenThroughAndAConsoleIsRefused) {
  if (!testing_support::WindowsPathSpellings()) GTEST_SKIP() << kNotWindows;
  struct Case {
    const char* out;
    int status;
    std::string stderrText;
  };
  const auto refused = [](const std::string& out, const char* what) {
    return "sorbenil: Output file \"" + out + "\" is " + what + "; no picture is written to it\n";
  };
  const Case cases[] = {
      {"NUL", 0, ""},
      {"nul.bmp", 0, ""},
      {"sub\\Nul .txt", 0, ""},
      {"\\\\.\\NUL", 0, ""},
      {"CON", 1, refused("CON", "a console")},
      {"con.bmp", 1, refused("con.bmp", "a console")},
      {"CONOUT$", 1, refused("CONOUT$", "a console")},
      {"COM1", 1, refused("COM1", "a device")},
      {"lpt9.bmp", 1, refused("lpt9.bmp", "a device")},
      {"AUX", 1, refused("AUX", "a device")},
      {"PRN", 1, refused("PRN", "a device")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    TScratchDir dir;
    fs::create_directory(dir.Path() / "sub");
    NumberedMap(9, 7).WriteTo(dir / "m.map");
    const auto r = RunProgram(SORBENIL_PATH, Sorbenil("m.map", c.out), dir.Path().string());
    EXPECT_EQ(r.ExitStatus, c.status);
    EXPECT_EQ(r.Stderr, c.stderrText);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"m.map", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "sub"));
  }
}

// Every spelling of the map as the output is refused before anything is
// cleared; the volume and the file's index tell the file, not its name.
TEST(WindowsSpellings, TheMapAsTheOutputIsRefusedInEverySpelling) {
  if (!testing_support::WindowsPathSpellings()) GTEST_SKIP() << kNotWindows;
  TScratchDir dir;
  const fs::path folder = fs::absolute(dir.Path());
  NumberedMap(9, 7).WriteTo(folder / "LongMapName.map");
  fs::create_hard_link(folder / "LongMapName.map", folder / "linked.map");
  const auto before = ReadFileBytes(folder / "LongMapName.map");
  const std::string absolute = folder.string();
  std::vector<std::string> spellings = {
      "LONGMAPNAME.MAP",
      ".\\LongMapName.map",
      "./LongMapName.map",
      absolute + "\\LongMapName.map",
      absolute + "/LongMapName.map",
      absolute.substr(0, 2) + "LongMapName.map",  // drive-relative: "C:LongMapName.map"
      "\\\\?\\" + absolute + "\\LongMapName.map",
      // The device namespace. (A UNC path, \\server\share\..., needs a
      // share, which Wine does not give for local folders.)
      "\\\\.\\" + absolute + "\\LongMapName.map",
      "linked.map",
  };
  const std::string shortName = testing_support::ShortPathName(absolute + "\\LongMapName.map");
  if (!shortName.empty() && shortName != absolute + "\\LongMapName.map")
    spellings.push_back(shortName);
  else
    ADD_FAILURE() << "no 8.3 name for LongMapName.map";
  for (const std::string& out : spellings) {
    SCOPED_TRACE(out);
    const auto r = RunProgram(SORBENIL_PATH, Sorbenil("LongMapName.map", out), absolute);
    EXPECT_EQ(r.ExitStatus, 1);
    EXPECT_EQ(r.Stderr, "sorbenil: Output file \"" + out +
                            "\" is the map file \"LongMapName.map\"; the map file is left as it "
                            "is and no picture is written\n");
    EXPECT_EQ(ReadFileBytes(folder / "LongMapName.map"), before);
  }
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"LongMapName.map", "linked.map"}));
}

// Names in any script work for the map and the picture, and so do paths
// longer than the 260 characters of Windows' plain form.
TEST(PathsNotAscii, WorkForTheMapAndThePicture) {
  TScratchDir dir;
  const fs::path map = dir.Path() / fs::path(u8"Карта.map");
  const fs::path out = dir.Path() / fs::path(u8"地図.bmp");
  NumberedMap(9, 7).WriteTo(map);
  const auto r =
      RunProgram(SORBENIL_PATH, {Utf8(map.filename()), Utf8(out.filename())}, dir.Path().string());
  EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  const auto picture = testing_support::ReadPicture(out);
  EXPECT_TRUE(picture.Valid);
  EXPECT_EQ(picture.Width, 8);

  const std::string none = Utf8(fs::path(u8"Нет.map"));
  const auto missing = RunProgram(SORBENIL_PATH, {none, Utf8(out.filename())}, dir.Path().string());
  EXPECT_EQ(missing.Stderr,
            testing_support::MapMissingLine("sorbenil", none) +
                testing_support::OldPictureRemovedNote("sorbenil", Utf8(out.filename())));
}

TEST(LongPaths, WorkForTheMapAndThePicture) {
  TScratchDir dir;
  fs::path folder = fs::absolute(dir.Path());
  while (folder.string().size() < 300) folder /= std::string(50, 'd');
  fs::create_directories(folder);
  NumberedMap(9, 7).WriteTo(folder / "m.map");
  const std::string map = (folder / "m.map").string(), out = (folder / "out.bmp").string();
  ASSERT_GT(out.size(), 300u);
  const auto r =
      RunProgram(KELVANE_PATH, {"Y", map, out, "0", "0", "-1", "-1"}, dir.Path().string());
  EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
  const auto picture = testing_support::ReadPicture(folder / "out.bmp");
  EXPECT_TRUE(picture.Valid);
  EXPECT_EQ(picture.Width, 8 * 16);
}

// While a run has the map open, no other program can open it; a map another
// program holds open is "Access denied" (Windows' sharing violation).
TEST(MapHeldOpen, ByAnotherProgramIsAccessDenied) {
  TScratchDir dir;
  NumberedMap(9, 7).WriteTo(dir / "m.map");
  testing_support::WriteOldPicture(dir / "out.bmp");
  const testing_support::THeldOpen held(dir / "m.map");
  if (!held.Held()) GTEST_SKIP() << "files here cannot be held open without sharing";
  const auto r = RunProgram(SORBENIL_PATH, Sorbenil("m.map", "out.bmp"), dir.Path().string());
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Stderr, "sorbenil: Access denied\nsorbenil: Cannot open map file \"m.map\": " +
                          testing_support::SystemReason(base::TFailure::HeldOpen) + "\n" +
                          testing_support::OldPictureRemovedNote("sorbenil", "out.bmp"));
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"m.map"})
      << "the old picture was removed before the map was read";
}

// Text goes to a pipe as lines of the system: CRLF on Windows, LF elsewhere;
// a picture on standard output is bytes, never lines.
TEST(StandardOutput, HelpIsTextAndAPictureIsBytes) {
  TScratchDir dir;
  const auto help = testing_support::RunWithStreams(KELVANE_PATH, {"--help"}, dir.Path().string());
  ASSERT_EQ(help.ExitStatus, 0);
  const std::string lines = testing_support::Lines(help.Stdout);
  ASSERT_NE(lines.find('\n'), std::string::npos);
  const std::size_t crlf = help.Stdout.size() - lines.size();
  const auto lineCount = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  EXPECT_EQ(crlf, testing_support::WindowsPathSpellings() ? lineCount : 0u);

  // A map whose cells hold 10 and 13 gives a picture with those bytes in it.
  testing_support::TMapBytes map(3, 3);
  for (int k = 0; k < 9; ++k) map.Cell({static_cast<std::uint8_t>(k % 2 ? 10 : 13), 0, 255});
  map.WriteTo(dir / "m.map");
  const auto file = RunProgram(SORBENIL_PATH, Sorbenil("m.map", "out.bmp"), dir.Path().string());
  ASSERT_EQ(file.ExitStatus, 0) << file.Stderr;
  const auto bytes = ReadFileBytes(dir / "out.bmp");
  const auto piped =
      testing_support::RunWithStreams(SORBENIL_PATH, Sorbenil("m.map", "-"), dir.Path().string());
  EXPECT_EQ(piped.ExitStatus, 0) << piped.Stderr;
  EXPECT_TRUE(piped.Stdout == std::string(bytes.begin(), bytes.end()));
}

}  // namespace
