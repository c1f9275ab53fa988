/*
 * Converts between UTF-8 and UTF-16 by asking Windows twice, first for the length and then for the
 * text, and builds on Widen to ready long paths for the file API. When Windows gives no full path,
 * WidePath returns the widened one unchanged.
 */
#include <windows.h>

#include <vector>

#include "base/rtl/wide_text_win32.h"

namespace base {

std::wstring Widen(std::string_view utf8) {
  // The API fails for a length of 0, so empty text is answered here.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Widen(path);
  // The plain form takes MAX_PATH characters, less room for a file name
  // (8.3) for a folder; beyond that only the prefixed form reaches.
  constexpr std::size_t kPlainLimit = MAX_PATH - 12;
  if (wide.size() < kPlainLimit) return wide;
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  // The prefix turns off the handling of relative parts and forward slashes, so they are resolved
  // first.
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::vector<wchar_t> full(length);
  const DWORD got = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  // The first call counted the terminating zero, a successful second one does not; got >= length
  // therefore means the path outgrew the buffer in between.
  if (got == 0 || got >= length) return wide;
  const std::wstring absolute(full.data(), got);
  if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

}  // namespace base
