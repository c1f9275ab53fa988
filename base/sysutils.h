#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The run-time library services the runs use.
namespace base {

// The standard text-to-integer conversion: optional leading blanks or tabs,
// an optional sign, then decimal digits or a base prefix ("$" or "0x"
// hexadecimal, "%" binary, "&" octal) and digits of that base, nothing after.
// A decimal value must fit 32 signed bits; a prefixed one may use all 32 bits
// and is taken as signed. Raises EConvertError "\"<text>\" is an invalid integer".
std::int32_t StrToInt(const std::string& text);
// As StrToInt; the conversion error carries note as its line of detail, for
// a reader who needs to know which text it was and what would do.
std::int32_t StrToInt(const std::string& text, const std::string& note);

// True for an existing entry that is not a folder; the empty path names none.
// "-", standard input, always exists.
bool FileExists(const std::string& path);

// True when path names a folder, or a link to one.
bool IsFolder(const std::string& path);

// Writes all of text to the descriptor, as few writes as it takes; false
// when the descriptor takes no more.
bool WriteAll(int fd, std::string_view text);

// True when both paths reach the same file, by any spelling or link.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace base
