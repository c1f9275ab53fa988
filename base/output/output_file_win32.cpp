// How a picture comes into place on Windows. The bytes go to a scratch file
// beside the target, marked for deletion as soon as it exists: should the
// run be killed at any moment, the system deletes it when it closes the
// run's handles. Once every byte is written the mark is taken off and the
// file is renamed over the target through its own handle; where the file
// system cannot rename so, the handle is closed and MoveFileExW
// (MOVEFILE_REPLACE_EXISTING) does it.
#include <windows.h>

#include <cstring>
#include <vector>

#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "base/output/output_file.h"
#include "base/output/output_file_shared.h"
#include "base/output/output_target.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

HANDLE Win32(TNativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// The system's own (NT) form of a path, which renaming by handle takes: a
// plain name there would be taken in the current folder by some systems.
std::wstring NtPath(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::wstring();
  std::vector<wchar_t> buffer(length);
  const DWORD got = ::GetFullPathNameW(wide.c_str(), length, buffer.data(), nullptr);
  if (got == 0 || got >= length) return std::wstring();
  std::wstring full(buffer.data(), got);
  if (full.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + full.substr(4);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

// Renames the open file to name (an NT path), replacing what is there.
bool RenameByHandle(HANDLE file, const std::wstring& name) {
  if (name.empty()) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::size_t bytes = name.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + bytes + sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(bytes);
  std::memcpy(rename->FileName, name.data(), bytes);
  return ::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

// The path the system gives an open file or folder, for comparing folders:
// empty when it cannot say.
std::wstring FinalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(1024);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (n == 0) return std::wstring();
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return std::wstring();
}

// True unless the system says that the scratch file is in a folder other
// than the one held since the path was judged.
bool InHeldFolder(HANDLE file, TNativeHandle folder) {
  if (folder == kNoHandle) return true;
  const std::wstring held = FinalPath(Win32(folder));
  const std::wstring scratch = FinalPath(file);
  if (held.empty() || scratch.empty()) return true;
  const std::size_t slash = scratch.find_last_of(L'\\');
  return slash != std::wstring::npos &&
         ::CompareStringOrdinal(scratch.c_str(), static_cast<int>(slash), held.c_str(),
                                static_cast<int>(held.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

void SetUnnamedFilesForTesting(bool /*allowed*/) {}

bool TOutputFile::OpenUnnamed() {
  return false;  // Windows has no unnamed files
}

TNativeHandle TOutputFile::OpenScratch() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ScratchName(FPath);
    const HANDLE file = ::CreateFileW(WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                      0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      FDeletePending = MarkForDeletion(file, true);
      if (!InHeldFolder(file, FTarget.Folder())) {
        // Only a folder swapped in meanwhile can do this: the file goes.
        if (!FDeletePending) MarkForDeletion(file, true);
        ::CloseHandle(file);
        FDeletePending = false;
        SetLastSystemError(ERROR_ACCESS_DENIED);
        return kNoHandle;
      }
      FScratchPath = name;
      return reinterpret_cast<TNativeHandle>(file);
    }
    if (!IsFailure(LastSystemError(), TFailure::NameTaken)) return kNoHandle;
  }
  SetLastSystemError(SystemErrorCode(TFailure::NameTaken));
  return kNoHandle;
}

void TOutputFile::Discard() noexcept {
  if (FFile != kNoHandle) {
    // A picture rewritten in place is emptied rather than left half written.
    if (FMode == TMode::InPlace) {
      LARGE_INTEGER start{};
      if (::SetFilePointerEx(Win32(FFile), start, nullptr, FILE_BEGIN))
        ::SetEndOfFile(Win32(FFile));
    }
    ::CloseHandle(Win32(FFile));  // a scratch file marked for deletion goes now
  }
  FFile = kNoHandle;
  if (!FScratchPath.empty() && !FDeletePending) {
    try {
      ::DeleteFileW(WidePath(FScratchPath).c_str());
    } catch (...) {
    }
  }
  DropScratchName();
}

// Rewriting in place, for a folder that takes no new file but lets the old
// picture be written, happens only when the scratch file cannot be created
// (see the constructor); a scratch file that exists is always renamed.
bool TOutputFile::CopyInPlace(std::string& /*why*/) {
  return false;
}

void TOutputFile::LinkUnnamed() {}

void TOutputFile::ReplaceTarget() {
  const HANDLE file = Win32(FFile);
  if (FDeletePending && !MarkForDeletion(file, false)) FailCreate(LastSystemError());
  FDeletePending = false;
  if (RenameByHandle(file, NtPath(FPath))) {
    DropScratchName();
    return;
  }
  const int error = LastSystemError();
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION) {
    MarkForDeletion(file, true);
    FDeletePending = true;
    FailCreate(error);
  }
  // This file system renames only by name: the file must be closed first.
  FFile = kNoHandle;
  if (!::CloseHandle(file)) FailWrite(LastSystemError());
  if (!::MoveFileExW(WidePath(FScratchPath).c_str(), WidePath(FPath).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    FailCreate(LastSystemError());
  DropScratchName();
}

void TOutputFile::Commit() {
  if (FMode == TMode::Scratch) ReplaceTarget();
  if (FFile != kNoHandle) {
    const HANDLE file = Win32(FFile);
    FFile = kNoHandle;
    if (!::CloseHandle(file)) FailWrite(LastSystemError());
  }
  FDone = true;
}

}  // namespace base
