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
// As StrToInt; the conversion error carries note as its line of detail, for
// a reader who needs to know which text it was and what would do.
std::int32_t StrToInt(const std::string& text, const std::string& note);

}  // namespace base
