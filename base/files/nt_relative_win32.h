#pragma once

#include <windows.h>

#include <string>

#include "base/process/file_handle.h"

// Opening, renaming and deleting files by name relative to an open folder,
// through the system's native calls: a folder held open is the one worked
// in, whatever its path names by then. Only the Windows files of base/
// include this.
namespace base {

// Opens name (one name, no separators) in folder as NtCreateFile does, with
// access, share, disposition (FILE_OPEN, FILE_CREATE) and options
// (FILE_OPEN_REPARSE_POINT, FILE_DIRECTORY_FILE, ...); the handle is
// synchronous, and a pipe reached opens at identification level only.
// kNoHandle with the system's error left for GetLastError when it fails.
TNativeHandle OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                           ULONG disposition, ULONG options);

// Renames the open file to name in folder, replacing what is there; false
// with the system's error left for GetLastError.
bool RenameRelative(HANDLE file, HANDLE folder, const std::wstring& name);

// Marks the open file (opened with DELETE access) for deletion when its last
// handle closes, or takes the mark off; false when the system refuses.
bool MarkForDeletion(HANDLE file, bool deleted);

// The volume and the file's index on it: one file whatever names it has.
// The 128-bit index of FILE_ID_INFO where the system has it (a 64-bit one
// does not tell every file of ReFS apart), else the 64-bit one; Extended
// says which, and two of different kinds never match.
struct TFileIdentity {
  ULONGLONG Volume = 0;
  BYTE Index[16] = {};
  bool Extended = false;
  bool operator==(const TFileIdentity&) const = default;
};
bool IdentityOf(HANDLE file, TFileIdentity& identity);

}  // namespace base
