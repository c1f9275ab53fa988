#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/map_bytes.h"

namespace testing_support {

// What a run must leave at a path.
enum class TAfter { Absent, Old, Picture, Folder, Link };

// The bytes of an "old picture" that a run either leaves alone or deletes:
// the start of a BMP file, cut short after its information header's size.
inline const std::vector<std::uint8_t>& OldPictureBytes() {
  static const std::vector<std::uint8_t> bytes = {'B', 'M', 58, 0,  0, 0, 0, 0,   0,   0,  54,
                                                  0,   0,   0,  40, 0, 0, 0, 'o', 'l', 'd'};
  return bytes;
}

inline void WriteOldPicture(const std::string& path) {
  TMapBytes(0, 0).CutTo(0).Raw(OldPictureBytes()).WriteTo(path);
}

// A Picture must be a valid BMP file, of width x height when those are given.
inline void ExpectFile(const std::string& path, TAfter after, int width = -1, int height = -1) {
  namespace fs = std::filesystem;
  switch (after) {
    case TAfter::Absent:
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
      break;
    case TAfter::Old:
      EXPECT_EQ(ReadFileBytes(path), OldPictureBytes()) << path;
      break;
    case TAfter::Picture: {
      const TPicture picture = ReadPicture(path);
      EXPECT_TRUE(picture.Valid) << path;
      if (width >= 0) {
        EXPECT_EQ(picture.Width, width) << path;
      }
      if (height >= 0) {
        EXPECT_EQ(picture.Height, height) << path;
      }
      break;
    }
    case TAfter::Folder:
      EXPECT_TRUE(fs::is_directory(path)) << path;
      break;
    case TAfter::Link:
      EXPECT_TRUE(fs::is_symlink(path)) << path;
      break;
  }
}

// No scratch file of a write stays behind in folder; scratch files are the
// hidden ".<name>-XXXXXX" beside the output, and the test folders hold no
// other hidden file.
inline void ExpectNoScratchFiles(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().rfind('.', 0), 0u) << entry.path();
}

}  // namespace testing_support
