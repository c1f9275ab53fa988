// StrToInt: the forms of integer text it takes, and the error that names a
// text it does not.
#include <gtest/gtest.h>

#include "base/errors/errors.h"
#include "base/rtl/sysutils.h"

namespace {

using base::StrToInt;

// Prefixed digits fill a 32-bit pattern, so $FFFFFFFF gives -1, while decimal text must fit the
// signed range. A leading zero alone stays decimal: 007 is 7, but &17 is octal, 1 * 8 + 7 = 15.
TEST(StrToInt, AcceptedForms) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // clang-format off
  const Case cases[] = {
      {"0", 0},           {"12", 12},           {"-1", -1},         {"+7", 7},
      {" \t 42", 42},     {"007", 7},           {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},               {"$10", 16},        {"$ff", 255},
      {"0x1F", 31},       {"0X1f", 31},         {"%101", 5},        {"&17", 15},
      {"$FFFFFFFF", -1},  {"$80000000", INT32_MIN},                 {"-$10", -16},
      {"0xffffffff", -1}, {"%11111111111111111111111111111111", -1}, {"  -0x2", -2},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

// Leading spaces and tabs are accepted, but a leading newline or a trailing space is not.
// $100000000 needs 33 bits, one more than the widest accepted pattern.
TEST(StrToInt, RejectedFormsNameTheText) {
  // clang-format off
  const char* const rejected[] = {"", " ", "abc", "1 ", "12a", "2147483648", "-2147483649", "$", "0x", "%2", "&8",
                                  "$100000000", "+-1", "--1", "1.0", "\n1", "1e3", "0b1", "$ 1", "x1",
                                  "99999999999999999999"};
  // clang-format on
  for (const char* text : rejected) {
    try {
      StrToInt(text);
      // Records the failure without throwing, so the remaining texts are still tried.
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const base::EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "\"" + std::string(text) + "\" is an invalid integer");
    }
  }
}

}  // namespace
