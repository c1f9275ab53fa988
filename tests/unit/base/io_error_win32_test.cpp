// The map reader's I/O errors from the error codes of Windows, which the
// run-time library's numbers are: 2, 3, 4, 5, 6, and a sharing or lock
// violation (32, 33) as the "Access denied" of a map another program holds.
#include <gtest/gtest.h>

#include "base/errors/io_error.h"

namespace {

TEST(MapIoErrors, WindowsCodesMapOntoTheReaderMessages) {
  struct Case {
    int error;
    const char* message;
    int number;
  };
  const Case cases[] = {
      {2, "File not found", 2},
      {3, "Invalid filename", 3},
      {4, "Too many open files", 4},
      {5, "Access denied", 5},
      {32, "Access denied", 5},
      {33, "Access denied", 5},
      {6, "Invalid file handle", 6},
      {87, "Unknown Run-Time error : 087", 87},
      {1920, "Unknown Run-Time error : 1920", 1920},
  };
  for (const Case& c : cases) {
    const base::EInOutError e = base::IoError(c.error, "m.map");
    EXPECT_STREQ(e.what(), c.message) << c.error;
    EXPECT_EQ(e.ErrorCode, c.number) << c.error;
  }
}

}  // namespace
