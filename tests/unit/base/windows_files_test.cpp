// What the output path names and how the map is opened, where Windows has
// habits of its own: reserved device names, the read-only attribute, files
// opened without sharing, names that are not ASCII. Tests of habits another
// system lacks are skipped there, saying so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/errors/errors.h"
#include "base/files/file_queries.h"
#include "base/files/input_file.h"
#include "base/output/output_file.h"
#include "base/output/output_path.h"
#include "base/output/output_target.h"
#include "support/base/raw_files.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/platform_files.h"

namespace {

namespace fs = std::filesystem;
using base::TOutputKind;
using testing_support::Entries;
using testing_support::ReadRawFile;
using testing_support::TScratchDir;
using testing_support::Utf8;

constexpr const char* kNotWindows = "Windows' own path spellings: not on this system";

TEST(ReservedNames, AreDevicesInEveryFolderAndNeverCleared) {
  if (!testing_support::WindowsPathSpellings()) GTEST_SKIP() << kNotWindows;
  TScratchDir dir;
  const std::string in = dir.Path().string() + "\\";
  struct Case {
    std::string path;
    TOutputKind kind;
  };
  const Case cases[] = {
      {"NUL", TOutputKind::Stream},
      {"nul", TOutputKind::Stream},
      {in + "NUL.bmp", TOutputKind::Stream},
      {"\\\\.\\NUL", TOutputKind::Stream},
      {"CON", TOutputKind::Terminal},
      {in + "con.txt", TOutputKind::Terminal},
      {"CONIN$", TOutputKind::Terminal},
      {"AUX", TOutputKind::OtherDevice},
      {"PRN.bmp", TOutputKind::OtherDevice},
      {"COM1", TOutputKind::OtherDevice},
      {"com9.map", TOutputKind::OtherDevice},
      {"LPT1", TOutputKind::OtherDevice},
      {"\\\\.\\PhysicalDrive0", TOutputKind::OtherDevice},
      {in + "COM0", TOutputKind::Nothing},
      {in + "CONSOLE.bmp", TOutputKind::Nothing},
      {in + "NULL", TOutputKind::Nothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::ClassifyOutputPath(c.path), c.kind) << c.path;
    if (c.kind == TOutputKind::Stream) {
      EXPECT_NO_THROW(base::ClearOutputPath(c.path)) << c.path;
    }
  }
  EXPECT_THROW(base::ClearOutputPath("CON"), base::ETerminalOutputError);
  EXPECT_THROW(base::ClearOutputPath("COM1"), base::EDeviceOutputError);
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

// An old picture its owner may not write (on Windows: one with the read-only
// attribute) is kept by the clearing and refused by the writing.
TEST(WriteProtected, AnOldPictureIsKeptAndRefused) {
  TScratchDir dir;
  const std::string path = dir / "keep.bmp";
  testing_support::WriteOldPicture(path);
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(base::ClassifyOutputPath(path), TOutputKind::ProtectedPicture);
  base::ClearOutputPath(path);
  testing_support::ExpectFile(path, testing_support::TAfter::Old);
  try {
    base::TOutputFile file(path);
    ADD_FAILURE() << "created";
  } catch (const base::EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unable to create file \"" + path + "\": ", 0), 0u);
    EXPECT_EQ(e.Note, "\"" + path + "\" is write-protected; it is left as it is");
  }
  testing_support::ExpectFile(path, testing_support::TAfter::Old);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"keep.bmp"});
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

// The map is opened without sharing: while it is open nothing else opens
// it, and one that something else holds open gives "Access denied".
TEST(MapSharing, TheOpenMapIsNotSharedAndAHeldOneIsAccessDenied) {
  TScratchDir dir;
  const std::string path = dir / "m.map";
  testing_support::NumberedMap(4, 3).WriteTo(path);
  {
    const testing_support::THeldOpen probe(path);
    if (!probe.Held()) GTEST_SKIP() << "files here cannot be held open without sharing";
  }
  {
    base::TInputFile map(path, "map file");
    EXPECT_FALSE(testing_support::CanOpenForReading(path));
  }
  EXPECT_TRUE(testing_support::CanOpenForReading(path));

  const testing_support::THeldOpen held(path);
  try {
    (void)ReadRawFile(path);
    ADD_FAILURE() << "read";
  } catch (const base::EInOutError& e) {
    EXPECT_STREQ(e.what(), "Access denied");
    // The note gives the system's own words for the sharing violation.
    const std::string opening = "Cannot open map file \"" + path + "\": ";
    EXPECT_EQ(e.Note.rfind(opening, 0), 0u) << e.Note;
    EXPECT_GT(e.Note.size(), opening.size()) << e.Note;
  }
}

TEST(PathsNotAscii, AreReadWrittenAndCompared) {
  TScratchDir dir;
  const std::string map = Utf8(dir.Path() / fs::path(u8"Карта.map"));
  const std::string out = Utf8(dir.Path() / fs::path(u8"地図.bmp"));
  testing_support::NumberedMap(4, 3).WriteTo(dir.Path() / fs::path(u8"Карта.map"));
  EXPECT_TRUE(base::FileExists(map));
  EXPECT_TRUE(base::SameFile(map, map));
  EXPECT_FALSE(base::SameFile(map, out));
  EXPECT_EQ(ReadRawFile(map), testing_support::NumberedMap(4, 3).Bytes());
  testing_support::WriteRawFile(out);
  EXPECT_TRUE(fs::exists(dir.Path() / fs::path(u8"地図.bmp")));
  EXPECT_EQ(base::ClassifyOutputPath(out), TOutputKind::OldPicture);
}

}  // namespace

namespace {

// The output's folder is held from the clearing until the picture is in
// place: it cannot be renamed meanwhile, so the picture lands where the path
// led when it was judged. A named pipe without a server fails at once.
TEST(HeldOutputFolder, CannotBeRenamedUntilThePictureIsInPlace) {
  if (!testing_support::WindowsPathSpellings()) GTEST_SKIP() << kNotWindows;
  const std::string pipe = "\\\\.\\pipe\\kelvane-test-no-server";
  EXPECT_NO_THROW(base::ClearOutputPath(pipe));
  EXPECT_THROW(base::TOutputFile file(pipe), base::EFCreateError);

  TScratchDir dir;
  fs::create_directory(dir / "sub");
  const std::string out = dir / "sub\\out.bmp";
  testing_support::WriteOldPicture(out);
  auto target = base::TOutputTarget::Inspect(out);
  base::ClearOutputPath(target);
  std::error_code error;
  fs::rename(dir / "sub", dir / "moved", error);
  if (!error) {
    // Wine renames a folder that is held without delete sharing; the run
    // then fails rather than write anywhere else.
    EXPECT_THROW(base::TOutputFile file(target), base::EFCreateError);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"moved"});
    EXPECT_TRUE(Entries(dir / "moved").empty());
    GTEST_SKIP() << "this system renames a folder held open without delete sharing (Wine)";
  }
  {
    base::TOutputFile file(target);
    file.Write("BM", 2);
    file.Commit();
  }
  EXPECT_EQ(Entries(dir / "sub"), std::vector<std::string>{"out.bmp"});
  target = base::TOutputTarget();  // the run's hold ends with the run
  fs::rename(dir / "sub", dir / "moved", error);
  EXPECT_FALSE(error) << "the folder is still held: " << error.message();
}

}  // namespace
