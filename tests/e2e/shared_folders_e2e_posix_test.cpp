// Both programs run as root in a folder that all may write to, where another
// user planted links and FIFOs: what the run says, its exit status, and that
// it ends at once and touches nothing it was not given.
// POSIX only: sticky folders, lchown to other users, FIFOs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/each_program.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using each_program::kKelvane;
using each_program::kSorbenil;
using each_program::Line;
using each_program::ProgramName;
using each_program::TProgram;
using testing_support::Entries;
using testing_support::NumberedMap;
using testing_support::RunProgram;
using testing_support::TScratchDir;

// The expected messages spell this number out as "user 65534", so a change here needs the same
// change in those texts.
constexpr uid_t kOther = 65534;

class SharedFolderRun : public ::testing::TestWithParam<const TProgram*> {
 protected:
  void SetUp() override {
    // Only root may give a link or FIFO to another user. A skip in SetUp also keeps GoogleTest
    // from running the test's body.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant as another user";
    // The mode comes from a separate chmod because create_directory applies the umask and would
    // not set the sticky bit.
    fs::create_directory(FDir / "spool");
    ::chmod((FDir / "spool").c_str(), 01777);
    fs::create_directory(FDir / "secret");
    ::chmod((FDir / "secret").c_str(), 0700);
    // The same map lies in both folders: the one in "secret" is what a planted link leads to, the
    // other is the input of runs whose output is being tested.
    NumberedMap(9, 7).WriteTo(FDir / "secret/m.map");
    NumberedMap(9, 7).WriteTo(FDir / "m.map");
  }
  // Root makes the link and then gives it away. It has to be lchown, since chown would follow the
  // link and change the owner of its target instead.
  void Plant(const std::string& target, const std::string& link) {
    fs::create_symlink(target, FDir / link);
    ASSERT_EQ(::lchown((FDir / link).c_str(), kOther, kOther), 0);
  }
  // GoogleTest builds a new fixture for each test and program, so no run meets links left by
  // another.
  TScratchDir FDir;
};

TEST_P(SharedFolderRun, AnotherUsersLinkAtAFolderOfTheOutputStopsTheRun) {
  const TProgram& p = *GetParam();
  Plant(FDir / "secret", "spool/u");
  const auto r = RunProgram(p.Path, p.Args("m.map", "spool/u/out.bmp"), FDir.Path());
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Stderr, Line(p,
                           "\"spool/u/out.bmp\": the link \"spool/u\" belongs to user 65534 "
                           "in a folder that all may write to; it is not followed"));
  // Had the link been followed, out.bmp would now lie beside m.map in "secret".
  EXPECT_EQ(Entries(FDir / "secret"), std::vector<std::string>{"m.map"});
}

// Refused where a missing map is reported: nothing is cleared yet.
TEST_P(SharedFolderRun, AnotherUsersLinkAsTheMapIsNotFollowed) {
  const TProgram& p = *GetParam();
  // The link leads to a good map that root can read, so its owner is the reason left for a
  // refusal.
  Plant(FDir / "secret/m.map", "spool/m.map");
  NumberedMap(2, 2).WriteTo(FDir / "old.bmp");
  const auto old = testing_support::ReadFileBytes(FDir / "old.bmp");
  const auto r = RunProgram(p.Path, p.Args("spool/m.map", "old.bmp"), FDir.Path());
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Stderr, Line(p,
                           "\"spool/m.map\": the link \"spool/m.map\" belongs to user 65534 "
                           "in a folder that all may write to; it is not followed"));
  EXPECT_EQ(testing_support::ReadFileBytes(FDir / "old.bmp"), old);
}

TEST_P(SharedFolderRun, AnotherUsersFifoEndsTheRunAtOnce) {
  const TProgram& p = *GetParam();
  // Nobody opens the other end of these FIFOs, so a plain blocking open of either one for reading
  // or writing alone would wait for a partner.
  for (const char* name : {"spool/out.bmp", "spool/f.map"}) {
    ASSERT_EQ(::mkfifo((FDir / name).c_str(), 0666), 0);
    ::chown((FDir / name).c_str(), kOther, kOther);
  }
  auto r = RunProgram(p.Path, p.Args("m.map", "spool/out.bmp"), FDir.Path());
  // The signal in the message tells a run that was killed from one that ended with a wrong status.
  EXPECT_EQ(r.ExitStatus, 1) << "signal " << r.Signal;
  EXPECT_EQ(r.Stderr, Line(p,
                           "Output file \"spool/out.bmp\" is a FIFO of user 65534; no "
                           "picture is written to it"));
  r = RunProgram(p.Path, p.Args("spool/f.map", "out.bmp"), FDir.Path());
  EXPECT_EQ(r.ExitStatus, 1) << "signal " << r.Signal;
  EXPECT_EQ(r.Stderr, Line(p, "Map file \"spool/f.map\" is a FIFO of user 65534; it is not read"));
  // The FIFO must still be there: it was neither removed nor replaced by a picture.
  EXPECT_TRUE(fs::is_fifo(FDir / "spool/out.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Both, SharedFolderRun, ::testing::Values(&kKelvane, &kSorbenil),
                         ProgramName);

}  // namespace
