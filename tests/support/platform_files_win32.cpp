/*
 * Answers the file questions through the wide Win32 calls, turning each UTF-8 path into UTF-16
 * first; a file held by THeldOpen makes CanOpenForReading return false.
 */
#include <windows.h>

#include <vector>

#include "support/platform_files.h"

namespace testing_support {
namespace {

// Going through u8string makes the path decode as UTF-8 rather than in the system's code page.
std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

}  // namespace

bool UnnamedFiles() {
  return false;
}

bool WindowsPathSpellings() {
  return true;
}

std::string ShortPathName(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD length = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (length == 0) return std::string();
  std::vector<wchar_t> buffer(length);
  const DWORD got = ::GetShortPathNameW(wide.c_str(), buffer.data(), length);
  // On success the count leaves out the terminating null that length includes, so a count of
  // length or more means the name no longer fitted.
  if (got == 0 || got >= length) return std::string();
  return Utf8(std::filesystem::path(std::wstring(buffer.data(), got)));
}

THeldOpen::THeldOpen(const std::string& path) {
  // Share mode 0 makes other opens fail until the handle closes.
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  // Failure is INVALID_HANDLE_VALUE, not null, so FHandle stays null and Held() is false.
  if (handle != INVALID_HANDLE_VALUE) FHandle = handle;
}

THeldOpen::~THeldOpen() {
  if (FHandle) ::CloseHandle(FHandle);
}

bool CanOpenForReading(const std::string& path) {
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

}  // namespace testing_support
