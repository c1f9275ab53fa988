// Windows: from the judging on, a run works through handles. The output's
// folders are held so that none of them can be renamed; the scratch file and
// the rename go to the held folder whatever its path names by then; a
// reparse point on the way is followed only when its owner is trusted; a
// name with a stream part and the device paths are refused before anything
// is cleared. Wine keeps no reparse points and no real owners, so the
// system's answer about them is replaced through the seam for the tests
// that need another answer.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "base/errors/result.h"
#include "base/files/input_file.h"
#include "base/files/nt_relative_win32.h"
#include "base/files/reparse_owner_win32.h"
#include "base/output/output_file.h"
#include "base/output/output_path.h"
#include "base/output/output_target.h"
#include "support/files_after.h"
#include "support/map_bytes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::ExpectFile;
using testing_support::TAfter;
using testing_support::TScratchDir;

const std::vector<std::uint8_t> kBytes = {'B', 'M', 1, 2, 3};

void WriteBytes(const std::string& path) {
  testing_support::TMapBytes(0, 0).CutTo(0).Raw(kBytes).WriteTo(path);
}

void WritePicture(const std::string& path) {
  base::TOutputFile file(path);
  file.Write(kBytes.data(), kBytes.size());
  file.Commit();
}

bool Renames(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

TEST(HeldFolders, NeitherTheFolderNorItsParentCanBeRenamedUntilThePictureIsInPlace) {
  TScratchDir dir;
  fs::create_directories(dir.Path() / "a" / "b");
  const std::string out = dir / "a\\b\\out.bmp";
  testing_support::WriteOldPicture(out);
  {
    // The run holds the folders from its judging of the path on.
    const base::TOutputTarget target = base::TOutputTarget::Inspect(out);
    base::ClearOutputPath(target);
    ExpectFile(out, TAfter::Absent);
    EXPECT_FALSE(Renames(dir.Path() / "a" / "b", dir.Path() / "a" / "c"));
    EXPECT_FALSE(Renames(dir.Path() / "a", dir.Path() / "z"));
    base::TOutputFile file(target);
    EXPECT_FALSE(Renames(dir.Path() / "a" / "b", dir.Path() / "a" / "c"));
    EXPECT_FALSE(Renames(dir.Path() / "a", dir.Path() / "z"));
    file.Write(kBytes.data(), kBytes.size());
    file.Commit();
  }
  EXPECT_EQ(testing_support::ReadFileBytes(out), kBytes);
  EXPECT_EQ(Entries(dir.Path() / "a" / "b"), std::vector<std::string>{"out.bmp"});
  // Let go once the picture is in place and the judging is gone.
  EXPECT_TRUE(Renames(dir.Path() / "a", dir.Path() / "z"));
}

// The process's current folder, put back when the guard ends.
class TCurrentFolderGuard {
 public:
  TCurrentFolderGuard() : FSaved(fs::current_path()) {}
  ~TCurrentFolderGuard() { fs::current_path(FSaved); }
  TCurrentFolderGuard(const TCurrentFolderGuard&) = delete;
  TCurrentFolderGuard& operator=(const TCurrentFolderGuard&) = delete;

 private:
  fs::path FSaved;
};

// A relative output path names another folder once the current folder
// changes: the scratch file and the picture still go to the folder judged.
TEST(HeldFolders, TheScratchFileAndTheRenameGoToTheFolderJudged) {
  TScratchDir dir;
  fs::create_directory(dir.Path() / "judged");
  fs::create_directory(dir.Path() / "later");
  const TCurrentFolderGuard guard;
  fs::current_path(dir.Path() / "judged");
  testing_support::WriteOldPicture("out.bmp");
  {
    const base::TOutputTarget target = base::TOutputTarget::Inspect("out.bmp");
    base::ClearOutputPath(target);
    fs::current_path(dir.Path() / "later");
    base::TOutputFile file(target);
    const std::vector<std::string> scratch = Entries(dir.Path() / "judged");
    ASSERT_EQ(scratch.size(), 1u);
    EXPECT_EQ(scratch[0].rfind(".out.bmp-", 0), 0u) << scratch[0];
    file.Write(kBytes.data(), kBytes.size());
    file.Commit();
  }
  EXPECT_EQ(Entries(dir.Path() / "judged"), std::vector<std::string>{"out.bmp"});
  EXPECT_EQ(testing_support::ReadFileBytes(dir.Path() / "judged" / "out.bmp"), kBytes);
  EXPECT_TRUE(Entries(dir.Path() / "later").empty());
}

// What the seam answers: the one entry marked is a junction of the owner
// given, trusted or not; every other entry is no reparse point.
struct TMarkedEntry {
  base::TFileIdentity Identity;
  bool Trusted = false;
};
TMarkedEntry gMarked;
constexpr const char* kForeignOwner = "OTHERS\\mallory";

base::TReparsePoint MarkedLookup(HANDLE handle) {
  base::TReparsePoint point;
  base::TFileIdentity identity;
  if (base::IdentityOf(handle, identity) && identity == gMarked.Identity) {
    point.Redirects = true;
    point.Trusted = gMarked.Trusted;
    point.Owner = gMarked.Trusted ? "BUILTIN\\Administrators" : kForeignOwner;
  }
  return point;
}

class TReparseLookupGuard {
 public:
  explicit TReparseLookupGuard(const std::string& marked, bool trusted) {
    const HANDLE handle =
        ::CreateFileW(fs::path(marked).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << marked;
    EXPECT_TRUE(base::IdentityOf(handle, gMarked.Identity)) << marked;
    ::CloseHandle(handle);
    gMarked.Trusted = trusted;
    base::SetReparseLookupForTesting(MarkedLookup);
  }
  ~TReparseLookupGuard() { base::SetReparseLookupForTesting(nullptr); }
  TReparseLookupGuard(const TReparseLookupGuard&) = delete;
  TReparseLookupGuard& operator=(const TReparseLookupGuard&) = delete;
};

std::size_t ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes) {
  base::TInputFile map(path, "map file \"" + path + "\"");
  bytes.resize(64);
  int failed = 0;
  bytes.resize(map.Fill(bytes.data(), bytes.size(), failed));
  EXPECT_EQ(failed, 0);
  return bytes.size();
}

// A junction of another user's, as a folder of the map's or the output's
// path, or a link at the map's own name, stops the run with a message that
// names it, before anything is cleared; one whose owner is trusted is
// followed. (A trusted link at the map's own name leads to another file,
// which an entry marked through the seam cannot stand for: the map held
// unshared at the link's name would be opened again at the same name.)
TEST(ReparsePoints, AreFollowedOnlyWhenTheirOwnerIsTrusted) {
  struct Case {
    const char* marked;  // in the scratch folder
    bool trusted;
    bool mapRefused, outputRefused;
  };
  const Case cases[] = {
      {"junction", false, true, true},
      {"junction", true, false, false},
      {"junction\\m.map", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.marked) + (c.trusted ? ", trusted" : ", another user's"));
    TScratchDir dir;
    fs::create_directory(dir.Path() / "junction");
    const std::string map = dir / "junction\\m.map", out = dir / "junction\\out.bmp";
    WriteBytes(map);
    testing_support::WriteOldPicture(out);
    const TReparseLookupGuard lookup(dir / c.marked, c.trusted);
    const std::string point = "the reparse point \"" + (dir / c.marked) + "\" of ";
    const std::string owner = std::string(kForeignOwner) + ", who is neither";

    const std::string mapName = "Map file \"" + map + "\"";
    if (c.mapRefused) {
      try {
        base::JudgeInputPath(map, mapName);
        ADD_FAILURE() << "judged readable";
      } catch (const base::EUnsafePathError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind(mapName + " is reached through " + point + owner, 0), 0u) << text;
      }
      std::vector<std::uint8_t> bytes;
      EXPECT_THROW(ReadAll(map, bytes), base::EUnsafePathError);
    } else {
      EXPECT_EQ(base::JudgeInputPath(map, mapName), base::TInputKind::Readable);
      std::vector<std::uint8_t> bytes;
      ReadAll(map, bytes);
      EXPECT_EQ(bytes, kBytes);
    }

    if (c.outputRefused) {
      try {
        base::ClearOutputPath(out);
        ADD_FAILURE() << "cleared";
      } catch (const base::EUnsafePathError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Output file \"" + out + "\" is reached through " + point + owner, 0),
                  0u)
            << text;
      }
      EXPECT_THROW(WritePicture(out), base::EUnsafePathError);
      ExpectFile(out, TAfter::Old);
    } else {
      base::ClearOutputPath(out);
      ExpectFile(out, TAfter::Absent);
      WritePicture(out);
      EXPECT_EQ(testing_support::ReadFileBytes(out), kBytes);
    }
  }
}

