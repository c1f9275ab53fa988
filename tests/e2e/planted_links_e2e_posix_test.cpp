// Both programs run as root where another user (65534) planted hard links,
// a link at the output's name that leads to the map, and FIFOs, also when
// the run starts with some of its standard descriptors closed.
// POSIX only: hard links made as another user, FIFOs, closed descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/each_program.h"
#include "support/map_bytes.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using each_program::kKelvane;
using each_program::kSorbenil;
using each_program::Line;
using each_program::ProgramName;
using each_program::TProgram;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TScratchDir;

constexpr uid_t kOther = 65534;

// Does what in a child that runs as user 65534; true when it succeeded.
bool AsOtherUser(const std::function<bool()>& what) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(kOther, kOther, kOther) != 0 || ::setresuid(kOther, kOther, kOther) != 0)
      std::_Exit(2);
    std::_Exit(what() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// fs.protected_hardlinks set to 0 for as long as the guard lives, and
// restored after it; Set() is false where it cannot be set. The setting is
// the whole system's: the guard holds a lock on it (flock on the setting
// itself) from reading it to restoring it, so that tests run side by side
// never save one another's 0 as the value to restore.
class THardLinkProtectionOff {
 public:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_hardlinks";
  THardLinkProtectionOff() : FLock(::open(kSetting, O_RDONLY | O_CLOEXEC)) {
    if (FLock < 0 || ::flock(FLock, LOCK_EX) != 0) return;
    std::ifstream in(kSetting);
    if (!(in >> FBefore)) return;
    FSet = Write("0");
  }
  ~THardLinkProtectionOff() {
    if (FSet) Write(FBefore);
    if (FLock >= 0) ::close(FLock);  // and with it the lock
  }
  THardLinkProtectionOff(const THardLinkProtectionOff&) = delete;
  THardLinkProtectionOff& operator=(const THardLinkProtectionOff&) = delete;
  bool Set() const { return FSet; }

 private:
  static bool Write(const std::string& value) {
    std::ofstream out(kSetting);
    out << value << "\n";
    out.close();
    return static_cast<bool>(out);
  }
  int FLock;
  std::string FBefore;
  bool FSet = false;
};

// Root's files beside a shared folder "spool" (sticky, writable by all) that
// the other user can reach.
class PlantedRun : public ::testing::TestWithParam<const TProgram*> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant as another user";
    fs::permissions(FDir.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(FDir / "spool");
    ::chmod((FDir / "spool").c_str(), 01777);
    NumberedMap(9, 7).WriteTo(FDir / "m.map");
  }
  // Another user's hard link at spool/name to root's file target.
  void PlantHardLink(const std::string& target, const std::string& name) {
    const std::string from = FDir / target, to = FDir / ("spool/" + name);
    ASSERT_TRUE(AsOtherUser([&] { return ::link(from.c_str(), to.c_str()) == 0; }))
        << "user " << kOther << " could not link " << to;
  }
  TScratchDir FDir;
};

class HardLinkRun : public PlantedRun {
 protected:
  void SetUp() override {
    PlantedRun::SetUp();
    if (IsSkipped()) return;
    if (!FProtection.Set()) GTEST_SKIP() << "fs.protected_hardlinks cannot be set here";
  }
  THardLinkProtectionOff FProtection;
};

TEST_P(HardLinkRun, ALinkToARootOnlyFileIsNotReadAsTheMap) {
  const TProgram& p = *GetParam();
  NumberedMap(9, 7).WriteTo(FDir / "secret.map");
  ::chmod((FDir / "secret.map").c_str(), 0600);
  PlantHardLink("secret.map", "x.map");
  NumberedMap(2, 2).WriteTo(FDir / "spool/old.bmp");
  const auto old = ReadFileBytes(FDir / "spool/old.bmp");
  const auto r = RunProgram(p.Path, p.Args("spool/x.map", "spool/x.bmp"), FDir.Path());
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Stderr, Line(p,
                           "Map file \"spool/x.map\" has 2 links in a folder that other users "
                           "may write to, and not every user may read it; it is not read"));
  EXPECT_FALSE(fs::exists(FDir / "spool/x.bmp"));
  // Refused before anything is cleared.
  const auto r2 = RunProgram(p.Path, p.Args("spool/x.map", "spool/old.bmp"), FDir.Path());
  EXPECT_EQ(r2.ExitStatus, 1);
  EXPECT_EQ(ReadFileBytes(FDir / "spool/old.bmp"), old);
}

