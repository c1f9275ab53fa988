// The queries of what is at a path: FileExists, and SameFile by every
// spelling, link and hard link.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files/file_queries.h"
#include "support/entry_kinds.h"
#include "support/map_bytes.h"

namespace {

using testing_support::TScratchDir;

TEST(FileServices, ExistenceAndSameFile) {
  TScratchDir dir;
  const std::string file = dir / "f";
  testing_support::TMapBytes(1, 1).WriteTo(file);
  std::filesystem::create_directory(dir / "folder");
  // False where no symbolic link could be made; only the link's check is then left out, and the
  // rest still runs.
  const bool linked = testing_support::MakeSymlink(file, dir / "link");

  EXPECT_TRUE(base::FileExists(file));
  EXPECT_FALSE(base::FileExists(dir / "folder"));
  EXPECT_FALSE(base::FileExists(""));
  EXPECT_FALSE(base::FileExists(dir / "none"));
  EXPECT_TRUE(base::FileExists("-")) << "standard input";

  if (linked) {
    EXPECT_TRUE(base::SameFile(file, dir / "link"));
  }
  // A second directory entry for the same file, so comparing the path texts could not find them
  // equal.
  std::filesystem::create_hard_link(file, dir / "hard");
  EXPECT_TRUE(base::SameFile(file, dir / "hard"));
  // The detour passes through the folder created above, which has to exist where the system
  // resolves each step.
  EXPECT_TRUE(base::SameFile(file, dir.Path().string() + "/./folder/../f"));
  EXPECT_FALSE(base::SameFile(file, dir / "none"));
}

}  // namespace
