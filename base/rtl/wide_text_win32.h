#pragma once

#include <string>
#include <string_view>

// Texts between the program's UTF-8 and the wide (UTF-16) API of Windows.
// Only the Windows files of base/ include this.
namespace base {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// A path for the wide file API. One too long for the plain form (MAX_PATH)
// is made absolute and given the \\?\ (or \\?\UNC\) prefix, which lifts the
// limit; a path already in the device forms (\\?\, \\.\) is left as it is.
std::wstring WidePath(const std::string& path);

}  // namespace base
