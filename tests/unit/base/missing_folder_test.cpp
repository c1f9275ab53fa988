// The note that names a missing folder after a failed creation.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors/system_error.h"
#include "base/output/missing_folder.h"
#include "support/map_bytes.h"

namespace {

using base::MissingFolderNote;
using base::SystemErrorCode;
using base::TFailure;

TEST(MissingFolderNote, NamesOnlyAFolderThatIsNotThere) {
  testing_support::TScratchDir dir;
  std::filesystem::create_directory(dir / "here");
  const int missing = SystemErrorCode(TFailure::NoSuchFolder);
  const std::string base = dir / "";
  EXPECT_EQ(MissingFolderNote(base + "new/dir/out.png", missing),
            "the folder \"" + base + "new/dir\" does not exist");
  // The folder is there, so the code meant something else.
  EXPECT_EQ(MissingFolderNote(base + "here/out.bmp", missing), "");
  // Another failure is no missing folder, whatever the path.
  EXPECT_EQ(MissingFolderNote(base + "new/out.bmp", SystemErrorCode(TFailure::AccessDenied)), "");
  for (const char* spelling : {"-", "png:-", "bmp:-"})
    EXPECT_EQ(MissingFolderNote(spelling, missing), "") << spelling;
}

}  // namespace
