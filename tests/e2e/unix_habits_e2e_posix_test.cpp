// The programs among the habits of POSIX: links to pipes and to standard
// output, terminals, folders that take no new file, pictures their owner may
// not write, run as another user.
// POSIX only: links to pipes and to /proc/self/fd, pseudo-terminals, permission bits, other users.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <thread>
#include <vector>

#include "e2e/each_program.h"
#include "support/bmp_reader.h"
#include "support/expected_texts.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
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

class EachProgramOnPosix : public ::testing::TestWithParam<const TProgram*> {};

// A link to an open descriptor (what /dev/stdout is) or to a pipe is written
// through and kept.
TEST_P(EachProgramOnPosix, ALinkToAStreamIsWrittenThroughAndKept) {
  const TProgram& p = *GetParam();
  TScratchDir dir;
  NumberedMap(9, 7).WriteTo(dir / "m.map");
  const std::string reference = ReferencePicture(p, dir, "m.map");
  fs::create_symlink("/proc/self/fd/1", dir / "stdout");
  fs::create_symlink("stdout", dir / "out.bmp");

  const auto r = RunWithStreams(p.Path, p.Args("m.map", "out.bmp"), dir.Path());
  EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
  EXPECT_TRUE(r.Stdout == reference) << "the pipe did not get the picture";
  EXPECT_TRUE(fs::is_symlink(dir / "out.bmp"));
  EXPECT_TRUE(fs::is_symlink(dir / "stdout"));
  EXPECT_EQ(fs::read_symlink(dir / "stdout"), "/proc/self/fd/1");
}

// Through a link to standard output the picture goes to that descriptor as
// it was opened: a log opened for appending keeps its lines and gets the
// picture after them.
TEST_P(EachProgramOnPosix, ALinkToStandardOutputKeepsItsAppendMode) {
  const TProgram& p = *GetParam();
  TScratchDir dir;
  NumberedMap(9, 7).WriteTo(dir / "m.map");
  const std::string reference = ReferencePicture(p, dir, "m.map");
  TMapBytes(0, 0).CutTo(0).Raw({'l', 'o', 'g', '\n'}).WriteTo(dir / "app.log");
  fs::create_symlink("/proc/self/fd/1", dir / "out.bmp");
  TStreamsRun run;
  run.StdoutFd = ::open((dir / "app.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(run.StdoutFd, 0);
  const auto r = RunWithStreams(p.Path, p.Args("m.map", "out.bmp"), dir.Path(), run);
  ::close(run.StdoutFd);
  EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
  EXPECT_TRUE(Text(ReadFileBytes(dir / "app.log")) == "log\n" + reference);
  EXPECT_TRUE(fs::is_symlink(dir / "out.bmp"));
}

// /dev/stdout on a terminal is refused as "-" is.
TEST_P(EachProgramOnPosix, ALinkToAStandardOutputThatIsATerminalIsRefused) {
  const TProgram& p = *GetParam();
  TScratchDir dir;
  NumberedMap(9, 7).WriteTo(dir / "m.map");
  fs::create_symlink("/proc/self/fd/1", dir / "out.bmp");
  TStreamsRun run;
  run.StdoutIsTerminal = true;
  const auto r = RunWithStreams(p.Path, p.Args("m.map", "out.bmp"), dir.Path(), run);
  if (r.NoTerminal) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, Line(p,
                           "Output file \"out.bmp\" is a link to a terminal; no picture is "
                           "written to it"));
  EXPECT_TRUE(fs::is_symlink(dir / "out.bmp"));
}

// Only "png:-" and "bmp:-" exactly are standard output: any other spelling
// is a file of that name, PNG only for a name ending in .png; and as the map
// both are file names. (On Windows a colon in a name is not a file's.)
TEST_P(EachProgramOnPosix, OtherSpellingsOfPngDashAreFileNames) {
  const TProgram& p = *GetParam();
  TScratchDir dir;
  NumberedMap(9, 7).WriteTo(dir / "m.map");
  const std::string reference = ReferencePicture(p, dir, "m.map");
  for (const char* out : {"./png:-", "png:x", "PNG:-", "bmp:x", "png:-.png"}) {
    SCOPED_TRACE(out);
    const auto r = RunWithStreams(p.Path, p.Args("m.map", out), dir.Path());
    EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
    EXPECT_EQ(r.Stdout, "");
    const fs::path written = dir / out;
    const std::string bytes = Text(ReadFileBytes(written));
    if (written.extension() == ".png")
      EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
    else
      EXPECT_TRUE(bytes == reference) << "not the BMP picture";
    fs::remove(written);
  }
  for (const char* map : {"png:-", "bmp:-"}) {
    SCOPED_TRACE(map);
    fs::copy_file(dir / "m.map", dir / map);
    const auto r = RunWithStreams(p.Path, p.Args(map, "out.bmp"), dir.Path());
    EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
    EXPECT_TRUE(Text(ReadFileBytes(dir / "out.bmp")) == reference);
    fs::remove(dir / "out.bmp");
    fs::remove(dir / map);
  }
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"m.map"});
}

