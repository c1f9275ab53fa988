/*
 * Tells whether the entry open on a handle redirects to another name and, if it does, who owns it
 * and whether that owner is trusted. LookUpReparsePoint hands the handle to the replacement in
 * gLookup when one is set, otherwise to SystemLookup, which asks LookUpOwner about redirections
 * only. An owner that cannot be read counts as not trusted.
 */
#include "base/files/reparse_owner_win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

TReparseLookup gLookup = nullptr;

// TrustedInstaller's service SID, the owner of the system's own files.
constexpr const wchar_t* kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

struct TLocalFree {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

bool IsRunningUser(PSID sid) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // The call without a buffer only fetches the size needed. If it leaves size at 0, the test below
  // stops before the empty buffer is used.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<std::uint8_t> buffer(size);
  const bool known =
      size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
  ::CloseHandle(token);
  return known && ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, sid);
}

bool IsTrustedInstaller(PSID sid) {
  PSID installer = nullptr;
  if (!::ConvertStringSidToSidW(kTrustedInstaller, &installer)) return false;
  const std::unique_ptr<void, TLocalFree> owned(installer);
  return ::EqualSid(installer, sid) != 0;
}

// Falls back from the account name to the SID's text form, as for an account since deleted, and
// then to fixed words, so the result is never empty on failure.
std::string NameOfSid(PSID sid) {
  wchar_t name[256], domain[256];
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use{};
  if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
    return domainSize > 0 ? Narrow(domain) + "\\" + Narrow(name) : Narrow(name);
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return "an unknown owner";
  const std::unique_ptr<void, TLocalFree> owned(text);
  return Narrow(text);
}

TReparsePoint SystemLookup(HANDLE handle) {
  TReparsePoint point;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    // A file system that gives no tags: its attributes say whether it is a
    // reparse point at all, and one of unknown kind is taken for a
    // redirection.
    BY_HANDLE_FILE_INFORMATION info{};
    // When this query fails as well, the entry still counts as a redirection.
    if (::GetFileInformationByHandle(handle, &info) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return point;
    tag.FileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    tag.ReparseTag = IO_REPARSE_TAG_SYMLINK;
  }
  // A junction's tag, 0xA0000003, has the name-surrogate bit 0x20000000 and redirects; a
  // deduplicated file's, 0x80000013, lacks it and does not.
  point.Redirects = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                    IsReparseTagNameSurrogate(tag.ReparseTag);
  // For other entries Trusted stays false and Owner empty, so read them only when Redirects is
  // set.
  if (point.Redirects) LookUpOwner(handle, point.Trusted, point.Owner);
  return point;
}

}  // namespace

bool LookUpOwner(HANDLE handle, bool& trusted, std::string& owner) {
  trusted = false;
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
    owner = "an owner the system does not name";
    return false;
  }
  // sid points into this descriptor, which must therefore live until the last check below.
  const std::unique_ptr<void, TLocalFree> owned(descriptor);
  if (sid == nullptr) {
    owner = "no owner";
    return false;
  }
  owner = NameOfSid(sid);
  trusted = IsRunningUser(sid) || ::IsWellKnownSid(sid, WinLocalSystemSid) ||
            ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsTrustedInstaller(sid);
  return true;
}

TReparsePoint LookUpReparsePoint(HANDLE handle) {
  return gLookup ? gLookup(handle) : SystemLookup(handle);
}

void SetReparseLookupForTesting(TReparseLookup lookup) {
  gLookup = lookup;
}

std::string RefusedReparseText(const std::string& point, const std::string& owner) {
  return "reached through the reparse point \"" + point + "\" of " + owner +
         ", who is neither this user nor the system nor an administrator";
}

}  // namespace base