TEST_P(HardLinkRun, AMapThatAllMayReadIsDrawnThroughALink) {
  const TProgram& p = *GetParam();
  ::chmod((FDir / "m.map").c_str(), 0644);
  PlantHardLink("m.map", "p.map");
  const auto r = RunProgram(p.Path, p.Args("spool/p.map", "out.bmp"), FDir.Path());
  EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(each_program::Text(ReadFileBytes(FDir / "out.bmp")),
            each_program::ReferencePicture(p, FDir, "m.map"));
}

TEST_P(HardLinkRun, LinksToRootsFifoAreRefusedAtOnce) {
  const TProgram& p = *GetParam();
  ASSERT_EQ(::mkfifo((FDir / "fifo").c_str(), 0600), 0);
  PlantHardLink("fifo", "f.map");
  PlantHardLink("fifo", "out.bmp");
  auto r = RunProgram(p.Path, p.Args("spool/f.map", "out.bmp"), FDir.Path());
  EXPECT_EQ(r.ExitStatus, 1) << "signal " << r.Signal;
  EXPECT_EQ(r.Stderr, Line(p,
                           "Map file \"spool/f.map\" is a FIFO with 3 links in a folder that "
                           "other users may write to; it is not read"));
  r = RunProgram(p.Path, p.Args("m.map", "spool/out.bmp"), FDir.Path());
  EXPECT_EQ(r.ExitStatus, 1) << "signal " << r.Signal;
  EXPECT_EQ(r.Stderr, Line(p,
                           "Output file \"spool/out.bmp\" is a FIFO with 3 links in a folder "
                           "that other users may write to; no picture is written to it"));
  EXPECT_TRUE(fs::is_fifo(FDir / "spool/out.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Both, HardLinkRun, ::testing::Values(&kKelvane, &kSorbenil), ProgramName);

// The README promises that a link at the output's name is replaced, the
// link only: one that leads to the map is no exception, and the map stays.
TEST_P(PlantedRun, AnotherUsersLinkAtTheOutputToTheMapIsReplaced) {
  const TProgram& p = *GetParam();
  const std::string map = FDir / "m.map", link = FDir / "spool/out.bmp";
  ASSERT_TRUE(AsOtherUser([&] { return ::symlink(map.c_str(), link.c_str()) == 0; }));
  const auto before = ReadFileBytes(map);
  const auto r = RunProgram(p.Path, p.Args("m.map", "spool/out.bmp"), FDir.Path());
  EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(each_program::Text(ReadFileBytes(link)),
            each_program::ReferencePicture(p, FDir, "m.map"));
  EXPECT_EQ(ReadFileBytes(map), before);
}

// A run started with the descriptors in closed closed: its exit status, and
// its standard error where that is open. Ended after 20 seconds, so that a
// run that waits fails instead of hanging.
struct TClosedRun {
  int ExitStatus = -1;
  int Signal = 0;
  std::string Stderr;
};

TClosedRun RunWithClosed(const TProgram& p, const std::vector<std::string>& args,
                         const fs::path& folder, const std::vector<int>& closed) {
  const bool errorOpen = std::find(closed.begin(), closed.end(), 2) == closed.end();
  int error[2] = {-1, -1};
  if (errorOpen && ::pipe(error) != 0) return {};
  std::vector<std::string> words;
  if (*testing_support::kProgramEmulator) words.push_back(testing_support::kProgramEmulator);
  words.push_back(p.Path);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) std::_Exit(126);
    if (errorOpen) {
      ::dup2(error[1], 2);
      ::close(error[0]);
      ::close(error[1]);
    }
    for (const int fd : closed) ::close(fd);
    ::alarm(testing_support::kRunTimeLimitSeconds);
    ::execv(argv[0], argv.data());
    std::_Exit(127);
  }
  TClosedRun r;
  if (errorOpen) {
    ::close(error[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(error[0], buffer, sizeof buffer)) > 0)
      r.Stderr.append(buffer, static_cast<std::size_t>(n));
    ::close(error[0]);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return r;
  if (WIFEXITED(status)) r.ExitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.Signal = WTERMSIG(status);
  return r;
}

const std::vector<std::vector<int>> kClosedSets = {{0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};

std::string Describe(const std::vector<int>& closed) {
  std::string text = "closed:";
  for (const int fd : closed) {
    text += ' ';
    text += std::to_string(fd);
  }
  return text;
}

TEST_P(PlantedRun, WithStandardDescriptorsClosedOtherUsersFifosAreStillRefused) {
  const TProgram& p = *GetParam();
  for (const char* name : {"spool/out.bmp", "spool/f.map"}) {
    ASSERT_EQ(::mkfifo((FDir / name).c_str(), 0666), 0);
    ::chown((FDir / name).c_str(), kOther, kOther);
  }
  for (const auto& closed : kClosedSets) {
    SCOPED_TRACE(Describe(closed));
    const bool errorOpen = closed.back() != 2;
    auto r = RunWithClosed(p, p.Args("m.map", "spool/out.bmp"), FDir.Path(), closed);
    EXPECT_EQ(r.ExitStatus, 1) << "signal " << r.Signal;
    if (errorOpen) {
      EXPECT_EQ(r.Stderr, Line(p,
                               "Output file \"spool/out.bmp\" is a FIFO of user 65534; no "
                               "picture is written to it"));
    }
    r = RunWithClosed(p, p.Args("spool/f.map", "out.bmp"), FDir.Path(), closed);
    EXPECT_EQ(r.ExitStatus, 1) << "signal " << r.Signal;
    if (errorOpen) {
      EXPECT_EQ(r.Stderr,
                Line(p, "Map file \"spool/f.map\" is a FIFO of user 65534; it is not read"));
    }
    EXPECT_TRUE(fs::is_fifo(FDir / "spool/out.bmp"));
    EXPECT_FALSE(fs::exists(FDir / "out.bmp"));
  }
}

TEST_P(PlantedRun, WithStandardDescriptorsClosedAnOrdinaryRunDraws) {
  const TProgram& p = *GetParam();
  const std::string reference = each_program::ReferencePicture(p, FDir, "m.map");
  for (const auto& closed : kClosedSets) {
    SCOPED_TRACE(Describe(closed));
    const auto r = RunWithClosed(p, p.Args("m.map", "out.bmp"), FDir.Path(), closed);
    EXPECT_EQ(r.ExitStatus, 0) << r.Stderr;
    EXPECT_EQ(each_program::Text(ReadFileBytes(FDir / "out.bmp")), reference);
    fs::remove(FDir / "out.bmp");
  }
}

// "-" on a closed descriptor fails and says so; the old picture stays.
TEST_P(PlantedRun, DashOnAClosedDescriptorFailsClearly) {
  const TProgram& p = *GetParam();
  NumberedMap(2, 2).WriteTo(FDir / "old.bmp");
  const auto old = ReadFileBytes(FDir / "old.bmp");
  for (const auto& closed : kClosedSets) {
    SCOPED_TRACE(Describe(closed));
    const bool errorOpen = closed.back() != 2;
    if (closed.front() == 0) {
      const auto r = RunWithClosed(p, p.Args("-", "old.bmp"), FDir.Path(), closed);
      EXPECT_EQ(r.ExitStatus, 1) << "signal " << r.Signal;
      if (errorOpen) {
        EXPECT_NE(r.Stderr.find("standard input is closed"), std::string::npos) << r.Stderr;
      }
      EXPECT_EQ(ReadFileBytes(FDir / "old.bmp"), old);
    }
    if (closed[0] == 1 || closed[1] == 1) {
      for (const char* out : {"-", "png:-", "bmp:-"}) {
        const auto r = RunWithClosed(p, p.Args("m.map", out), FDir.Path(), closed);
        EXPECT_EQ(r.ExitStatus, 1) << out << ", signal " << r.Signal;
        if (errorOpen) {
          EXPECT_NE(r.Stderr.find("standard output is closed"), std::string::npos) << r.Stderr;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Both, PlantedRun, ::testing::Values(&kKelvane, &kSorbenil), ProgramName);

}  // namespace
