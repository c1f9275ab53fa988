#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/process/file_handle.h"

// Walking a path on Windows name by name from its root, each name opened
// relative to the folder reached so far (NtCreateFile with RootDirectory),
// never following a reparse point without judging it first: a junction,
// symbolic link or mount point is followed only when its owner is trusted
// (reparse_owner_win32.h). Every folder reached is held open with a right
// whose sharing the system records and without FILE_SHARE_DELETE, so that
// none of them can be renamed or removed while the walk is held; every later
// step opens, creates, renames or deletes relative to the last one. Only the
// Windows files of base/ and their tests include this.
namespace base {

enum class TWinPathForm {
  Walked,        // a path of the file system: walked
  DeviceSpace,   // \\.\... or a reserved device name (NUL, CON, COM1, ...): the
                 // system's own devices, opened as the system names them
  StreamPart,    // name:stream, which names a stream inside a file: refused
  DevicePrefix,  // \\?\..., \??\... (GLOBALROOT among them), which skip the
                 // system's checks of a path: refused
};
TWinPathForm WinPathFormOf(const std::string& path);

// A named pipe's path in the device space (\\.\pipe\name): opening it
// connects to the pipe's server, so it is opened once, at identification
// level, and never asked for its attributes.
bool IsPipePath(const std::string& path);

// What a refused form is, for a message ("a name with a stream part").
std::string WinPathFormText(TWinPathForm form);

struct TWinWalk {
  // Every folder from the root down; the last holds Name.
  std::vector<TFileHandle> Held;
  // The last name, empty when the path ends at a folder ("C:\", "dir\").
  std::wstring Name;
  // Why the walk stopped short of the last folder; 0 when it got there.
  DWORD Error = 0;
  // A reparse point on the way was not followed; RefusedText says which
  // and whose (RefusedReparseText).
  bool Refused = false;
  std::string RefusedText;

  bool Reached() const { return Error == 0 && !Refused && !Held.empty(); }
  HANDLE Folder() const {
    return Held.empty() ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(Held.back().Get());
  }
};

// Walks the folders of path (a path of form Walked) down to the one that
// holds its last name.
TWinWalk WalkToFolder(const std::string& path);

// Opens name in folder with access, share and options (FILE_NON_DIRECTORY_FILE,
// ...): a reparse point there is judged, refused or followed; else the entry
// itself is opened. spelled is how messages name the entry.
struct TJudgedEntry {
  TFileHandle Handle;
  DWORD Error = 0;
  bool Refused = false;
  std::string RefusedText;
};
TJudgedEntry OpenJudged(HANDLE folder, const std::wstring& name, const std::string& spelled,
                        ACCESS_MASK access, ULONG share, ULONG options);

}  // namespace base
