// Opening the map on Windows: its path is walked name by name from its root
// (path_walk_win32.h), judging every reparse point on the way and at the
// map's own name, and the map reached is held open for its attributes. The
// reading reopens that handle: the last name is opened once, and nothing
// looks the path up after the walk. The system's devices (\\.\..., NUL,
// CON) are opened as the system names them; a pipe among them at
// identification level only, so that a server that squats the name cannot
// act as the run.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/errors/errors.h"
#include "base/files/file_queries.h"
#include "base/files/input_file.h"
#include "base/files/judged_input_win32.h"
#include "base/files/path_walk_win32.h"
#include "base/process/standard_streams.h"
#include "base/rtl/text.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

HANDLE Win32(const TFileHandle& file) {
  return reinterpret_cast<HANDLE>(file.Get());
}

TNativeHandle Native(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<TNativeHandle>(handle);
}

// Reads into buffer until it is full or the file ends; the bytes read. A
// read that fails sets failed to the system's code and ends the filling.
std::size_t ReadEveryByte(HANDLE file, std::uint8_t* buffer, std::size_t size, int& failed) {
  std::size_t got = 0;
  failed = 0;
  while (got < size) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(file, buffer + got, piece, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      // A pipe whose writer has gone has ended, as a file ends.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      failed = static_cast<int>(error);
      break;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

// A device as the system names it, opened to read it without sharing; a
// pipe at identification level only.
HANDLE OpenDevice(const std::string& path) {
  return ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | SECURITY_SQOS_PRESENT |
                           SECURITY_IDENTIFICATION,
                       nullptr);
}

// Raises the refusals of a path's form and of its walk.
void RefuseForm(TWinPathForm form, const std::string& name) {
  if (form == TWinPathForm::StreamPart || form == TWinPathForm::DevicePrefix)
    throw EUnsafePathError(name + " is " + WinPathFormText(form) + "; it is not read");
}

// The map's entry, judged, for its attributes only: these record no
// sharing, so that a map that another program holds open is there, and
// reading it then says why it cannot be read. Error is set when nothing
// could be opened; refusals are raised.
TJudgedEntry OpenWalked(const std::string& path, const std::string& name, bool& endsAtFolder) {
  const TWinWalk walk = WalkToFolder(path);
  if (walk.Refused) throw EUnsafePathError(name + " is " + walk.RefusedText + "; it is not read");
  TJudgedEntry entry;
  if (!walk.Reached()) {
    entry.Error = walk.Error;
    return entry;
  }
  if (walk.Name.empty()) {  // the path ends at a folder, as "dir\" does
    endsAtFolder = true;
    entry.Error = ERROR_ACCESS_DENIED;
    return entry;
  }
  entry = OpenJudged(walk.Folder(), walk.Name, path, FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
  if (entry.Refused) throw EUnsafePathError(name + " is " + entry.RefusedText + "; it is not read");
  return entry;
}

// Windows has no FIFOs or device nodes in folders: a map is what exists and
// is not a folder, reached through no reparse point the rule refuses.
TInputKind Judge(const std::string& path, const std::string& name, TJudgedInput::TNative& native) {
  if (IsStandardStream(path)) return TInputKind::Readable;
  const TWinPathForm form = WinPathFormOf(path);
  RefuseForm(form, name);
  if (IsPipePath(path)) {
    // Opened here, once: asking a pipe for its attributes would connect to
    // its server without the identification level, and take the instance
    // that the reading needs. One that cannot be opened is not there.
    native.Entry = TFileHandle(Native(OpenDevice(path)));
    if (!native.Entry) {
      native.Error = ::GetLastError();
      return TInputKind::Missing;
    }
    native.EntryIsForReading = true;
    return TInputKind::Readable;
  }
  if (form == TWinPathForm::DeviceSpace) {
    native.SystemDevice = true;
    if (FileExists(path)) return TInputKind::Readable;
    return IsFolder(path) ? TInputKind::Folder : TInputKind::Missing;
  }
  bool endsAtFolder = false;
  TJudgedEntry entry = OpenWalked(path, name, endsAtFolder);
  native.Error = entry.Error;
  if (endsAtFolder) return TInputKind::Folder;
  if (!entry.Handle) return TInputKind::Missing;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(Win32(entry.Handle), &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    native.Error = ERROR_ACCESS_DENIED;  // as opening a folder to read it says
    return TInputKind::Folder;
  }
  native.HasIdentity = IdentityOf(Win32(entry.Handle), native.Identity);
  native.Entry = std::move(entry.Handle);
  return TInputKind::Readable;
}

// What opening judged gives: a handle, or the system's error and, where the
// system has no words for it, the reason.
struct TOpened {
  TFileHandle File;
  DWORD Error = 0;
  std::string Reason;
};

TOpened Open(TJudgedInput& judged) {
  TOpened opened;
  TJudgedInput::TNative& native = judged.Native();
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IsStandardStream(judged.Path())) {
    // A handle of its own on standard input, read as bytes (the wide API
    // knows no text mode).
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, ::GetStdHandle(STD_INPUT_HANDLE), process, &handle, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
      handle = INVALID_HANDLE_VALUE;
  } else if (native.EntryIsForReading) {
    opened.File = std::move(native.Entry);
    return opened;
  } else if (native.SystemDevice) {
    handle = OpenDevice(judged.Path());
  } else if (!native.Entry) {
    opened.Error = native.Error ? native.Error : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    return opened;
  } else {
    // No sharing: while the map is open, no other program opens it.
    handle = ::ReOpenFile(Win32(native.Entry), GENERIC_READ, 0, FILE_FLAG_SEQUENTIAL_SCAN);
  }
  opened.File = TFileHandle(Native(handle));
  if (!opened.File) {
    opened.Error = ::GetLastError();
    return opened;
  }
  // Where a system reopens a handle by the name it was opened with, another
  // file may have been put there meanwhile: only the file judged is read.
  TFileIdentity now;
  if (native.HasIdentity && (!IdentityOf(Win32(opened.File), now) || !(now == native.Identity))) {
    opened.File = TFileHandle();
    // The file judged is not found where it was: as a map that went away.
    opened.Error = ERROR_FILE_NOT_FOUND;
    opened.Reason = "another file was put in its place";
  }
  return opened;
}

}  // namespace

