#include "base/files/path_walk_win32.h"

#include <initializer_list>
#include <utility>

#include "base/files/nt_relative_win32.h"
#include "base/files/reparse_owner_win32.h"
#include "base/rtl/text.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

constexpr ULONG kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// CON, NUL, AUX, PRN, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$, with or without
// an extension and trailing blanks, in any case: devices in every folder.
bool IsReservedDeviceName(const std::string& path) {
  std::string name = NameOf(path);
  name = AsciiUpperCase(name.substr(0, name.find('.')));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name == "CON" || name == "NUL" || name == "AUX" || name == "PRN" || name == "CONIN$" ||
      name == "CONOUT$")
    return true;
  return name.size() == 4 && (StartsWith(name, "COM") || StartsWith(name, "LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

// The full path, as the system makes one of a relative path or one with "."
// and ".." (by the text alone, as every Win32 call does).
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::wstring();
  std::wstring full(length, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (got == 0 || got >= length) return std::wstring();
  full.resize(got);
  return full;
}

// The root of a full path ("C:\", "\\server\share\"), whose length is
// returned; 0 for none.
std::size_t RootLength(const std::wstring& full) {
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return 3;
  if (full.rfind(L"\\\\", 0) != 0) return 0;
  const std::size_t server = full.find(L'\\', 2);
  if (server == std::wstring::npos || server == 2) return 0;
  const std::size_t share = full.find(L'\\', server + 1);
  if (share == server + 1) return 0;
  return share == std::wstring::npos ? full.size() : share + 1;
}

// A folder of the walk is opened with the right to list it and to pass
// through it; where either is denied, with the other: each is a right whose
// sharing the system records, so that the hold stops renames.
TJudgedEntry OpenFolder(HANDLE folder, const std::wstring& name, const std::string& spelled) {
  TJudgedEntry entry;
  for (const ACCESS_MASK access : {ACCESS_MASK(FILE_LIST_DIRECTORY | FILE_TRAVERSE),
                                   ACCESS_MASK(FILE_TRAVERSE), ACCESS_MASK(FILE_LIST_DIRECTORY)}) {
    entry = OpenJudged(folder, name, spelled, access, kShareNoDelete, FILE_DIRECTORY_FILE);
    if (entry.Error != ERROR_ACCESS_DENIED) break;
  }
  return entry;
}

}  // namespace

TWinPathForm WinPathFormOf(const std::string& path) {
  if (StartsWith(path, "\\\\?\\") || StartsWith(path, "//?/") || StartsWith(path, "\\??\\") ||
      StartsWith(path, "/?\?/") || StartsWith(path, "\\\\?/") || StartsWith(path, "//?\\"))
    return TWinPathForm::DevicePrefix;
  if (StartsWith(path, "\\\\.\\") || StartsWith(path, "//./") || StartsWith(path, "\\\\./") ||
      StartsWith(path, "//.\\"))
    return TWinPathForm::DeviceSpace;
  // A drive's colon is the second character; any other colon names a stream.
  const std::size_t drive =
      path.size() >= 2 && path[1] == ':' && AsciiUpper(path[0]) >= 'A' && AsciiUpper(path[0]) <= 'Z'
          ? 2
          : 0;
  if (path.find(':', drive) != std::string::npos) return TWinPathForm::StreamPart;
  return IsReservedDeviceName(path) ? TWinPathForm::DeviceSpace : TWinPathForm::Walked;
}

bool IsPipePath(const std::string& path) {
  return path.size() > 9 && (StartsWith(path, "\\\\.\\") || StartsWith(path, "//./")) &&
         SameTextAscii(path.substr(4, 5), "pipe\\");
}

std::string WinPathFormText(TWinPathForm form) {
  switch (form) {
    case TWinPathForm::StreamPart:
      return "a name with a stream part (name:stream), which names a stream inside a file";
    case TWinPathForm::DevicePrefix:
      return "a device path (\\\\?\\ or \\??\\), which passes by the system's checks of a path";
    default:
      return "a path";
  }
}

TJudgedEntry OpenJudged(HANDLE folder, const std::wstring& name, const std::string& spelled,
                        ACCESS_MASK access, ULONG share, ULONG options) {
  TJudgedEntry entry;
  // The entry itself, not what a reparse point there leads to; its owner is
  // read on this handle, which is held while a trusted one is followed.
  // Without the right to read its owner it is opened all the same: then a
  // reparse point there is not trusted.
  TFileHandle probe;
  for (const ACCESS_MASK extra :
       {ACCESS_MASK(READ_CONTROL | FILE_READ_ATTRIBUTES), ACCESS_MASK(FILE_READ_ATTRIBUTES)}) {
    probe = TFileHandle(OpenRelative(folder, name, access | extra, share, FILE_OPEN,
                                     options | FILE_OPEN_REPARSE_POINT));
    if (probe || ::GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (!probe) {
    entry.Error = ::GetLastError();
    return entry;
  }
  const TReparsePoint point = LookUpReparsePoint(reinterpret_cast<HANDLE>(probe.Get()));
  if (!point.Redirects) {
    entry.Handle = std::move(probe);
    return entry;
  }
  if (!point.Trusted) {
    entry.Refused = true;
    entry.RefusedText = RefusedReparseText(spelled, point.Owner);
    return entry;
  }
  entry.Handle = TFileHandle(OpenRelative(folder, name, access, share, FILE_OPEN, options));
  if (!entry.Handle) entry.Error = ::GetLastError();
  return entry;
}

TWinWalk WalkToFolder(const std::string& path) {
  TWinWalk walk;
  const std::wstring full = FullPath(path);
  const std::size_t root = RootLength(full);
  if (full.empty() || root == 0) {
    walk.Error = full.empty() ? ::GetLastError() : ERROR_BAD_PATHNAME;
    if (walk.Error == 0) walk.Error = ERROR_BAD_PATHNAME;
    return walk;
  }
  std::wstring rootPath = full.substr(0, root);
  if (rootPath.back() != L'\\') rootPath += L'\\';
  TFileHandle top(reinterpret_cast<TNativeHandle>(
      ::CreateFileW(rootPath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareNoDelete, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  if (!top) {
    walk.Error = ::GetLastError();
    return walk;
  }
  walk.Held.push_back(std::move(top));
  std::size_t at = root;
  for (;;) {
    const std::size_t slash = full.find(L'\\', at);
    if (slash == std::wstring::npos) {
      walk.Name = full.substr(at);
      return walk;
    }
    const std::wstring name = full.substr(at, slash - at);
    at = slash + 1;
    if (name.empty()) continue;
    TJudgedEntry folder = OpenFolder(walk.Folder(), name, Narrow(full.substr(0, slash)));
    if (folder.Refused) {
      walk.Refused = true;
      walk.RefusedText = folder.RefusedText;
      return walk;
    }
    if (!folder.Handle) {
      walk.Error = folder.Error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : folder.Error;
      return walk;
    }
    walk.Held.push_back(std::move(folder.Handle));
  }
}

}  // namespace base
