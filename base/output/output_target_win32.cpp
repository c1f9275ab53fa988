// Judging an output path on Windows: the path is walked name by name from
// its root (path_walk_win32.h), judging every reparse point of its folders,
// and the folders are held until the picture is in place; the entry at the
// last name is opened relative to the last of them for its attributes only,
// never following a link (FILE_OPEN_REPARSE_POINT), and every decision is
// taken on that handle: its type (GetFileType), whether it is a console
// (GetConsoleMode), its attributes and links. The reserved device names are
// told by name, as Windows itself does in every folder; a name with a stream
// part and the \\?\ device paths are refused.
#include <windows.h>

#include <string>

#include "base/files/file_queries.h"
#include "base/files/input_file.h"
#include "base/files/judged_input_win32.h"
#include "base/files/nt_relative_win32.h"
#include "base/files/path_walk_win32.h"
#include "base/output/output_target.h"
#include "base/process/handle_result.h"
#include "base/process/standard_streams.h"
#include "base/rtl/text.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

HANDLE Win32(TNativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

TNativeHandle Native(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<TNativeHandle>(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

enum class TDeviceName { None, Null, Console, Other };

// The reserved names (CON, NUL, AUX, PRN, COM1-COM9, LPT1-LPT9, and the
// console's CONIN$ and CONOUT$), with or without an extension and trailing
// blanks, in any case and any folder; or a path in the \\.\ device space.
TDeviceName DeviceName(const std::string& path) {
  std::string name = path;
  const bool deviceSpace = path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0;
  if (deviceSpace) {
    name = path.substr(4);
    if (name.find_first_of("/\\") != std::string::npos) return TDeviceName::None;  // \\.\pipe\x
  } else {
    const auto at = name.find_last_of("/\\:");
    if (at != std::string::npos) name = name.substr(at + 1);
    name = name.substr(0, name.find('.'));
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  name = AsciiUpperCase(name);
  if (name == "NUL") return TDeviceName::Null;
  if (name == "CON" || name == "CONIN$" || name == "CONOUT$") return TDeviceName::Console;
  if (name == "AUX" || name == "PRN") return TDeviceName::Other;
  if (name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
      name[3] >= '1' && name[3] <= '9')
    return TDeviceName::Other;
  // Anything else in the device space is a device too: a disk, a volume, a port.
  return deviceSpace ? TDeviceName::Other : TDeviceName::None;
}

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// Reads up to size bytes from the start of the file handle reads.
std::size_t ReadHead(HANDLE handle, std::uint8_t* head, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(got);
    DWORD n = 0;
    if (!::ReadFile(handle, head + got, static_cast<DWORD>(size - got), &n, &at) || n == 0) break;
    got += n;
  }
  return got;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The file that was judged, opened again to read it: by its name in the
// held folder, and only when it is still that file.
HANDLE ReopenForReading(HANDLE folder, const std::wstring& name,
                        const BY_HANDLE_FILE_INFORMATION& judged) {
  const HANDLE handle = Win32(OpenRelative(folder, name, GENERIC_READ, kShareAll, FILE_OPEN,
                                           FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE));
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION now{};
  if (!::GetFileInformationByHandle(handle, &now) || !SameFile(now, judged)) {
    ::CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

TNativeHandle Duplicate(HANDLE handle) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return kNoHandle;
  return Native(copy);
}

}  // namespace

// What a target holds on Windows beside what every system does.
struct TOutputTarget::TNative {
  // The judging of path; for a second look, in the folder earlier holds.
  static TOutputTarget Inspect(const std::string& path, const TOutputTarget* earlier);
  // The walk of the path: its folders, each opened with a right whose
  // sharing the system records and without FILE_SHARE_DELETE, held until the
  // picture is in place, so that none of them can be renamed or replaced
  // meanwhile. Every later step works relative to the last of them.
  TWinWalk Walk;
  TFileHandle Folder;  // the folder of the last name, the walk's last
  std::string Path;    // the discarding device's path, for a Stream without a handle
  // The entry judged at the last name, itself and never what a link there
  // reaches: its volume and file index.
  TFileIdentity Identity;
  bool HasIdentity = false;
};

TOutputTarget::TOutputTarget() : FNative(std::make_unique<TNative>()) {}
TOutputTarget::~TOutputTarget() = default;
TOutputTarget::TOutputTarget(TOutputTarget&& other) noexcept = default;
TOutputTarget& TOutputTarget::operator=(TOutputTarget&& other) noexcept = default;

TNativeHandle TOutputTarget::Folder() const {
  return FNative->Folder.Get();
}

TOutputTarget TOutputTarget::Inspect(const std::string& path) {
  return TNative::Inspect(path, nullptr);
}

TOutputTarget TOutputTarget::InspectAgain(const TOutputTarget& earlier) {
  return TNative::Inspect(earlier.FGivenPath, &earlier);
}

bool TOutputTarget::IsFileOf(const TJudgedInput& input) const {
  // A link at the last name is compared as itself: the one the map reached
  // is never the link, so a link that leads to the map is replaced.
  const TJudgedInput::TNative& map = input.Native();
  return FNative->HasIdentity && map.HasIdentity && FNative->Identity == map.Identity;
}

TOutputTarget TOutputTarget::TNative::Inspect(const std::string& path,
                                              const TOutputTarget* earlier) {
  TOutputTarget t;
  t.FGivenPath = path;
  if (IsStandardOutput(path)) {
    t.FKind = TOutputKind::StandardOutput;
    t.FStandardFd = 1;
    return t;
  }
  if (path.empty()) return t;
  const std::wstring wide = WidePath(path);
  const TWinPathForm form = WinPathFormOf(path);
  if (form == TWinPathForm::StreamPart || form == TWinPathForm::DevicePrefix) {
    // Refused as unsafe, with what it is for the message (What). Such a
    // spelling of the map itself is told as the map first: the entry it
    // names is opened for no access at all, and never written or removed.
    t.FKind = TOutputKind::ForeignFifo;
    t.FRefusedLink = WinPathFormText(form);
    const TFileHandle entry(
        Native(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT |
                                 SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                             nullptr)));
    t.FNative->HasIdentity = entry && IdentityOf(Win32(entry.Get()), t.FNative->Identity);
    return t;
  }
  switch (DeviceName(path)) {
    case TDeviceName::Null:
      t.FKind = TOutputKind::Stream;
      t.FNative->Path = "\\\\.\\NUL";
      return t;
    case TDeviceName::Console:
      t.FKind = TOutputKind::Terminal;
      return t;
    case TDeviceName::Other:
      t.FKind = TOutputKind::OtherDevice;
      return t;
    case TDeviceName::None:
      break;
  }
  if (IsPipePath(path)) {
    // Opening a named pipe connects to its server: the one handle opened is
    // the one written to.
    // A pipe with no server, or none free, fails at once: CreateFileW does
    // not wait for one, and neither does the run.
    // At identification level only: the server learns who writes, and
    // cannot act as the run.
    TFileHandle pipe(Native(::CreateFileW(
        wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr)));
    if (!pipe) {
      t.FKind = TOutputKind::Stream;
      t.FError = static_cast<int>(::GetLastError());
      return t;
    }
    t.FKind = ::GetFileType(Win32(pipe.Get())) == FILE_TYPE_PIPE ? TOutputKind::Stream
                                                                 : TOutputKind::OtherDevice;
    if (t.FKind == TOutputKind::Stream) t.FHandle = std::move(pipe);
    return t;
  }
  if (earlier != nullptr) {
    // The second look: the last name again, in the folder the first walk
    // holds. Where that walk reached no folder, or the path names a folder,
    // that stands.
    if (!earlier->FNative->Folder || earlier->FName.empty()) {
      const bool stands = earlier->FKind == TOutputKind::Folder ||
                          earlier->FKind == TOutputKind::ForeignFifo ||
                          earlier->FKind == TOutputKind::RefusedLink;
      t.FKind = stands ? earlier->FKind : TOutputKind::Nothing;
      t.FError =
          earlier->FError ? earlier->FError : (stands ? 0 : static_cast<int>(ERROR_PATH_NOT_FOUND));
      t.FRefusedLink = earlier->FRefusedLink;
      return t;
    }
    t.FNative->Folder = TFileHandle(Duplicate(Win32(earlier->FNative->Folder.Get())));
    t.FName = earlier->FName;
  } else {
    TWinWalk walk = WalkToFolder(path);
    if (walk.Refused) {
      t.FKind = TOutputKind::ForeignFifo;
      t.FRefusedLink = walk.RefusedText;
      return t;
    }
    if (!walk.Reached()) {
      t.FError = static_cast<int>(walk.Error);
      return t;
    }
    t.FNative->Folder = TFileHandle(Duplicate(walk.Folder()));
    t.FName = Narrow(walk.Name);
    t.FNative->Walk = std::move(walk);
    if (t.FName.empty()) {  // the path ends at a folder
      t.FKind = TOutputKind::Folder;
      return t;
    }
  }
  const HANDLE folder = Win32(t.FNative->Folder.Get());
  const std::wstring name = Widen(t.FName);
  TFileHandle entry(OpenRelative(folder, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                 FILE_OPEN_REPARSE_POINT));
  if (!entry) return t;  // nothing there to judge
  const HANDLE handle = Win32(entry.Get());
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      t.FKind = TOutputKind::Stream;
      t.FHandle = std::move(entry);
      return t;
    case FILE_TYPE_CHAR:
      t.FKind = IsConsoleHandle(handle) ? TOutputKind::Terminal : TOutputKind::OtherDevice;
      return t;
    default:
      t.FKind = TOutputKind::OtherDevice;
      return t;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return t;
  t.FNative->HasIdentity = IdentityOf(handle, t.FNative->Identity);
  const DWORD attributes = info.dwFileAttributes;
  t.FThroughLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    t.FKind = TOutputKind::Folder;
    return t;
  }
  if (t.FThroughLink) {
    // The link itself is replaced; whatever it reaches is never opened.
    t.FKind = TOutputKind::FileLink;
    return t;
  }
  // One that cannot be read is kept: nothing says it is a picture.
  TFileHandle reading(Native(ReopenForReading(folder, name, info)));
  std::uint8_t head[kOldPictureHeadSize];
  const bool picture =
      reading && IsOldPictureHead(head, ReadHead(Win32(reading.Get()), head, sizeof head));
  if (!picture)
    t.FKind = TOutputKind::NotAPicture;
  else
    t.FKind = (attributes & FILE_ATTRIBUTE_READONLY) ? TOutputKind::ProtectedPicture
                                                     : TOutputKind::OldPicture;
  return t;
}

std::string TOutputTarget::What() const {
  if (FKind == TOutputKind::ForeignFifo && !FRefusedLink.empty()) return FRefusedLink;
  switch (FKind) {
    case TOutputKind::Terminal:
      return "a console";
    case TOutputKind::BlockDevice:
    case TOutputKind::OtherDevice:
      return "a device";
    default:
      return "a file";
  }
}

TResult<TFileHandle> TOutputTarget::OpenForWriting() const {
  const HANDLE process = ::GetCurrentProcess();
  HANDLE source = INVALID_HANDLE_VALUE;
  if (FStandardFd >= 0)
    source = ::GetStdHandle(FStandardFd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  else if (FHandle)
    source = Win32(FHandle.Get());
  if (FError != 0) {
    ::SetLastError(static_cast<DWORD>(FError));
    return HandleOrLastError(kNoHandle);
  }
  if (source != INVALID_HANDLE_VALUE && source != nullptr) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(process, source, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
      return HandleOrLastError(kNoHandle);
    return HandleOrLastError(Native(copy));
  }
  if (FNative->Path.empty()) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return HandleOrLastError(kNoHandle);
  }
  // The discarding device, which is the same device at any path.
  return HandleOrLastError(
      Native(::CreateFileW(Widen(FNative->Path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// By handle: the name is opened in the held folder, never following a link,
// and deleted only when it is still the entry judged.
bool TOutputTarget::RemoveEntry() const {
  if (!FNative->Folder || FName.empty()) return false;
  TFileHandle entry(OpenRelative(Win32(FNative->Folder.Get()), Widen(FName),
                                 DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                 FILE_OPEN_REPARSE_POINT));
  TFileIdentity now;
  if (!entry || !FNative->HasIdentity || !IdentityOf(Win32(entry.Get()), now) ||
      !(now == FNative->Identity))
    return false;
  return MarkForDeletion(Win32(entry.Get()), true);
}

TResult<TFileHandle> OpenOldPictureInPlace(const TOutputTarget& target) {
  std::string why;
  // Not shared while it is rewritten; by its name in the held folder.
  const HANDLE handle =
      target.Folder() == kNoHandle || target.Name().empty()
          ? INVALID_HANDLE_VALUE
          : Win32(OpenRelative(Win32(target.Folder()), Widen(target.Name()),
                               GENERIC_READ | GENERIC_WRITE, 0, FILE_OPEN,
                               FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE));
  if (handle == INVALID_HANDLE_VALUE) return HandleOrLastError(kNoHandle);
  BY_HANDLE_FILE_INFORMATION info{};
  std::uint8_t head[kOldPictureHeadSize];
  LARGE_INTEGER start{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info))
    why = "it is not a regular file";
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    why = "it is a link";
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    why = "it is not a regular file";
  else if (info.nNumberOfLinks != 1)
    why = "it has more than one link";
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
    why = "it is write-protected";
  else if (!IsOldPictureHead(head, ReadHead(handle, head, sizeof head)))
    why = "it is no longer an old picture";
  else if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle))
    why = "it cannot be emptied";
  else
    return HandleOrLastError(Native(handle));
  ::CloseHandle(handle);
  return TResult<TFileHandle>::Failure(ERROR_ACCESS_DENIED, why);
}

}  // namespace base