TJudgedInput::TJudgedInput() : FNative(std::make_unique<TNative>()) {}
TJudgedInput::~TJudgedInput() = default;
TJudgedInput::TJudgedInput(TJudgedInput&& other) noexcept = default;
TJudgedInput& TJudgedInput::operator=(TJudgedInput&& other) noexcept = default;

TJudgedInput JudgeInput(const std::string& path, const std::string& name) {
  TJudgedInput judged;
  judged.FPath = path;
  judged.FName = name;
  judged.FKind = Judge(path, CapitaliseFirst(name), *judged.FNative);
  return judged;
}

TInputKind JudgeInputPath(const std::string& path, const std::string& name) {
  return JudgeInput(path, name).Kind();
}

TInputFile::TInputFile(const std::string& path, const std::string& name)
    : TInputFile(JudgeInput(path, name)) {}

TInputFile::TInputFile(TJudgedInput judged) : FPath(judged.Path()), FName(judged.Name()) {
  TOpened opened = Open(judged);
  if (!opened.File) Raise(static_cast<int>(opened.Error), "open", opened.Reason);
  FFile = std::move(opened.File);
}

std::size_t TInputFile::Fill(std::uint8_t* buffer, std::size_t size, int& failed) {
  return ReadEveryByte(Win32(FFile), buffer, size, failed);
}

long long PeekRegularFileHead(const TJudgedInput& judged, std::uint8_t* buffer, std::size_t size) {
  if (judged.Kind() != TInputKind::Readable || IsStandardStream(judged.Path())) return -1;
  const TJudgedInput::TNative& native = judged.Native();
  // A device or a pipe is never read ahead.
  if (native.SystemDevice || native.EntryIsForReading || !native.Entry) return -1;
  // A reading handle of its own on the file judged, sharing reading and
  // writing so that the reading that follows, which shares nothing, is not
  // refused by it: it is closed before that.
  const TFileHandle file(Native(
      ::ReOpenFile(Win32(native.Entry), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0)));
  if (!file || ::GetFileType(Win32(file)) != FILE_TYPE_DISK) return -1;
  TFileIdentity now;
  if (native.HasIdentity && (!IdentityOf(Win32(file), now) || !(now == native.Identity))) return -1;
  int failed = 0;
  const std::size_t got = ReadEveryByte(Win32(file), buffer, size, failed);
  return failed ? -1 : static_cast<long long>(got);
}

void TInputFile::Close() {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(FFile.Release())))
    Raise(static_cast<int>(::GetLastError()), "close");
}

}  // namespace base
