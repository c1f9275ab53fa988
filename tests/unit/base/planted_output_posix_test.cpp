// What another user can plant at the output path, or swap in while a run is
// under way: links into /proc and to other open files, device nodes, pipes.
// Whatever is planted, no file but the picture's own is ever written.
// POSIX only: links into /proc, device nodes, FIFOs, fork and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/errors/errors.h"
#include "base/output/output_file.h"
#include "base/output/output_path.h"
#include "base/output/output_target.h"
#include "support/base/raw_files.h"
#include "support/bmp_reader.h"
#include "support/map_bytes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::ReadFileBytes;
using testing_support::TinyPicture;
using testing_support::TScratchDir;

const std::vector<std::uint8_t> kVictim = {'r', 'o', 'o', 't', ' ', 'o', 'n', 'l', 'y', '\n'};

void WriteVictim(const std::string& path) {
  testing_support::TMapBytes(0, 0).CutTo(0).Raw(kVictim).WriteTo(path);
  ::chmod(path.c_str(), 0600);
}

// The run's two steps on the output path: clearing it before the map is
// read, and writing the picture after into what that clearing judged. What
// either raised is returned.
enum class TOutcome { Written, Refused, WriteFailed, OtherError };
TOutcome ClearAndWrite(const std::string& path) {
  const std::vector<std::uint8_t> picture = TinyPicture();
  try {
    const base::TOutputTarget target = base::TOutputTarget::Inspect(path);
    base::ClearOutputPath(target);
    base::TOutputFile file(target);
    file.Write(picture.data(), picture.size());
    file.Commit();
  } catch (const base::EDeviceOutputError&) {
    return TOutcome::Refused;
  } catch (const base::ETerminalOutputError&) {
    return TOutcome::Refused;
  } catch (const base::EWriteError&) {
    return TOutcome::WriteFailed;
  } catch (const base::Exception&) {
    return TOutcome::OtherError;
  }
  return TOutcome::Written;
}

// Puts fd in place of one of the test's own descriptors for a while.
class TDescriptorSwap {
 public:
  TDescriptorSwap(int fd, int target) : FTarget(target), FSaved(::dup(target)) {
    ::dup2(fd, target);
  }
  ~TDescriptorSwap() {
    ::dup2(FSaved, FTarget);
    ::close(FSaved);
  }

 private:
  int FTarget, FSaved;
};

// Each link reaches the victim's file; the link is replaced by the picture
// and the file it reached is never opened for writing.
TEST(PlantedOutput, LinksThatReachAnotherFileAreReplacedNotFollowed) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& victim, int victimFd)> text;
    int onStandardInput;  // the victim is the test's standard input meanwhile
  };
  const Case cases[] = {
      {"/proc/self/root", [](const std::string& v, int) { return "/proc/self/root" + v; }, false},
      {"/dev/fd/../root", [](const std::string& v, int) { return "/dev/fd/../root" + v; }, false},
      {"/proc/self/fd/0", [](const std::string&, int) { return std::string("/proc/self/fd/0"); },
       true},
      {"/proc/self/fd/N of another open file",
       [](const std::string&, int fd) { return "/proc/self/fd/" + std::to_string(fd); }, false},
  };
  for (const Case& c : cases) {
    for (const bool twoHops : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (twoHops ? ", through a second link" : ""));
      TScratchDir dir;
      const std::string victim = fs::absolute(dir.Path() / "victim").string();
      WriteVictim(victim);
      const int victimFd = ::open(victim.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(victimFd, 0);
      {
        std::unique_ptr<TDescriptorSwap> swap;
        if (c.onStandardInput) swap = std::make_unique<TDescriptorSwap>(victimFd, STDIN_FILENO);
        fs::create_symlink(c.text(victim, victimFd), dir / (twoHops ? "hop" : "out.bmp"));
        if (twoHops) fs::create_symlink("hop", dir / "out.bmp");
        EXPECT_EQ(ClearAndWrite(dir / "out.bmp"), TOutcome::Written);
      }
      ::close(victimFd);
      EXPECT_EQ(ReadFileBytes(victim), kVictim);
      EXPECT_FALSE(fs::is_symlink(dir / "out.bmp"));
      EXPECT_TRUE(testing_support::ReadPicture(dir / "out.bmp").Valid);
    }
  }
}

