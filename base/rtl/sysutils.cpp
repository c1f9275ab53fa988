/*
 * Converts text to a 32-bit integer. ParseInt goes through the text once, past blanks, sign and
 * prefix to the digits, and returns nothing for text it cannot accept; the two StrToInt forms turn
 * that into an EConvertError, with or without a note.
 */
#include "base/rtl/sysutils.h"

#include <optional>

#include "base/errors/errors.h"

namespace base {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above the bases used here, so the test d >= base also refuses characters that are not digits.
  return 99;
}

// The value of text as StrToInt reads it; nothing for text that is not an
// integer.
std::optional<std::int32_t> ParseInt(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16, ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16, i += 2;
  } else if (i < n && text[i] == '%') {
    base = 2, ++i;
  } else if (i < n && text[i] == '&') {
    base = 8, ++i;
  }
  if (i == n) return std::nullopt;

  // A prefixed value may use all 32 bits; a decimal one must fit the signed range.
  const std::uint64_t limit =
      base == 10 ? (negative ? 2147483648ull : 2147483647ull) : 0xFFFFFFFFull;
  std::uint64_t value = 0;
  for (; i < n; ++i) {
    const int d = DigitValue(text[i]);
    if (d >= base) return std::nullopt;
    // value is at most FFFFFFFF hexadecimal before this step, so 64 bits hold the result and the
    // limit test sees the true number.
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (value > limit) return std::nullopt;
  }
  auto bits = static_cast<std::uint32_t>(value);
  // Negated as unsigned, where wrapping is defined: for -2147483648 the bits 80000000 negate to
  // themselves, and the cast reads them as the lowest int32.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

EConvertError InvalidInteger(const std::string& text) {
  return EConvertError("\"" + text + "\" is an invalid integer");
}

}  // namespace

std::int32_t StrToInt(const std::string& text) {
  const std::optional<std::int32_t> value = ParseInt(text);
  if (!value) throw InvalidInteger(text);
  return *value;
}

std::int32_t StrToInt(const std::string& text, const std::string& note) {
  const std::optional<std::int32_t> value = ParseInt(text);
  if (!value) RaiseWithNote(InvalidInteger(text), note);
  return *value;
}

}  // namespace base
