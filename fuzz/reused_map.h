#pragma once

// One map model for the whole process, handed to each input as a new one.
// A new TMapData costs a memset of its 583 KB grid and the page faults of
// memory the sanitizers' allocator maps afresh each time: most of an input's
// time, where the input's file reaches a few cells.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "map/umap.h"

namespace fuzzing {

class TReusedMap {
 public:
  TReusedMap() : FMap(std::make_unique<umap::TMapData>()) {}
  TReusedMap(const TReusedMap&) = delete;
  TReusedMap& operator=(const TReusedMap&) = delete;

  // The map for one input, whose map file holds the size bytes at file; it
  // is as new, and made so again when the input ends.
  class TForInput {
   public:
    TForInput(TReusedMap& reused, const std::uint8_t* file, std::size_t size)
        : FMap(*reused.FMap), FFile(file), FSize(size) {}
    TForInput(const TForInput&) = delete;
    TForInput& operator=(const TForInput&) = delete;
    ~TForInput() { Renew(); }

    umap::TMapData& operator*() const { return FMap; }
    umap::TMapData* operator->() const { return &FMap; }

   private:
    // Clears the cells the file's header lets the reader reach: its columns
    // by its rows, one cell of a map without rows, as the reader stores them
    // (fuzz_map_read checks that it stores nothing else, and that a refused
    // header stores nothing at all). Bytes past the end read as 26.
    __attribute__((no_sanitize("coverage"))) void Renew() {
      const int width = FSize > 0 ? FFile[0] : 26, height = FSize > 4 ? FFile[4] : 26;
      const int columns = std::min(std::max(width, 1), umap::kMaxColumns);
      const int rows = std::min(std::max(height, 1), umap::kMaxRows);
      for (int x = 1; x <= columns; ++x) std::fill_n(&FMap.Tile(x, 0), rows + 1, umap::TMapTile{});
      FMap.MapWidth = 0;
      FMap.MapHeight = 0;
      FMap.MapBitmap.reset();
      FMap.MiniMapBitmap.reset();
      FMap.TreeOffsets = {};
    }

    umap::TMapData& FMap;
    const std::uint8_t* FFile;
    std::size_t FSize;
  };

 private:
  std::unique_ptr<umap::TMapData> FMap;
};

}  // namespace fuzzing
