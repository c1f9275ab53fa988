// The native calls are taken from ntdll, which every process has loaded,
// rather than linked: their declarations in the Win32 headers are partial,
// and their import library is not one every tool chain ships.
#include "base/files/nt_relative_win32.h"

#include <winternl.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace base {
namespace {

using TNtCreateFile = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                       PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using TNtSetInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
using TRtlNtStatusToDosError = ULONG(NTAPI*)(NTSTATUS);

// FILE_RENAME_INFORMATION of the native call, which the Win32 headers leave
// out; its class number is FileRenameInformation.
struct TRenameInformation {
  // The order and types of these fields are the layout the system reads, so none may be moved or
  // resized.
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  // Counted in bytes, not characters; the name needs no terminating zero.
  ULONG FileNameLength;
  WCHAR FileName[1];
};
constexpr ULONG kFileRenameInformation = 10;

// A pointer stays null when its function was not found, so each is tested before it is called.
struct TNtCalls {
  TNtCreateFile CreateFile = nullptr;
  TNtSetInformationFile SetInformationFile = nullptr;
  TRtlNtStatusToDosError ToDosError = nullptr;
};

template <typename T>
T Entry(HMODULE module, const char* name) {
  // GetProcAddress hands every function back as one type.
  return reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Looked up on the first call and kept in a static, whose initialisation the language makes safe
// between threads; later calls only read it.
const TNtCalls& Nt() {
  static const TNtCalls calls = [] {
    TNtCalls c;
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return c;
    c.CreateFile = Entry<TNtCreateFile>(ntdll, "NtCreateFile");
    c.SetInformationFile = Entry<TNtSetInformationFile>(ntdll, "NtSetInformationFile");
    c.ToDosError = Entry<TRtlNtStatusToDosError>(ntdll, "RtlNtStatusToDosError");
    return c;
  }();
  return calls;
}

// Turns a native status into the Win32 code that callers expect from GetLastError, as the native
// calls report by return value only.
void SetErrorOf(NTSTATUS status) {
  const TNtCalls& nt = Nt();
  ::SetLastError(nt.ToDosError ? nt.ToDosError(status) : ERROR_GEN_FAILURE);
}

// A separator would let the name lead out of the folder, so it is refused. The size bound keeps
// the byte count within a USHORT: 32767 characters make 65534 bytes and pass, 32768 make 65536 and
// do not.
bool OneName(const std::wstring& name) {
  return !name.empty() && name.find_first_of(L"\\/") == std::wstring::npos &&
         name.size() * sizeof(wchar_t) < 0xffff;
}

}  // namespace

TNativeHandle OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                           ULONG disposition, ULONG options) {
  const TNtCalls& nt = Nt();
  // A null RootDirectory would have the name looked up from the system's root instead of in a
  // folder, so it is stopped here.
  if (!nt.CreateFile || folder == nullptr || folder == INVALID_HANDLE_VALUE || !OneName(name)) {
    ::SetLastError(nt.CreateFile ? ERROR_INVALID_PARAMETER : ERROR_CALL_NOT_IMPLEMENTED);
    return kNoHandle;
  }
  UNICODE_STRING text{};
  // The string is borrowed, not copied: name has to outlive the call, which it does.
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  // A pipe server that squats a name reached this way learns who the run is,
  // and can act as the run never.
  SECURITY_QUALITY_OF_SERVICE quality{};
  quality.Length = sizeof quality;
  quality.ImpersonationLevel = SecurityIdentification;
  quality.ContextTrackingMode = SECURITY_STATIC_TRACKING;
  quality.EffectiveOnly = FALSE;
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  // Set after InitializeObjectAttributes, which clears this field.
  attributes.SecurityQualityOfService = &quality;
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  // SYNCHRONIZE is added whatever the caller asks, because FILE_SYNCHRONOUS_IO_NONALERT is
  // rejected without it.
  const NTSTATUS result = nt.CreateFile(&handle, access | SYNCHRONIZE, &attributes, &status,
                                        nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                                        options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  // Errors and warnings have the top bit set and so are negative; success and informational codes
  // are not.
  if (result < 0) {
    SetErrorOf(result);
    return kNoHandle;
  }
  return reinterpret_cast<TNativeHandle>(handle);
}

bool RenameRelative(HANDLE file, HANDLE folder, const std::wstring& name) {
  const TNtCalls& nt = Nt();
  if (!nt.SetInformationFile || folder == nullptr || folder == INVALID_HANDLE_VALUE ||
      !OneName(name)) {
    ::SetLastError(nt.SetInformationFile ? ERROR_INVALID_PARAMETER : ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  const std::size_t bytes = name.size() * sizeof(wchar_t);
  // The structure's size already counts one character and any padding, so the buffer has room to
  // spare: with a 24-byte structure, "map.txt" (14 bytes) gets 38.
  std::vector<std::uint8_t> buffer(sizeof(TRenameInformation) + bytes);
  auto* rename = reinterpret_cast<TRenameInformation*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(rename->FileName, name.data(), bytes);
  IO_STATUS_BLOCK status{};
  const NTSTATUS result = nt.SetInformationFile(
      file, &status, rename, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  if (result < 0) {
    SetErrorOf(result);
    return false;
  }
  return true;
}

// A Win32 call, which sets the last error itself, so nothing is translated here.
bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Tries the 128-bit index first, then the older query. On failure identity is left empty, not with
// its former value.
bool IdentityOf(HANDLE file, TFileIdentity& identity) {
  identity = TFileIdentity();
  FILE_ID_INFO id{};
  if (::GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
    identity.Volume = id.VolumeSerialNumber;
    static_assert(sizeof id.FileId.Identifier == sizeof identity.Index);
    std::memcpy(identity.Index, id.FileId.Identifier, sizeof identity.Index);
    identity.Extended = true;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return false;
  identity.Volume = info.dwVolumeSerialNumber;
  // The high half is widened before the shift, which would overflow 32 bits: high 1 and low 2 give
  // 0x100000002.
  const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  // Fills the first 8 bytes only; the other 8 are zero from the reset above, so that comparing
  // whole arrays works.
  std::memcpy(identity.Index, &index, sizeof index);
  return true;
}

}  // namespace base