// Without the seam the system answers: an ordinary folder is no reparse
// point, and what the running user made is the running user's.
TEST(ReparsePoints, TheSystemsAnswerForAnOrdinaryFolder) {
  TScratchDir dir;
  const HANDLE handle =
      ::CreateFileW(dir.Path().c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(base::LookUpReparsePoint(handle).Redirects);
  bool trusted = false;
  std::string owner;
  EXPECT_TRUE(base::LookUpOwner(handle, trusted, owner));
  EXPECT_TRUE(trusted) << owner;
  EXPECT_FALSE(owner.empty());
  ::CloseHandle(handle);
}

// A stream inside a file and the paths that pass by the system's checks
// are refused as the output and as the map, and nothing is cleared; a
// drive's colon is no stream part.
TEST(PathForms, StreamPartsAndDevicePathsAreRefusedBeforeAnythingIsCleared) {
  TScratchDir dir;
  const std::string old = dir / "old.bmp";
  testing_support::WriteOldPicture(old);
  const std::string stream = "is a name with a stream part";
  const std::string device = "is a device path";
  struct Case {
    std::string path;
    const std::string& what;
  };
  const Case cases[] = {
      {old + ":s", stream},     {old + ":s:$DATA", stream},
      {"old.bmp:s", stream},    {"\\\\?\\" + old, device},
      {"//?/" + old, device},   {"\\\\?\\GLOBALROOT\\Device\\Null", device},
      {"\\??\\" + old, device},
  };
  for (const Case& c : cases) {
    try {
      base::ClearOutputPath(c.path);
      ADD_FAILURE() << "cleared " << c.path;
    } catch (const base::EUnsafePathError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Output file \"" + c.path + "\" " + c.what, 0), 0u)
          << e.what();
    }
    EXPECT_THROW(WritePicture(c.path), base::EUnsafePathError) << c.path;
    const std::string mapName = "Map file \"" + c.path + "\"";
    try {
      base::JudgeInputPath(c.path, mapName);
      ADD_FAILURE() << "judged " << c.path;
    } catch (const base::EUnsafePathError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(mapName + " " + c.what, 0), 0u) << e.what();
    }
    ExpectFile(old, TAfter::Old);
  }
  base::ClearOutputPath(old);
  ExpectFile(old, TAfter::Absent);
  EXPECT_TRUE(Entries(dir.Path()).empty());
}

