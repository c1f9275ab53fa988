#pragma once

#include <windows.h>

#include "base/files/input_file.h"
#include "base/files/nt_relative_win32.h"
#include "base/process/file_handle.h"

namespace base {

// What a judging of a file to read holds on Windows: the map reached by the
// walk, held open for its attributes only (which records no sharing, so
// that holding it keeps nobody out), and who it is; reading it reopens that
// handle, never a name. A device path is the system's own name, opened as
// it is when read; a pipe's, when judged.
struct TJudgedInput::TNative {
  TFileHandle Entry;
  TFileIdentity Identity;
  bool HasIdentity = false;
  bool SystemDevice = false;
  // Entry is the handle the map is read through, opened by the judging: a
  // pipe, which is connected to once.
  bool EntryIsForReading = false;
  // Why nothing can be read: a missing file's or folder's error.
  DWORD Error = 0;
};

}  // namespace base
