// What an output path names, and what clearing it removes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/errors/errors.h"
#include "base/output/output_path.h"
#include "base/process/standard_streams.h"
#include "support/entry_kinds.h"
#include "support/files_after.h"
#include "support/map_bytes.h"

namespace {

namespace fs = std::filesystem;
using base::TOutputKind;
using testing_support::MakeFifo;
using testing_support::MakeSymlink;
using testing_support::ReadFileBytes;
using testing_support::TMapBytes;
using testing_support::TScratchDir;

// Cutting the map builder to nothing first leaves bytes as the whole content of the file. The
// result is always true, so that a lambda can return the call directly as its answer for make.
bool WriteBytes(const fs::path& path, const std::string& bytes) {
  TMapBytes(0, 0).CutTo(0).Raw(std::vector<std::uint8_t>(bytes.begin(), bytes.end())).WriteTo(path);
  return true;
}

// One kind of entry at the output path and what is expected of it. The removed field counts only
// for an entry that exists.
struct Case {
  const char* name;
  // Makes dir / "out"; false where the system cannot make it.
  std::function<bool(const TScratchDir&)> make;
  // Also picks the branch in the loop: NotAPicture expects clearing to throw, every other kind
  // expects it to return.
  TOutputKind kind;
  bool removed;  // by clearing
};

TEST(OutputPath, KindsAndClearing) {
  const Case cases[] = {
      {"nothing", [](const TScratchDir&) { return true; }, TOutputKind::Nothing, false},
      {"empty file", [](const TScratchDir& d) { return WriteBytes(d / "out", ""); },
       TOutputKind::OldPicture, true},
      {"old picture",
       [](const TScratchDir& d) { return testing_support::WriteOldPicture(d / "out"), true; },
       TOutputKind::OldPicture, true},
      {"old picture cut after 18 bytes",
       [](const TScratchDir& d) {
         // The length is given because the literal holds zero bytes, at which a plain C string
         // would end. Two letters and twelve zeros put 0x7c at offset 14, where a BMP keeps its
         // header size in little-endian order: 124, a known size.
         return WriteBytes(d / "out", std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x7c\0\0\0", 18));
       },
       TOutputKind::OldPicture, true},
      {"PNG picture",
       [](const TScratchDir& d) { return WriteBytes(d / "out", "\x89PNG\r\n\x1a\n and the rest"); },
       TOutputKind::OldPicture, true},
      {"write-protected picture",
       [](const TScratchDir& d) {
         // Written before the permissions go, since the file could not be opened for writing by an
         // ordinary user afterwards.
         testing_support::WriteOldPicture(d / "out");
         fs::permissions(d / "out",
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
         return true;
       },
       TOutputKind::ProtectedPicture, false},
      {"text that begins BM",
       [](const TScratchDir& d) { return WriteBytes(d / "out", "BMW service log\n"); },
       TOutputKind::NotAPicture, false},
      {"BM with an unknown header size",
       [](const TScratchDir& d) {
         // The same 18 bytes but for offset 14: 0x29 is 41, one more than the common header of 40
         // bytes, so the letters BM alone do not make a picture.
         return WriteBytes(d / "out", std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x29\0\0\0", 18));
       },
       TOutputKind::NotAPicture, false},
      {"PNG signature cut short",
       [](const TScratchDir& d) { return WriteBytes(d / "out", "\x89PNG\r\n"); },
       TOutputKind::NotAPicture, false},
      {"one byte B", [](const TScratchDir& d) { return WriteBytes(d / "out", "B"); },
       TOutputKind::NotAPicture, false},
      {"map", [](const TScratchDir& d) { return TMapBytes(4, 4).WriteTo(d / "out"), true; },
       TOutputKind::NotAPicture, false},
      {"text", [](const TScratchDir& d) { return WriteBytes(d / "out", "bm lower case"); },
       TOutputKind::NotAPicture, false},
      {"link to a map",
       [](const TScratchDir& d) {
         // The name matters: the loop looks for an entry called map and compares its bytes before
         // and after clearing.
         TMapBytes(4, 4).WriteTo(d / "map");
         return MakeSymlink(d / "map", d / "out");
       },
       TOutputKind::FileLink, true},
      {"dangling link", [](const TScratchDir& d) { return MakeSymlink(d / "none", d / "out"); },
       TOutputKind::FileLink, true},
      {"folder", [](const TScratchDir& d) { return fs::create_directory(d / "out"); },
       TOutputKind::Folder, false},
      {"link to a folder",
       [](const TScratchDir& d) {
         fs::create_directory(d / "f");
         return MakeSymlink(d / "f", d / "out");
       },
       TOutputKind::Folder, false},
      {"pipe", [](const TScratchDir& d) { return MakeFifo(d / "out"); }, TOutputKind::Stream,
       false},
      {"link to a pipe",
       [](const TScratchDir& d) { return MakeFifo(d / "p") && MakeSymlink(d / "p", d / "out"); },
       TOutputKind::Stream, false},
      // Standard error of the test is whatever the runner made it: a link
      // that reaches it is the run's own stream, whatever kind of file it is.
      {"link to standard error",
       [](const TScratchDir& d) { return MakeSymlink("/proc/self/fd/2", d / "out"); },
       TOutputKind::OwnStream, false},
      {"link to a link to standard error",
       [](const TScratchDir& d) {
         // The text fd2 is relative, so it is resolved in the folder of the link itself, and
         // standard error is reached in two hops.
         return MakeSymlink("/proc/self/fd/2", d / "fd2") && MakeSymlink("fd2", d / "out");
       },
       TOutputKind::OwnStream, false},
      {"socket", [](const TScratchDir& d) { return testing_support::MakeUnixSocket(d / "out"); },
       TOutputKind::Stream, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so that no entry of an earlier one is found at out or map.
    TScratchDir dir;
    if (!c.make(dir)) {
      // Not a kind of entry this system has: the case is left out, and said so.
      RecordProperty(std::string("not made here: ") + c.name, "skipped");
      continue;
    }
    const std::string out = dir / "out";
    // The status of the link itself is asked for: a dangling link counts as existing here, while
    // following it would report nothing.
    const bool existed = fs::exists(fs::symlink_status(out));
    EXPECT_EQ(base::ClassifyOutputPath(out), c.kind);
    std::vector<std::uint8_t> before;
    // Only regular files are read, since opening a pipe without a writer would block.
    if (fs::is_regular_file(out)) before = ReadFileBytes(out);
    const bool hasTarget = fs::exists(dir / "map");
    const std::vector<std::uint8_t> target =
        hasTarget ? ReadFileBytes(dir / "map") : std::vector<std::uint8_t>{};
    if (c.kind == TOutputKind::NotAPicture) {
      // The throw is only half of the rule: the bytes are compared afterwards, so a refusal that
      // had already damaged the file would fail too.
      try {
        base::ClearOutputPath(out);
        ADD_FAILURE() << "cleared";
      } catch (const base::ENotAPictureError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Output file \"" + out +
                      "\" is not a picture; it is left as it is and no picture is written");
      }
      EXPECT_EQ(ReadFileBytes(out), before);
    } else {
      // What the run's note of a removed old picture goes by.
      EXPECT_EQ(base::ClearOutputPath(out), existed && c.removed);
    }
    // A dangling link existed and is removed, so nothing may be left; a folder existed and stays;
    // where nothing was made, nothing may appear.
    EXPECT_EQ(fs::exists(fs::symlink_status(out)), existed && !c.removed);
    // A link's target is never touched.
    if (hasTarget) {
      EXPECT_EQ(ReadFileBytes(dir / "map"), target);
    }
  }
}

TEST(OutputPath, DashIsStandardOutputAndNeverCleared) {
  for (const char* spelling : {"-", "png:-", "bmp:-"})
    EXPECT_EQ(base::ClassifyOutputPath(spelling), TOutputKind::StandardOutput) << spelling;
  // Near misses: other letter case, a folder in front, a trailing space and a missing dash each
  // make an ordinary file name.
  for (const char* name : {"PNG:-", "./png:-", "png:- ", "png:"})
    EXPECT_FALSE(base::IsStandardOutput(name)) << name;
  EXPECT_FALSE(base::IsStandardStream("png:-")) << "as the map, png:- is a file name";
  EXPECT_EQ(base::ClassifyOutputPath(""), TOutputKind::Nothing);
  TScratchDir dir;
  WriteBytes(dir / "-", "BM");
  // The current folder belongs to the whole process, so it is kept here and put back before the
  // scratch folder goes out of scope.
  const fs::path before = fs::current_path();
  // From here the relative name - leads to the file just written, which clearing would hit if it
  // took the dash for a path.
  fs::current_path(dir.Path());
  base::ClearOutputPath("-");
  EXPECT_TRUE(fs::exists("-")) << "a file named - is not the output";
  fs::current_path(before);
}

}  // namespace

// Another run may delete an old picture between the look at the path and the
// reading of its first bytes: a picture that is gone is nothing to keep.
TEST(OutputPath, APictureDeletedMeanwhileIsNotKept) {
  TScratchDir dir;
  const std::string out = dir / "out.bmp";
  const std::string scratch = dir / "next";
  std::atomic<bool> stop = false;
  std::thread other([&] {
    while (!stop) {
      // Written under another name and renamed into place, so that the clearing loop never meets a
      // half-written picture, which could be refused for its content and spoil the count.
      testing_support::WriteOldPicture(scratch);
      // With an error code these calls report failure without throwing; an exception leaving the
      // thread's function would end the whole test program.
      std::error_code ignored;
      fs::rename(scratch, out, ignored);
      fs::remove(out, ignored);
    }
  });
  int refused = 0;
  // The moment between look and read is short, so many rounds are needed to give the two threads a
  // chance to meet in it.
  for (int i = 0; i < 20000; ++i) {
    try {
      base::ClearOutputPath(out);
    } catch (const base::ENotAPictureError&) {
      // Counted instead of ending the test at once, so that the other thread is still stopped and
      // joined.
      ++refused;
    }
  }
  // Set before the join, which would otherwise wait forever on the endless loop.
  stop = true;
  other.join();
  EXPECT_EQ(refused, 0);
}
