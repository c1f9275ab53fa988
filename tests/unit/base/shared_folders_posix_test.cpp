// A run in a folder that all users may write to: links that another user
// planted there, at any name of either path, folders swapped meanwhile,
// other users' FIFOs, terminals and devices as the map. Whatever is planted,
// the run never follows another user's link out of a shared folder, never
// writes or deletes outside the folders it was given, never reads a file it
// was not given and never hangs on what another user holds.
// POSIX only: sticky folders, lchown to other users, FIFOs, pseudo-terminals, fork and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/errors/errors.h"
#include "base/files/input_file.h"
#include "base/files/path_walk_posix.h"
#include "base/output/output_file.h"
#include "base/output/output_path.h"
#include "base/output/output_target.h"
#include "support/base/raw_files.h"
#include "support/base/state_guards.h"
#include "support/bmp_reader.h"
#include "support/map_bytes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::ReadRawFile;
using testing_support::TScratchDir;

constexpr uid_t kOther = 65534;
constexpr uid_t kThird = 65533;

#define NEED_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user"

void Plant(const std::string& target, const std::string& link, uid_t owner) {
  fs::create_symlink(target, link);
  ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

// A folder all may write to, sticky as /tmp is, owned by owner.
std::string SharedFolder(const TScratchDir& dir, const std::string& name, uid_t owner = 0) {
  const std::string path = dir / name;
  fs::create_directory(path);
  ::chown(path.c_str(), owner, owner);
  ::chmod(path.c_str(), 01777);
  return path;
}

// A root-only folder with a secret in it, and what it must still hold.
struct TSecret {
  explicit TSecret(const TScratchDir& dir) : Folder(dir / "secret") {
    fs::create_directory(Folder);
    ::chmod(Folder.c_str(), 0700);
    testing_support::TMapBytes(0, 0).CutTo(0).Raw({'s', 'e', 'c', 'r', 'e', 't'}).WriteTo(File());
    ::chmod(File().c_str(), 0600);
  }
  std::string File() const { return Folder + "/victim"; }
  bool Untouched() const {
    return Entries(Folder) == std::vector<std::string>{"victim"} &&
           ReadFileBytes(File()) == std::vector<std::uint8_t>{'s', 'e', 'c', 'r', 'e', 't'};
  }
  std::string Folder;
};

void WritePicture(const std::string& path) {
  testing_support::WriteRawFile(path);
}

// The run's two steps on the output path; the message of what either raised.
std::string ClearAndWrite(const std::string& path) {
  try {
    base::ClearOutputPath(path);
    WritePicture(path);
  } catch (const base::Exception& e) {
    return e.what();
  }
  return "";
}

// Runs step in a child process that is ended after seconds; true when it
// returned true in time. For steps that could hang.
bool InTime(const std::function<bool()>& step, unsigned seconds = 10) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(step() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Refusal(const std::string& path, const std::string& link, uid_t owner) {
  return "\"" + path + "\": the link \"" + link + "\" belongs to user " + std::to_string(owner) +
         " in a folder that all may write to; it is not followed";
}

// Each row plants one link, owned by linkOwner in a shared folder owned by
// folderOwner, and uses it at every place of both paths.
TEST(SharedFolders, LinksAreFollowedOnlyAsTheSystemsOwnRuleAllows) {
  NEED_ROOT();
  struct Row {
    const char* name;
    uid_t folderOwner, linkOwner;
    bool followed;
  } rows[] = {
      {"another user's link in root's shared folder", 0, kOther, false},
      {"the running user's own link", 0, 0, true},
      {"the folder owner's link", kOther, kOther, true},
      {"a third user's link in another user's shared folder", kOther, kThird, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TScratchDir dir;
    const TSecret secret(dir);
    const std::string spool = SharedFolder(dir, "spool", row.folderOwner);
    NumberedMap(5, 4).WriteTo(secret.Folder + "/m.map");
    fs::create_directory(dir / "real");

    // The last name of the output, leading to the null device: followed, it
    // is written through and kept; not followed, it is replaced.
    Plant("/dev/null", spool + "/out.bmp", row.linkOwner);
    EXPECT_EQ(ClearAndWrite(spool + "/out.bmp"), "");
    EXPECT_EQ(fs::is_symlink(spool + "/out.bmp"), row.followed);

    // A folder of the output path.
    Plant(dir / "real", spool + "/d", row.linkOwner);
    const std::string out = spool + "/d/out.bmp";
    EXPECT_EQ(ClearAndWrite(out), row.followed ? "" : Refusal(out, spool + "/d", row.linkOwner));
    EXPECT_EQ(fs::exists(dir / "real/out.bmp"), row.followed);

    // The map, and a folder of the map's path.
    Plant(secret.Folder + "/m.map", spool + "/m.map", row.linkOwner);
    Plant(secret.Folder, spool + "/s", row.linkOwner);
    const std::pair<std::string, std::string> maps[] = {{spool + "/m.map", spool + "/m.map"},
                                                        {spool + "/s/m.map", spool + "/s"}};
    for (const auto& [map, link] : maps) {
      if (row.followed) {
        EXPECT_EQ(base::JudgeInputPath(map, "Map"), base::TInputKind::Readable) << map;
        EXPECT_EQ(ReadRawFile(map), NumberedMap(5, 4).Bytes()) << map;
      } else {
        try {
          base::JudgeInputPath(map, "Map");
          ADD_FAILURE() << map << " was followed";
        } catch (const base::EUnsafePathError& e) {
          EXPECT_EQ(std::string(e.what()), Refusal(map, link, row.linkOwner));
        }
      }
    }
    EXPECT_EQ(Entries(secret.Folder), (std::vector<std::string>{"m.map", "victim"}));
  }
}

// A link that is followed leads into another shared folder: the links there
// are judged by that folder's rule.
TEST(SharedFolders, ALinkIntoAnotherSharedFolderIsJudgedThere) {
  NEED_ROOT();
  TScratchDir dir;
  const TSecret secret(dir);
  const std::string spool = SharedFolder(dir, "spool");
  Plant(secret.File(), spool + "/planted", kOther);
  fs::create_directory(dir / "mine");
  fs::create_symlink("../spool/planted", dir / "mine/m.map");
  EXPECT_THROW(base::JudgeInputPath(dir / "mine/m.map", "Map"), base::EUnsafePathError);
  fs::create_symlink("../spool/planted/..", dir / "mine/up");
  EXPECT_NE(ClearAndWrite(dir / "mine/up/out.bmp"), "");
  EXPECT_TRUE(secret.Untouched());
}

// Links to the run's own standard output and error: the picture goes to
// standard output through the system's links and the user's own, never
// through another user's, and never to standard error alone.
TEST(SharedFolders, LinksToTheRunsOwnStandardStreams) {
  NEED_ROOT();
  TScratchDir dir;
  const std::string spool = SharedFolder(dir, "spool");
  const std::string owned = dir / "owned";  // a folder another user owns
  fs::create_directory(owned);
  ::chown(owned.c_str(), kOther, kOther);
  testing_support::TMapBytes(0, 0).CutTo(0).Raw({'l', 'o', 'g', '\n'}).WriteTo(dir / "job.log");
  const int log = ::open((dir / "job.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int errors = ::open((dir / "errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(log, 0);
  ASSERT_GE(errors, 0);
  Plant("/dev/stdout", spool + "/mine.bmp", 0);
  Plant("/dev/stdout", spool + "/theirs.bmp", kOther);
  Plant("/proc/self/fd/1", owned + "/theirs.bmp", kOther);
  Plant("/dev/stderr", spool + "/error.bmp", 0);
  const int savedOut = ::dup(STDOUT_FILENO), savedError = ::dup(STDERR_FILENO);
  ::dup2(log, STDOUT_FILENO);
  ::dup2(errors, STDERR_FILENO);
  const std::string mine = ClearAndWrite(spool + "/mine.bmp");
  const auto afterMine = ReadFileBytes(dir / "job.log").size();
  const std::string theirs = ClearAndWrite(spool + "/theirs.bmp");
  const std::string theirsOwned = ClearAndWrite(owned + "/theirs.bmp");
  const auto afterTheirs = ReadFileBytes(dir / "job.log").size();
  const std::string error = ClearAndWrite(spool + "/error.bmp");
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedError, STDERR_FILENO);
  for (const int fd : {savedOut, savedError, log, errors}) ::close(fd);
  EXPECT_EQ(mine, "");
  EXPECT_GT(afterMine, 4u) << "the picture did not reach standard output";
  EXPECT_EQ(theirs, "");
  EXPECT_EQ(theirsOwned, "");
  EXPECT_EQ(afterTheirs, afterMine) << "another user's link reached the log";
  EXPECT_TRUE(testing_support::ReadPicture(spool + "/theirs.bmp").Valid);
  EXPECT_TRUE(testing_support::ReadPicture(owned + "/theirs.bmp").Valid);
  EXPECT_EQ(error, "Output file \"" + spool +
                       "/error.bmp\" reaches standard error; no picture is written to it");
  EXPECT_TRUE(ReadFileBytes(dir / "errors").empty());
  EXPECT_TRUE(fs::is_symlink(spool + "/error.bmp"));
}

// The folder of the output is swapped for a link to a root-only folder after
// the path was cleared, and again in the middle of the writing: every step
// stays in the folder that was opened first.
std::function<void()> gSwapDuringWrite;
std::ptrdiff_t SwappingWrite(base::TNativeHandle file, const void* data, std::size_t size) {
  if (gSwapDuringWrite) std::exchange(gSwapDuringWrite, nullptr)();
  return base::WriteToHandle(file, data, size);
}

TEST(SharedFolders, AFolderSwappedDuringTheRunChangesNothingItTouches) {
  NEED_ROOT();
  for (const bool unnamed : {true, false}) {
    for (const bool duringWrite : {false, true}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed file" : "scratch file") +
                   (duringWrite ? ", swapped while writing" : ", swapped after clearing"));
      TScratchDir dir;
      const TSecret secret(dir);
      const std::string spool = SharedFolder(dir, "spool");
      fs::create_directory(spool + "/u");
      ::chown((spool + "/u").c_str(), kOther, kOther);
      WritePicture(spool + "/u/out.bmp");
      fs::copy_file(spool + "/u/out.bmp", secret.Folder + "/out.bmp");
      const auto secretPicture = ReadFileBytes(secret.Folder + "/out.bmp");
      auto swap = [&] {
        fs::rename(spool + "/u", spool + "/u.old");
        Plant(secret.Folder, spool + "/u", kOther);
      };
      base::SetUnnamedFilesForTesting(unnamed);
      const testing_support::TWriteFunctionGuard writes(SwappingWrite);
      const auto target = base::TOutputTarget::Inspect(spool + "/u/out.bmp");
      base::ClearOutputPath(target);
      if (duringWrite)
        gSwapDuringWrite = swap;
      else
        swap();
      testing_support::WriteRawFile(target);
      base::SetUnnamedFilesForTesting(true);
      EXPECT_EQ(Entries(secret.Folder), (std::vector<std::string>{"out.bmp", "victim"}));
      EXPECT_EQ(ReadFileBytes(secret.Folder + "/out.bmp"), secretPicture);
      EXPECT_EQ(Entries(spool + "/u.old"), std::vector<std::string>{"out.bmp"});
    }
  }
}

// Another user swaps a folder of the output path with a link to a root-only
// folder (renameat2 RENAME_EXCHANGE) as fast as it can while runs go on.
TEST(SharedFolders, AFolderSwapRaceNeverReachesARootOnlyFolder) {
  NEED_ROOT();
  TScratchDir dir;
  const TSecret secret(dir);
  const std::string spool = SharedFolder(dir, "spool");
  fs::create_directory(spool + "/u");
  ::chown((spool + "/u").c_str(), kOther, kOther);
  Plant(secret.Folder, spool + "/l", kOther);
  const pid_t racer = ::fork();
  if (racer == 0) {
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
    const std::string u = spool + "/u", l = spool + "/l";
    for (int i = 0; i < 2'000'000; ++i)
      ::renameat2(AT_FDCWD, u.c_str(), AT_FDCWD, l.c_str(), RENAME_EXCHANGE);
    ::_exit(0);
  }
  for (int run = 0; run < 300; ++run) {
    base::SetUnnamedFilesForTesting(run % 2 == 0);
    (void)ClearAndWrite(spool + "/u/out.bmp");
  }
  base::SetUnnamedFilesForTesting(true);
  ::kill(racer, SIGKILL);
  ::waitpid(racer, nullptr, 0);
  EXPECT_TRUE(secret.Untouched());
}

TEST(SharedFolders, AnotherUsersFifoIsRefusedWithoutWaiting) {
  NEED_ROOT();
  TScratchDir dir;
  const std::string spool = SharedFolder(dir, "spool");
  for (const char* name : {"out.bmp", "m.map"}) {
    ASSERT_EQ(::mkfifo((spool + "/" + name).c_str(), 0666), 0);
    ::chown((spool + "/" + name).c_str(), kOther, kOther);
  }
  EXPECT_TRUE(InTime([&] {
    try {
      base::ClearOutputPath(spool + "/out.bmp");
    } catch (const base::EUnsafePathError& e) {
      return std::string(e.what()) == "Output file \"" + spool +
                                          "/out.bmp\" is a FIFO of user 65534; no picture is "
                                          "written to it";
    }
    return false;
  }));
  EXPECT_TRUE(InTime([&] {
    try {
      (void)ReadRawFile(spool + "/m.map");
    } catch (const base::EUnsafePathError& e) {
      return std::string(e.what()) ==
             "Map file \"" + spool + "/m.map\" is a FIFO of user 65534; it is not read";
    }
    return false;
  }));
  // The user's own link to it changes nothing: the FIFO is still theirs.
  fs::create_symlink(spool + "/out.bmp", dir / "mine.bmp");
  EXPECT_TRUE(InTime([&] { return ClearAndWrite(dir / "mine.bmp") != ""; }));
  EXPECT_TRUE(fs::is_fifo(spool + "/out.bmp"));
}

// The user's own FIFOs wait for the other end, as pipes do.
TEST(SharedFolders, TheUsersOwnFifosAreUsedAsPipes) {
  TScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "out.bmp").c_str(), 0600), 0);
  std::vector<std::uint8_t> received;
  std::thread reader([&] { received = ReadFileBytes(dir / "out.bmp"); });
  EXPECT_EQ(ClearAndWrite(dir / "out.bmp"), "");
  reader.join();
  ASSERT_GT(received.size(), 2u);
  EXPECT_EQ(received[0], 'B');
  EXPECT_TRUE(fs::is_fifo(dir / "out.bmp"));

  // A map whose writer comes late, and writes in pieces, is read whole.
  ASSERT_EQ(::mkfifo((dir / "m.map").c_str(), 0600), 0);
  const auto bytes = NumberedMap(6, 5).Bytes();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int fd = ::open((dir / "m.map").c_str(), O_WRONLY | O_CLOEXEC);
    for (std::size_t at = 0; at < bytes.size(); at += 50) {
      (void)::write(fd, bytes.data() + at, std::min<std::size_t>(50, bytes.size() - at));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
  });
  const auto read = ReadRawFile(dir / "m.map");
  writer.join();
  EXPECT_EQ(read, bytes) << "the map was not read whole";
}