// A map the user may not read keeps the reader's short message, and a note
// names the file and the system's reason. Root reads any file, so as root the
// run is made as an ordinary user.
TEST_P(EachProgramOnPosix, AMapThatCannotBeOpenedIsNamed) {
  const TProgram& p = *GetParam();
  TScratchDir dir;
  NumberedMap(9, 7).WriteTo(dir / "m.map");
  ::chmod((dir / "m.map").c_str(), 0);
  ::chmod(dir.Path().c_str(), 0755);
  TStreamsRun run;
  if (::geteuid() == 0) run.User = 65534;
  const auto r = RunWithStreams(p.Path, p.Args("m.map", "out.bmp"), dir.Path(), run);
  if (r.ExitStatus == 126 || r.ExitStatus == 127)
    GTEST_SKIP() << "cannot run the program as another user";
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Stderr, Line(p, "Access denied") +
                          Line(p, "Cannot open map file \"m.map\": Permission denied"));
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"m.map"});
}

// An ordinary user writes its picture into its own folder, new and over an
// old picture of its own: the unnamed file is linked in under the picture's
// name by its descriptor where the system lets an ordinary user do so, and
// through /proc where it does not. Root runs it as nobody.
TEST_P(EachProgramOnPosix, AnOrdinaryUsersPictureIsLinkedInUnderItsName) {
  const TProgram& p = *GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  constexpr int kNobody = 65534;
  TScratchDir dir;
  NumberedMap(9, 7).WriteTo(dir / "m.map");
  const std::string want = ReferencePicture(p, dir, "m.map");
  ::chmod((dir / "m.map").c_str(), 0644);
  ::chmod(dir.Path().c_str(), 0755);
  ASSERT_EQ(::chown(dir.Path().c_str(), kNobody, kNobody), 0);
  TStreamsRun run;
  run.User = kNobody;
  for (const char* pass : {"new", "over the old one"}) {
    const auto r = RunWithStreams(p.Path, p.Args("m.map", "out.bmp"), dir.Path(), run);
    if (r.ExitStatus == 126 || r.ExitStatus == 127)
      GTEST_SKIP() << "cannot run the program as another user";
    EXPECT_EQ(r.ExitStatus, 0) << pass << ": " << r.Stderr;
    EXPECT_EQ(Text(ReadFileBytes(dir / "out.bmp")), want) << pass;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(kNobody)) << pass;
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"m.map", "out.bmp"})) << pass;
  }
  ::chown(dir.Path().c_str(), 0, 0);
}

