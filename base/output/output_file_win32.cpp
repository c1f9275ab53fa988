// How a picture comes into place on Windows. The bytes go to a scratch file
// created beside the target, relative to the folder held since the path was
// judged, and marked for deletion as soon as it exists: should the run be
// killed at any moment, the system deletes it when it closes the run's
// handles. Once every byte is written the mark is taken off and the file is
// renamed over the target through its own handle, to the target's name in
// that same folder. Nothing is looked up by its path after the judging: a
// file system that cannot rename so fails the run.
#include <windows.h>

#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "base/files/nt_relative_win32.h"
#include "base/output/output_file.h"
#include "base/output/output_file_shared.h"
#include "base/output/output_target.h"
#include "base/process/handle_result.h"
#include "base/rtl/text.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

HANDLE Win32(TNativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// True only when name in the folder held since the path was judged is the
// scratch file: no folder held, or no answer, is false. Asked of the
// folder's handle, not of any path.
bool InHeldFolder(HANDLE file, TNativeHandle folder, const std::wstring& name) {
  if (folder == kNoHandle) return false;
  const TFileHandle found(OpenRelative(Win32(folder), name, FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       FILE_OPEN,
                                       FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE));
  TFileIdentity scratch, there;
  return found && IdentityOf(file, scratch) && IdentityOf(Win32(found.Get()), there) &&
         scratch == there;
}

}  // namespace

void SetUnnamedFilesForTesting(bool /*allowed*/) {}

bool TOutputFile::OpenUnnamed() {
  return false;  // Windows has no unnamed files
}

TResult<TFileHandle> TOutputFile::OpenScratch() {
  const TNativeHandle folder = FTarget.Folder();
  if (folder == kNoHandle) {
    // The walk did not reach the folder: why, or that the path leads nowhere.
    SetLastSystemError(FTarget.WalkError() ? FTarget.WalkError() : ERROR_PATH_NOT_FOUND);
    return HandleOrLastError(kNoHandle);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ScratchName(FPath);
    const std::wstring inFolder = Widen(NameOf(name));
    const HANDLE file =
        Win32(OpenRelative(Win32(folder), inFolder, GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                           FILE_CREATE, FILE_NON_DIRECTORY_FILE));
    if (file != INVALID_HANDLE_VALUE) {
      FDeletePending = MarkForDeletion(file, true);
      if (!InHeldFolder(file, folder, inFolder)) {
        // Only a folder swapped in meanwhile can do this: the file goes.
        if (!FDeletePending) MarkForDeletion(file, true);
        ::CloseHandle(file);
        FDeletePending = false;
        SetLastSystemError(ERROR_ACCESS_DENIED);
        return HandleOrLastError(kNoHandle);
      }
      FScratchPath = name;
      return HandleOrLastError(reinterpret_cast<TNativeHandle>(file));
    }
    if (!IsFailure(LastSystemError(), TFailure::NameTaken)) return HandleOrLastError(kNoHandle);
  }
  SetLastSystemError(SystemErrorCode(TFailure::NameTaken));
  return HandleOrLastError(kNoHandle);
}

void TOutputFile::Discard() noexcept {
  if (FFile != kNoHandle) {
    // A picture rewritten in place is emptied rather than left half written.
    if (FMode == TMode::InPlace) {
      LARGE_INTEGER start{};
      if (::SetFilePointerEx(Win32(FFile), start, nullptr, FILE_BEGIN))
        ::SetEndOfFile(Win32(FFile));
    }
    // The scratch file is deleted by its handle, never by its name.
    if (FMode == TMode::Scratch && !FDeletePending) MarkForDeletion(Win32(FFile), true);
    ::CloseHandle(Win32(FFile));  // a scratch file marked for deletion goes now
  }
  FFile = kNoHandle;
  FDeletePending = false;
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
  if (!RenameRelative(file, Win32(FTarget.Folder()), Widen(FTarget.Name()))) {
    const int error = LastSystemError();
    MarkForDeletion(file, true);
    FDeletePending = true;
    FailCreate(error);
  }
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