// Walked name by name, a map path that ends at a folder, by a separator or
// at a drive's root, is a folder as one that names it is, and a missing
// folder on the way makes the map missing.
TEST(MapPaths, EndingAtAFolderIsAFolder) {
  TScratchDir dir;
  fs::create_directory(dir.Path() / "sub");
  const std::string root = dir.Path().root_path().string();
  struct Case {
    std::string path;
    base::TInputKind kind;
  };
  const Case cases[] = {
      {dir / "sub", base::TInputKind::Folder},
      {dir / "sub\\", base::TInputKind::Folder},
      {dir / "sub/", base::TInputKind::Folder},
      {root, base::TInputKind::Folder},
      {dir / "none\\m.map", base::TInputKind::Missing},
      {dir / "sub\\m.map", base::TInputKind::Missing},
  };
  for (const Case& c : cases) EXPECT_EQ(base::JudgeInputPath(c.path, "Map file"), c.kind) << c.path;
}

}  // namespace

namespace {

std::vector<std::uint8_t> ReadJudged(base::TJudgedInput judged) {
  base::TInputFile map(std::move(judged));
  std::vector<std::uint8_t> bytes(64);
  int failed = 0;
  bytes.resize(map.Fill(bytes.data(), bytes.size(), failed));
  EXPECT_EQ(failed, 0);
  return bytes;
}

// The map is read through what its judging holds, never by its name again:
// whatever is done to its entry after the judging, the file judged is read,
// or the run fails saying so; another file put at its name is never read.
TEST(JudgedMap, IsReadThroughTheHandleItsJudgingHolds) {
  const std::vector<std::uint8_t> other = {'O', 'T', 'H', 'E', 'R'};
  struct Case {
    const char* what;
    void (*change)(const fs::path& map, const fs::path& dir);
  };
  const Case cases[] = {
      {"renamed", [](const fs::path& map, const fs::path& dir) { fs::rename(map, dir / "moved"); }},
      {"renamed, another file at its name",
       [](const fs::path& map, const fs::path& dir) {
         fs::rename(map, dir / "moved");
         testing_support::TMapBytes(0, 0).CutTo(0).Raw({'O', 'T', 'H', 'E', 'R'}).WriteTo(map);
       }},
      {"its folder renamed, another file at its path",
       [](const fs::path& map, const fs::path& dir) {
         fs::rename(dir / "sub", dir / "moved");
         fs::create_directory(dir / "sub");
         testing_support::TMapBytes(0, 0).CutTo(0).Raw({'O', 'T', 'H', 'E', 'R'}).WriteTo(map);
       }},
      {"deleted", [](const fs::path& map, const fs::path&) { fs::remove(map); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScratchDir dir;
    fs::create_directory(dir.Path() / "sub");
    const std::string map = dir / "sub\\m.map";
    WriteBytes(map);
    const std::string name = "map file \"" + map + "\"";
    base::TJudgedInput judged = base::JudgeInput(map, name);
    ASSERT_EQ(judged.Kind(), base::TInputKind::Readable);
    c.change(map, dir.Path());
    try {
      EXPECT_EQ(ReadJudged(std::move(judged)), kBytes);
    } catch (const base::EInOutError& e) {
      EXPECT_EQ(e.Note.rfind("Cannot open " + name + ": ", 0), 0u) << e.Note;
    }
    if (fs::exists(map)) {
      EXPECT_EQ(testing_support::ReadFileBytes(map), other);
    }
  }
}

// Whether the output is the map is told by the volume and file index of
// what both judgings opened: another name of the same file (a hard link, a
// spelling of the same path) is the map; a copy of it is not.
TEST(OutputOverMap, IsToldByTheFileIdentityOfBothJudgings) {
  TScratchDir dir;
  const std::string map = dir / "m.map";
  WriteBytes(map);
  WriteBytes(dir / "copy.bmp");
  ASSERT_TRUE(::CreateHardLinkW(fs::path(dir / "link.bmp").c_str(), fs::path(map).c_str(), nullptr))
      << ::GetLastError();
  const base::TJudgedInput judged = base::JudgeInput(map, "map file");
  ASSERT_EQ(judged.Kind(), base::TInputKind::Readable);
  struct Case {
    std::string output;
    bool isMap;
  };
  const Case cases[] = {
      {map, true},
      {dir / "link.bmp", true},
      {dir / ".\\M.MAP", true},
      {dir / "copy.bmp", false},
      {dir / "none.bmp", false},
      {"-", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base::TOutputTarget::Inspect(c.output).IsFileOf(judged), c.isMap) << c.output;

  // The map moved away after its judging, another file at its name: the map
  // is what was judged, wherever its name is now.
  fs::rename(map, dir / "moved.map");
  WriteBytes(map);
  EXPECT_FALSE(base::TOutputTarget::Inspect(map).IsFileOf(judged));
  EXPECT_TRUE(base::TOutputTarget::Inspect(dir / "moved.map").IsFileOf(judged));
}

// A pipe's server, for one client, with every wait of its own limited: a
// test that finds no client fails and never hangs.
class TPipeServer {
 public:
  // direction: PIPE_ACCESS_INBOUND for a client that writes, OUTBOUND for
  // one that reads.
  TPipeServer(const std::wstring& name, DWORD direction)
      : FPipe(::CreateNamedPipeW(
            name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0, nullptr)),
        FEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~TPipeServer() {
    if (FPipe != INVALID_HANDLE_VALUE) ::CloseHandle(FPipe);
    if (FEvent != nullptr) ::CloseHandle(FEvent);
  }
  TPipeServer(const TPipeServer&) = delete;
  TPipeServer& operator=(const TPipeServer&) = delete;

  bool Ready() const { return FPipe != INVALID_HANDLE_VALUE && FEvent != nullptr; }

  bool Connected() {
    return Wait([&](OVERLAPPED* at) { return ::ConnectNamedPipe(FPipe, at) != 0; }, true);
  }

  bool Write(const std::vector<std::uint8_t>& bytes) {
    return Wait(
        [&](OVERLAPPED* at) {
          return ::WriteFile(FPipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, at) !=
                 0;
        },
        false);
  }

  // Once the client has written a byte: the level at which the server may
  // act as it, as the token of the server's impersonation says; none when
  // any step fails or waits too long.
  std::optional<SECURITY_IMPERSONATION_LEVEL> LevelOfClient() {
    if (!Connected()) return std::nullopt;
    char byte = 0;
    if (!Wait([&](OVERLAPPED* at) { return ::ReadFile(FPipe, &byte, 1, nullptr, at) != 0; }, false))
      return std::nullopt;
    if (!::ImpersonateNamedPipeClient(FPipe)) return std::nullopt;
    std::optional<SECURITY_IMPERSONATION_LEVEL> level;
    HANDLE token = nullptr;
    if (::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
      SECURITY_IMPERSONATION_LEVEL got{};
      DWORD size = 0;
      if (::GetTokenInformation(token, TokenImpersonationLevel, &got, sizeof got, &size))
        level = got;
      ::CloseHandle(token);
    }
    EXPECT_TRUE(::RevertToSelf());
    return level;
  }

 private:
  template <typename Step>
  bool Wait(Step step, bool connecting) {
    OVERLAPPED at{};
    at.hEvent = FEvent;
    ::ResetEvent(FEvent);
    if (step(&at)) return true;
    const DWORD error = ::GetLastError();
    if (connecting && error == ERROR_PIPE_CONNECTED) return true;
    if (error != ERROR_IO_PENDING) return false;
    if (::WaitForSingleObject(FEvent, 5000) != WAIT_OBJECT_0) {
      ::CancelIo(FPipe);
      ADD_FAILURE() << "the pipe's client did not come within 5 s";
      return false;
    }
    DWORD done = 0;
    return ::GetOverlappedResult(FPipe, &at, &done, FALSE) != 0;
  }

  HANDLE FPipe;
  HANDLE FEvent;
};

std::wstring PipeName(const char* what) {
  return L"\\\\.\\pipe\\kelvane-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         fs::path(what).wstring();
}

bool WriteByte(HANDLE handle) {
  DWORD written = 0;
  return ::WriteFile(handle, "x", 1, &written, nullptr) && written == 1;
}

// A server that squats a pipe's name learns who writes to it, and can act
// as the run never: the output's pipe is opened at identification level.
TEST(Pipes, TheOutputPipeIsOpenedAtIdentificationLevelOnly) {
  {
    // Whether the system keeps a client to the level it asks for: a client
    // of the test's own that asks for identification.
    const std::wstring name = PipeName("control");
    TPipeServer server(name, PIPE_ACCESS_INBOUND);
    ASSERT_TRUE(server.Ready()) << ::GetLastError();
    const HANDLE client = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << ::GetLastError();
    EXPECT_TRUE(WriteByte(client));
    const auto level = server.LevelOfClient();
    ::CloseHandle(client);
    ASSERT_TRUE(level.has_value());
    if (*level > SecurityIdentification)
      GTEST_SKIP() << "this system lets a pipe's server act as a client that asked for "
                      "identification only (Wine): the level the run asks for cannot be seen";
  }
  const std::wstring name = PipeName("output");
  TPipeServer server(name, PIPE_ACCESS_INBOUND);
  ASSERT_TRUE(server.Ready()) << ::GetLastError();
  const base::TOutputTarget target = base::TOutputTarget::Inspect(fs::path(name).string());
  ASSERT_EQ(target.Kind(), base::TOutputKind::Stream);
  base::TResult<base::TFileHandle> opened = target.OpenForWriting();
  ASSERT_TRUE(opened.Ok()) << opened.Error;
  const base::TFileHandle writing = std::move(opened.Value);
  EXPECT_TRUE(WriteByte(reinterpret_cast<HANDLE>(writing.Get())));
  const auto level = server.LevelOfClient();
  ASSERT_TRUE(level.has_value());
  EXPECT_LE(*level, SecurityIdentification);
}

// A pipe as the map is connected to once, by its judging, and read through
// that connection: a server with one instance serves the whole run.
TEST(Pipes, TheMapsPipeIsConnectedToOnceAndRead) {
  const std::wstring name = PipeName("map");
  TPipeServer server(name, PIPE_ACCESS_OUTBOUND);
  ASSERT_TRUE(server.Ready()) << ::GetLastError();
  const std::string path = fs::path(name).string();
  base::TJudgedInput judged = base::JudgeInput(path, "map file");
  ASSERT_EQ(judged.Kind(), base::TInputKind::Readable);
  base::TInputFile map(std::move(judged));
  ASSERT_TRUE(server.Connected());
  ASSERT_TRUE(server.Write(kBytes));
  std::vector<std::uint8_t> bytes(kBytes.size());
  int failed = 0;
  bytes.resize(map.Fill(bytes.data(), bytes.size(), failed));
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(bytes, kBytes);
}

}  // namespace