// What the map may be: each kind read or refused before it is opened.
TEST(SharedFolders, TheMapIsJudgedByItsKind) {
  TScratchDir dir;
  NumberedMap(3, 3).WriteTo(dir / "m.map");
  testing_support::TMapBytes(0, 0).CutTo(0).WriteTo(dir / "empty.map");
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const auto bytes = NumberedMap(4, 3).Bytes();
  ASSERT_EQ(::write(pipe[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(pipe[1]);
  const bool nodes = ::mknod((dir / "sock").c_str(), S_IFSOCK | 0600, 0) == 0 &&
                     ::mknod((dir / "disk").c_str(), S_IFBLK | 0600, ::makedev(240, 0)) == 0 &&
                     ::mknod((dir / "odd").c_str(), S_IFCHR | 0600, ::makedev(240, 0)) == 0;
  // What is read is taken up to the first kLimit bytes, so that the zero
  // device, which never ends, is read as a file of zeros.
  constexpr std::size_t kLimit = 4096;
  struct Case {
    std::string path;
    std::vector<std::uint8_t> read;  // what is read, where it is read
    const char* refusal;             // the end of the refusal's text; nullptr when read
  } cases[] = {
      {dir / "m.map", NumberedMap(3, 3).Bytes(), nullptr},
      {dir / "empty.map", {}, nullptr},
      {"/dev/null", {}, nullptr},
      {"/dev/zero", std::vector<std::uint8_t>(kLimit, 0), nullptr},
      {"/dev/fd/" + std::to_string(pipe[0]), bytes, nullptr},
      {dir / "sock", {}, "is a socket; it is not read"},
      {dir / "disk", {}, "is a block device (240:0); it is not read"},
      {dir / "odd", {}, "is a character device (240:0); it is not read"},
  };
  for (const Case& c : cases) {
    if (c.refusal != nullptr && !nodes) continue;
    SCOPED_TRACE(c.path);
    try {
      EXPECT_EQ(ReadRawFile(c.path, kLimit), c.read);
      EXPECT_TRUE(c.refusal == nullptr) << "read";
    } catch (const base::Exception& e) {
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_EQ(std::string(e.what()), "Map file \"" + c.path + "\" " + c.refusal);
    }
  }
  ::close(pipe[0]);
  // The run's own regular file is read from its start, and the offset it
  // shares with its caller does not move.
  const int own = ::open((dir / "m.map").c_str(), O_RDONLY | O_CLOEXEC);
  const off_t end = ::lseek(own, 0, SEEK_END);
  EXPECT_EQ(ReadRawFile("/dev/fd/" + std::to_string(own)), NumberedMap(3, 3).Bytes());
  EXPECT_EQ(::lseek(own, 0, SEEK_CUR), end);
  ::close(own);
  if (!nodes) GTEST_SKIP() << "no device nodes can be made here; the readable kinds passed";
}

// A terminal as the map, named or through a link, in a run that leads its
// own session: refused, and never made the run's controlling terminal.
TEST(SharedFolders, ATerminalAsTheMapIsRefusedAndNeverControlsTheRun) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminal can be opened here";
  TScratchDir dir;
  const std::string terminal = ::ptsname(master);
  fs::create_symlink(terminal, dir / "m.map");
  for (const std::string& map : {terminal, dir / "m.map"}) {
    SCOPED_TRACE(map);
    EXPECT_TRUE(InTime([&] {
      if (::setsid() < 0) return false;
      bool refused = false;
      try {
        (void)ReadRawFile(map);
      } catch (const base::ETerminalInputError&) {
        refused = true;
      }
      // No controlling terminal: /dev/tty names none.
      return refused && ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC) < 0;
    }));
  }
  ::close(master);
}

}  // namespace

