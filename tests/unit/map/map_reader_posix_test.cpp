// The map reader's I/O errors from POSIX's error numbers, and a read that
// fails part-way (/proc), and a socket that cannot be opened.
// POSIX only: the error numbers of POSIX, a failing read of /proc/self/mem, a socket node.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/errors/errors.h"
#include "base/errors/io_error.h"
#include "map/umap.h"
#include "support/map_bytes.h"
#include "support/widgets/dialog_guards.h"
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

TEST(LoadMapFailure, FailuresNoteTheFileAndTheSystemsReason) {
  widgets::TRecordingDialogBackend dialogs;
  const testing_support::TDialogBackendGuard dialogGuard(dialogs);
  TScratchDir dir;
  // Reading /proc/self/mem at offset 0 fails.
  struct Case {
    std::string path;
    const char* message;
    std::string note;
  };
  for (const Case& c : {Case{"/proc/self/mem", "Unknown Run-Time error : 005",
                             "Cannot read map file \"/proc/self/mem\": Input/output error"}}) {
    TMapData map;
    try {
      map.LoadMap(c.path);
      ADD_FAILURE() << c.path << " loaded";
    } catch (const base::EInOutError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.Note, c.note);
    }
  }
}

}  // namespace