// A folder that takes no new file, run as an ordinary user: the old picture
// cannot be deleted, so the new one is written into it in place, but only
// when it is that user's own, has a single link and may be written by its
// owner. Anything else is kept, and the run fails naming the reason.
TEST(ClosedFolder, OnlyTheUsersOwnPictureIsRewrittenInPlace) {
  const bool root = ::geteuid() == 0;
  constexpr int kNobody = 65534;
  const std::string refused = "kelvane: Unable to create file \"out.bmp\": ";
  struct Case {
    const char* name;
    mode_t folderMode;
    bool ownedByUser;  // else by root: needs root to make
    mode_t pictureMode;
    bool secondLink;
    std::string note;  // empty: rewritten in place
  };
  const Case cases[] = {
      {"read-only folder", 0555, true, 0644, false, ""},
      {"another user's picture", 0555, false, 0666, false, "it belongs to another user"},
      {"another user's picture, sticky folder", 01777, false, 0666, false,
       "it belongs to another user"},
      {"a picture with two links", 0555, true, 0644, true, "it has more than one link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.ownedByUser && !root) continue;
    TScratchDir dir;
    NumberedMap(9, 7).WriteTo(dir / "m.map");
    testing_support::WriteOldPicture(dir / "out.bmp");
    ::chmod((dir / "out.bmp").c_str(), c.pictureMode);
    if (c.secondLink) fs::create_hard_link(dir / "out.bmp", dir / "other.bmp");
    if (root && c.ownedByUser && ::chown((dir / "out.bmp").c_str(), kNobody, kNobody) != 0)
      GTEST_SKIP() << "cannot give the picture to another user";
    ::chmod(dir.Path().c_str(), c.folderMode);
    TStreamsRun run;
    if (root) run.User = kNobody;
    const auto r = RunWithStreams(KELVANE_PATH, kKelvane.Args("m.map", "out.bmp"), dir.Path(), run);
    ::chmod(dir.Path().c_str(), 0700);
    if (r.ExitStatus == 126 || r.ExitStatus == 127)
      GTEST_SKIP() << "cannot run the program as another user";
    std::vector<std::string> entries{"m.map", "out.bmp"};
    if (c.secondLink) entries.insert(entries.begin() + 1, "other.bmp");
    EXPECT_EQ(Entries(dir.Path()), entries);
    if (c.note.empty()) {
      EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
      EXPECT_EQ(r.Stderr, "");
      const auto picture = testing_support::ReadPicture(dir / "out.bmp");
      EXPECT_TRUE(picture.Valid);
      EXPECT_EQ(picture.Width, 8 * 16);
    } else {
      EXPECT_EQ(r.ExitStatus, 1);
      EXPECT_EQ(r.Stderr.rfind(refused, 0), 0u) << r.Stderr;
      EXPECT_NE(r.Stderr.find("\nkelvane: \"out.bmp\" is not rewritten in place: " + c.note +
                              "; it is left as it is\n"),
                std::string::npos)
          << r.Stderr;
      testing_support::ExpectFile(dir / "out.bmp", testing_support::TAfter::Old);
    }
  }
}

// An old picture that its owner may not write is never deleted or replaced,
// by any user: the run goes on and fails where the picture would be written.
TEST(WriteProtectedPicture, IsKeptAndTheRunFailsToCreateIt) {
  const bool root = ::geteuid() == 0;
  constexpr int kNobody = 65534;
  struct Case {
    const char* name;
    bool asNobody;
    mode_t folderMode;
  };
  const Case cases[] = {
      {"as this user", false, 0700},
      {"as an ordinary user", true, 0777},
      {"as an ordinary user, folder takes no new file", true, 0555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asNobody && !root) continue;
    TScratchDir dir;
    NumberedMap(9, 7).WriteTo(dir / "m.map");
    testing_support::WriteOldPicture(dir / "keep.bmp");
    if (c.asNobody) ::chown((dir / "keep.bmp").c_str(), kNobody, kNobody);
    ::chmod((dir / "keep.bmp").c_str(), 0444);
    ::chmod(dir.Path().c_str(), c.folderMode);
    TStreamsRun run;
    if (c.asNobody) run.User = kNobody;
    const auto r =
        RunWithStreams(KELVANE_PATH, kKelvane.Args("m.map", "keep.bmp"), dir.Path(), run);
    ::chmod(dir.Path().c_str(), 0700);
    if (r.ExitStatus == 126 || r.ExitStatus == 127)
      GTEST_SKIP() << "cannot run the program as another user";
    EXPECT_EQ(r.ExitStatus, 1);
    EXPECT_EQ(r.Stderr,
              "kelvane: Unable to create file \"keep.bmp\": Permission denied\n"
              "kelvane: \"keep.bmp\" is write-protected; it is left as it is\n");
    testing_support::ExpectFile(dir / "keep.bmp", testing_support::TAfter::Old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "keep.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"keep.bmp", "m.map"}));
  }
}

// A reader that stops reading ends the run as it ends any writer to a pipe,
// by SIGPIPE, with nothing said. Here the reader stops after the picture's
// first piece: a 40 x 40 map draws 624 x 624 pixels, in pieces of 35 bands
// (1,048,320 bytes) and 4, and the second piece is written by the thread
// that painted it, not the one that made the output.
TEST(ReaderThatStops, EndsTheRunByThePipesSignalWhicheverThreadWrites) {
  TScratchDir dir;
  NumberedMap(40, 40).WriteTo(dir / "m.map");
  constexpr std::size_t kHeaderAndFirstPiece = 54 + 35 * 16 * 624 * 3;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::thread reader([fd = ends[0], want = kHeaderAndFirstPiece] {
    std::vector<char> buffer(65536);
    for (std::size_t got = 0; got < want;) {
      const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), want - got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  TStreamsRun run;
  run.StdoutFd = ends[1];
  const auto r =
      RunWithStreams(kKelvane.Path, {"N", "m.map", "-", "0", "0", "-1", "-1"}, dir.Path(), run);
  ::close(ends[1]);
  reader.join();
  EXPECT_EQ(r.Signal, SIGPIPE) << "exit status " << r.ExitStatus << ": " << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
}

INSTANTIATE_TEST_SUITE_P(Both, EachProgramOnPosix, ::testing::Values(&kKelvane, &kSorbenil),
                         ProgramName);

}  // namespace
