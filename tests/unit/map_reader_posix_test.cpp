// The map reader's I/O errors from POSIX's error numbers, and a read that
// fails part-way (/proc).
// POSIX only: the error numbers of POSIX, a failing read of /proc/self/mem.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/errors.h"
#include "base/io_error.h"
#include "map/umap.h"
#include "support/map_bytes.h"
#include "support/state_guards.h"
#include "widgets/dialogs.h"

namespace {

using testing_support::TScratchDir;
using umap::TMapData;

TEST(MapIoErrors, PlatformErrorsMapOntoTheReaderMessages) {
  TScratchDir dir;
  struct Case {
    int error;
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {ENOENT, dir / "gone.map", "File not found"},
      {ENOENT, dir / "no-folder/gone.map", "Invalid filename"},
      {ENOTDIR, dir / "file/x.map", "Invalid filename"},
      {EACCES, dir / "m.map", "Access denied"},
      {EPERM, dir / "m.map", "Access denied"},
      {EMFILE, dir / "m.map", "Too many open files"},
      {ENFILE, dir / "m.map", "Too many open files"},
      {EBADF, dir / "m.map", "Invalid file handle"},
      {EIO, dir / "m.map", "Unknown Run-Time error : 005"},
      {ELOOP, dir / "m.map", "Unknown Run-Time error : 040"},
      {EOVERFLOW, dir / "m.map", "Unknown Run-Time error : 075"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(base::IoError(c.error, c.path).what(), c.message) << c.error;
}

TEST(LoadMapFailure, ReadFailureRaisesAnUnknownRunTimeError) {
  // Reading /proc/self/mem at offset 0 fails with an I/O error.
  widgets::TRecordingDialogBackend dialogs;
  const testing_support::TDialogBackendGuard dialogGuard(dialogs);
  TMapData map;
  try {
    map.LoadMap("/proc/self/mem");
    ADD_FAILURE() << "loaded";
  } catch (const base::EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown Run-Time error : 005");
  }
}

}  // namespace
