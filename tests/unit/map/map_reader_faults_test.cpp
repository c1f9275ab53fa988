// Map files that pass the existence test and then cannot be opened: gone,
// renamed away and back, between the test and the open.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <thread>
#include <tuple>

#include "base/errors/errors.h"
#include "base/errors/io_error.h"
#include "base/errors/system_error.h"
#include "map/map_errors.h"
#include "map/umap.h"
#include "support/files_after.h"
#include "support/map_bytes.h"
#include "support/platform_files.h"
#include "unit/map/unreadable_map.h"
#include "widgets/dialogs.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::NumberedMap;
using testing_support::ReadFileBytes;
using testing_support::TScratchDir;
using umap::TMapData;

TEST_F(UnreadableMap, AFileThatComesAndGoesIsLoadedReportedMissingOrNotFound) {
  // The map is renamed away and back while it is loaded over and over. Each
  // load either reads it whole, finds it missing before the open (the
  // message), or loses it between the test and the open (the I/O error).
  NumberedMap(4, 3).WriteTo(FDir / "m.map");
  // Where files are opened without sharing, a map opened while it is being
  // renamed is a sharing violation.
  const bool sharingModes = testing_support::THeldOpen(FDir / "m.map").Held();
  const std::string path = FDir / "m.map", away = FDir / "away.map";
  struct TFlipper {
    TFlipper(const std::string& a, const std::string& b)
        : Thread([this, a, b] {
            // Each name is held for 2 ms, longer than a load takes: under
            // Wine a load (about 1.8 ms) straddled a rename nearly every
            // time when they came back to back, and some runs never found
            // the map whole in 5 s. Loads still fall across renames.
            while (!Stop) {
              std::error_code ignored;
              fs::rename(a, b, ignored);
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
              fs::rename(b, a, ignored);
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
          }) {}
    ~TFlipper() {
      Stop = true;
      Thread.join();
    }
    std::atomic<bool> Stop{false};
    std::thread Thread;
  } flipper(path, away);
  int loaded = 0, missing = 0, notFound = 0;
  // Until both outcomes have been met, for 700 ms at least and 5 s at most:
  // where a load walks its path name by name twice (Windows under Wine) it
  // rarely falls between two renames.
  const auto start = std::chrono::steady_clock::now();
  const auto enough = start + std::chrono::milliseconds(700),
             until = start + std::chrono::seconds(5);
  for (auto now = start; now < until && (now < enough || loaded == 0 || missing + notFound == 0);
       now = std::chrono::steady_clock::now()) {
    FDialogs.Dialogs.clear();
    auto map = std::make_unique<TMapData>();
    const std::string error = LoadError(*map, path);
    if (!error.empty() && error == "Access denied" && sharingModes) {
      ++notFound;  // opened while the rename had it: Windows' sharing violation
    } else if (!error.empty()) {
      ASSERT_EQ(error, "File not found");
      ASSERT_EQ(map->MapWidth, 0);
      ++notFound;
    } else if (!FDialogs.Dialogs.empty()) {
      ASSERT_EQ(FDialogs.Dialogs[0].Text,
                "Can't load map file: \"" + path + "\" : File does not exist!");
      ASSERT_EQ(map->MapWidth, 0);
      ++missing;
    } else {
      ASSERT_EQ(map->MapWidth, 4);
      ASSERT_EQ(map->MapHeight, 3);
      ASSERT_EQ(map->Tile(4, 3).TileIndex, 34);
      ++loaded;
    }
  }
  RecordProperty("loaded", loaded);
  RecordProperty("missing", missing);
  RecordProperty("not_found", notFound);
  // The file is away about half the time: both outcomes must have been met,
  // or the loads above never raced the renames.
  EXPECT_GT(loaded, 0) << "never loaded";
  EXPECT_GT(missing + notFound, 0) << "never found away";
}

}  // namespace
