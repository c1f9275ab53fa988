#pragma once

#include <string>
#include <string_view>

// Small text helpers. Texts are 8-bit; case folding touches ASCII letters
// only, so bytes of other code pages pass unchanged.
namespace base {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiUpperCase(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

// text with its first letter made a capital, for a name that begins a
// sentence in a message (map file "x" becomes Map file "x").
inline std::string CapitaliseFirst(std::string text) {
  if (!text.empty()) text[0] = AsciiUpper(text[0]);
  return text;
}

constexpr bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// What ends a folder's name in a path: the slash, and on Windows also the
// backslash and a drive's colon ("C:picture.bmp").
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\:";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// The last part of a path, after its last separator.
inline std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part of a path: "." for a bare name, "/" for a name in the root
// (and on Windows "C:" for a drive's current folder, "C:\\" for its root).
inline std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  if (path[slash] == ':') return path.substr(0, slash + 1);
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

}  // namespace base