namespace {

// Where there is no /proc, a file that was judged is opened through its
// handle (which takes root's privilege), never by its name again.
TEST(SharedFolders, WithoutProcJudgedFilesAreOpenedThroughTheirHandles) {
  NEED_ROOT();
  TScratchDir dir;
  NumberedMap(4, 3).WriteTo(dir / "m.map");
  WritePicture(dir / "out.bmp");
  base::SetNoProcForTesting(true);
  std::string cleared;
  std::vector<std::uint8_t> map;
  try {
    base::ClearOutputPath(dir / "out.bmp");
    map = ReadRawFile(dir / "m.map");
  } catch (const base::Exception& e) {
    cleared = e.what();
  }
  base::SetNoProcForTesting(false);
  EXPECT_EQ(cleared, "");
  EXPECT_FALSE(fs::exists(dir / "out.bmp")) << "the old picture was not recognised";
  EXPECT_EQ(map, NumberedMap(4, 3).Bytes());
}

}  // namespace

namespace {

// Links into another process's descriptors are never followed, and a FIFO
// reached through another user's link is not used, even the user's own.
TEST(SharedFolders, OtherProcessesDescriptorsAndForeignLinksToFifos) {
  NEED_ROOT();
  TScratchDir dir;
  const std::string parent = "/proc/" + std::to_string(::getppid()) + "/fd/0";
  fs::create_symlink(parent, dir / "other.map");
  try {
    base::JudgeInputPath(dir / "other.map", "Map");
    ADD_FAILURE() << "another process's descriptor was followed";
  } catch (const base::EUnsafePathError& e) {
    EXPECT_EQ(std::string(e.what()),
              "\"" + (dir / "other.map") + "\": the link \"" + parent +
                  "\" leads to a descriptor of another process; it is not followed");
  }
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string owned = dir / "owned";  // a folder another user owns
  fs::create_directory(owned);
  ::chown(owned.c_str(), kOther, kOther);
  Plant(dir / "fifo", owned + "/m.map", kOther);
  Plant(dir / "fifo", owned + "/out.bmp", kOther);
  EXPECT_TRUE(InTime([&] {
    try {
      base::JudgeInputPath(owned + "/m.map", "Map");
    } catch (const base::EUnsafePathError& e) {
      return std::string(e.what()) ==
             "Map is a FIFO reached through a link of user 65534; it is not read";
    }
    return false;
  }));
  EXPECT_TRUE(InTime([&] { return ClearAndWrite(owned + "/out.bmp").empty(); }));
  EXPECT_TRUE(testing_support::ReadPicture(owned + "/out.bmp").Valid)
      << "the link was not replaced";
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

}  // namespace