// Device nodes made in the scratch folder, with numbers that harm nothing.
TEST(PlantedOutput, OnlyDiscardingDevicesAreWrittenThrough) {
  struct Case {
    const char* name;
    mode_t type;
    unsigned major, minor;
    TOutcome outcome;
  };
  const Case cases[] = {
      {"null", S_IFCHR, 1, 3, TOutcome::Written},
      {"zero", S_IFCHR, 1, 5, TOutcome::Written},
      // Takes nothing: the picture goes to it, and the write fails.
      {"full", S_IFCHR, 1, 7, TOutcome::WriteFailed},
      {"random", S_IFCHR, 1, 8, TOutcome::Refused},
      // 240 is set aside for local use: no driver has it here.
      {"block device", S_IFBLK, 240, 0, TOutcome::Refused},
  };
  for (const Case& c : cases) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (throughLink ? ", through a link" : ""));
      TScratchDir dir;
      const std::string node = dir / (throughLink ? "node" : "out.bmp");
      if (::mknod(node.c_str(), c.type | 0600, ::makedev(c.major, c.minor)) != 0)
        GTEST_SKIP() << "cannot make device nodes here";
      if (throughLink) fs::create_symlink("node", dir / "out.bmp");
      EXPECT_EQ(ClearAndWrite(dir / "out.bmp"), c.outcome);
      // The node, and the link to it, are never removed or replaced.
      struct stat st {};
      ASSERT_EQ(::stat((dir / "out.bmp").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, c.type);
      EXPECT_EQ(fs::is_symlink(dir / "out.bmp"), throughLink);
    }
  }
}

TEST(PlantedOutput, RefusalsNameThePathAndWhatItIs) {
  TScratchDir dir;
  if (::mknod((dir / "disk").c_str(), S_IFBLK | 0600, ::makedev(240, 1)) != 0)
    GTEST_SKIP() << "cannot make device nodes here";
  fs::create_symlink("disk", dir / "out.bmp");
  try {
    base::ClearOutputPath(dir / "out.bmp");
    ADD_FAILURE() << "not refused";
  } catch (const base::EDeviceOutputError& e) {
    EXPECT_EQ(std::string(e.what()), "Output file \"" + (dir / "out.bmp") +
                                         "\" is a link to a block device (240:1); no picture "
                                         "is written to it");
  }
}

TEST(PlantedOutput, ATerminalReachedThroughALinkIsRefused) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminal can be opened here";
  TScratchDir dir;
  fs::create_symlink(::ptsname(master), dir / "out.bmp");
  EXPECT_THROW(base::ClearOutputPath(dir / "out.bmp"), base::ETerminalOutputError);
  EXPECT_EQ(ClearAndWrite(dir / "out.bmp"), TOutcome::Refused);
  // Nothing of a picture reached the terminal.
  const int flags = ::fcntl(master, F_GETFL);
  ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
  char byte;
  EXPECT_LT(::read(master, &byte, 1), 1);
  ::close(master);
}

// Another user swaps the output between a link to a null device and a link
// to a victim's file while runs go on: whatever a run saw, it never writes
// to what it did not judge.
TEST(PlantedOutput, ALinkSwappedMeanwhileNeverReachesTheVictim) {
  TScratchDir dir;
  if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make device nodes here";
  const std::string victim = fs::absolute(dir.Path() / "victim").string();
  WriteVictim(victim);
  const std::string out = dir / "out.bmp";
  std::atomic<bool> stop = false;
  std::thread other([&] {
    for (int i = 0; !stop; ++i) {
      const std::string next = dir / "next";
      ::unlink(next.c_str());
      if (::symlink(i % 2 ? "null" : victim.c_str(), next.c_str()) == 0)
        ::rename(next.c_str(), out.c_str());
    }
  });
  for (int run = 0; run < 2000; ++run) (void)ClearAndWrite(out);
  stop = true;
  other.join();
  EXPECT_EQ(ReadFileBytes(victim), kVictim);
}

// The in-place rewrite opens without waiting: a pipe swapped in for the old
// picture is refused at once, not waited on for a reader.
TEST(PlantedOutput, APipeSwappedInForAnInPlaceRewriteIsRefusedWithoutWaiting) {
  TScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "out.bmp").c_str(), 0600), 0);
  const auto target = base::TOutputTarget::Inspect(dir / "out.bmp");
  const auto opened = base::OpenOldPictureInPlace(target);
  EXPECT_FALSE(opened.Ok());
  EXPECT_EQ(opened.Reason, "it is not a regular file");
}

// Where the file system has no unnamed files, the picture is written to a
// named scratch file first; every signal that would end the run meanwhile
// removes it first, and so does a write past the file-size limit.
TEST(PlantedOutput, AScratchFileIsRemovedWhenTheRunIsStopped) {
  const int signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                         SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE};
  for (const int signal : signals) {
    SCOPED_TRACE(::strsignal(signal));
    TScratchDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::signal(signal, SIG_DFL);
      base::SetUnnamedFilesForTesting(false);
      base::TOutputFile file(dir / "out.bmp");
      file.Write("BM", 2);
      (void)::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(Entries(dir.Path()).size(), 1u);
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(Entries(dir.Path()).empty());
  }
  TScratchDir dir;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    base::SetUnnamedFilesForTesting(false);
    base::TOutputFile file(dir / "out.bmp");
    const std::vector<std::uint8_t> big(5000, 7);
    file.Write(big.data(), big.size());
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

}  // namespace
