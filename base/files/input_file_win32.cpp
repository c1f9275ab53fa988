// Opening the map on Windows: its path is walked name by name from its root
// (path_walk_win32.h), judging every reparse point on the way and at the
// map's own name, and the map is opened relative to the folder that holds
// it. The system's devices (\\.\..., NUL, CON) are opened as the system
// names them; a pipe among them at identification level only, so that a
// server that squats the name cannot act as the run.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/errors/errors.h"
#include "base/files/file_queries.h"
#include "base/files/input_file.h"
#include "base/files/path_walk_win32.h"
#include "base/process/standard_streams.h"
#include "base/rtl/text.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

HANDLE Win32(const TFileHandle& file) {
  return reinterpret_cast<HANDLE>(file.Get());
}

// Raises the refusals of a path's form and of its walk.
void RefuseForm(TWinPathForm form, const std::string& name) {
  if (form == TWinPathForm::StreamPart || form == TWinPathForm::DevicePrefix)
    throw EUnsafePathError(name + " is " + WinPathFormText(form) + "; it is not read");
}

// The map's entry, judged: access and share as asked. Error is set when
// nothing could be opened; refusals are raised.
TJudgedEntry OpenWalked(const std::string& path, const std::string& name, ACCESS_MASK access,
                        ULONG share, ULONG options, bool* endsAtFolder = nullptr) {
  const TWinWalk walk = WalkToFolder(path);
  if (walk.Refused) throw EUnsafePathError(name + " is " + walk.RefusedText + "; it is not read");
  TJudgedEntry entry;
  if (!walk.Reached()) {
    entry.Error = walk.Error;
    return entry;
  }
  if (walk.Name.empty()) {  // the path ends at a folder, as "dir\" does
    if (endsAtFolder) *endsAtFolder = true;
    entry.Error = ERROR_ACCESS_DENIED;
    return entry;
  }
  entry = OpenJudged(walk.Folder(), walk.Name, path, access, share, options);
  if (entry.Refused) throw EUnsafePathError(name + " is " + entry.RefusedText + "; it is not read");
  return entry;
}

TNativeHandle Open(const std::string& path, const std::string& name) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const TWinPathForm form = IsStandardStream(path) ? TWinPathForm::Walked : WinPathFormOf(path);
  RefuseForm(form, name);
  if (IsStandardStream(path)) {
    // A handle of its own on standard input, read as bytes (the wide API
    // knows no text mode).
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, ::GetStdHandle(STD_INPUT_HANDLE), process, &handle, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
      return kNoHandle;
  } else if (form == TWinPathForm::DeviceSpace) {
    handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN |
                               SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                           nullptr);
  } else {
    // No sharing: while the map is open, no other program opens it.
    TJudgedEntry entry =
        OpenWalked(path, name, GENERIC_READ, 0, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY);
    if (!entry.Handle) ::SetLastError(entry.Error);
    return entry.Handle.Release();
  }
  return handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<TNativeHandle>(handle);
}

}  // namespace

// What a judging of a file to read holds on Windows: nothing beyond its path
// yet. The judging walks the path with the reparse-point rule; the opening
// walks it again with the same rule and opens the map relative to the folder
// it reaches.
struct TJudgedInput::TNative {};

TJudgedInput::TJudgedInput() : FNative(std::make_unique<TNative>()) {}
TJudgedInput::~TJudgedInput() = default;
TJudgedInput::TJudgedInput(TJudgedInput&& other) noexcept = default;
TJudgedInput& TJudgedInput::operator=(TJudgedInput&& other) noexcept = default;

namespace {

// Windows has no FIFOs or device nodes in folders: a map is what exists and
// is not a folder, reached through no reparse point the rule refuses.
TInputKind JudgeKind(const std::string& path, const std::string& name) {
  if (IsStandardStream(path)) return TInputKind::Readable;
  if (path.empty()) return TInputKind::Missing;
  const TWinPathForm form = WinPathFormOf(path);
  RefuseForm(form, name);
  if (form == TWinPathForm::DeviceSpace) {
    if (FileExists(path)) return TInputKind::Readable;
    return IsFolder(path) ? TInputKind::Folder : TInputKind::Missing;
  }
  // Attributes only, which any sharing allows: a map that another program
  // holds open is there, and opening it then says why it cannot be read.
  bool endsAtFolder = false;
  const TJudgedEntry entry = OpenWalked(path, name, FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, 0, &endsAtFolder);
  if (endsAtFolder) return TInputKind::Folder;
  if (!entry.Handle) return TInputKind::Missing;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(Win32(entry.Handle), &info)) return TInputKind::Readable;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TInputKind::Folder
                                                            : TInputKind::Readable;
}

}  // namespace

TJudgedInput JudgeInput(const std::string& path, const std::string& name) {
  TJudgedInput judged;
  judged.FPath = path;
  judged.FName = name;
  judged.FKind = JudgeKind(path, name);
  return judged;
}

TInputKind JudgeInputPath(const std::string& path, const std::string& name) {
  return JudgeInput(path, name).Kind();
}

TInputFile::TInputFile(const std::string& path, const std::string& name)
    : TInputFile(JudgeInput(path, name)) {}

TInputFile::TInputFile(TJudgedInput judged)
    : FPath(judged.Path()), FName(judged.Name()), FFile(Open(FPath, CapitaliseFirst(FName))) {
  if (!FFile) Raise(static_cast<int>(::GetLastError()), "open");
}

std::size_t TInputFile::Fill(std::uint8_t* buffer, std::size_t size, int& failed) {
  std::size_t got = 0;
  failed = 0;
  while (got < size) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(Win32(FFile), buffer + got, piece, &n, nullptr)) {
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

long long PeekRegularFileHead(const TJudgedInput& judged, std::uint8_t* buffer, std::size_t size) {
  if (judged.Kind() != TInputKind::Readable || IsStandardStream(judged.Path())) return -1;
  const TWinPathForm form = WinPathFormOf(judged.Path());
  if (form != TWinPathForm::Walked) return -1;  // a device or a pipe is never read ahead
  // Read with any sharing, so that the reading that follows, which shares
  // nothing, is not refused by this handle: it is closed before that.
  const TJudgedEntry entry = OpenWalked(judged.Path(), CapitaliseFirst(judged.Name()), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY);
  if (!entry.Handle || ::GetFileType(Win32(entry.Handle)) != FILE_TYPE_DISK) return -1;
  std::size_t got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!::ReadFile(Win32(entry.Handle), buffer + got, static_cast<DWORD>(size - got), &n, nullptr))
      return -1;
    if (n == 0) break;
    got += n;
  }
  return static_cast<long long>(got);
}

void TInputFile::Close() {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(FFile.Release())))
    Raise(static_cast<int>(::GetLastError()), "close");
}

}  // namespace base
