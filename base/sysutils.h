#pragma once

#include <cstdint>
#include <string>

// The run-time library services the runs use.
namespace base {

// The standard text-to-integer conversion: optional leading blanks or tabs,
// an optional sign, then decimal digits or a base prefix ("$" or "0x"
// hexadecimal, "%" binary, "&" octal) and digits of that base, nothing after.
// A decimal value must fit 32 signed bits; a prefixed one may use all 32 bits
// and is taken as signed. Raises EConvertError "\"<text>\" is an invalid integer".
std::int32_t StrToInt(const std::string& text);

// True for an existing entry that is not a folder; the empty path names none.
bool FileExists(const std::string& path);

// Removes a regular file or a symbolic link (the link, not its target) at
// path. A folder, device or pipe is never removed. Failure is not reported.
void ClearOutputPath(const std::string& path);

// True when both paths reach the same file, by any spelling or link.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace base
