/*
 * Writes map files into a scratch folder, loads them with LoadMap and compares the resulting cells
 * with the bytes written. The expected cells follow from the byte builder's numbering, so a record
 * read into the wrong cell shows a wrong index. Short files are legal and read as if padded with
 * the byte 26. Refusals come in two forms: a path that is no file shows a dialog and leaves the
 * map alone, while a size the grid cannot hold raises EMapSizeError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "map/map_errors.h"
#include "map/umap.h"
#include "support/map_bytes.h"
#include "support/state_guards.h"
#include "widgets/dialogs.h"

namespace {

using testing_support::NumberedMap;
using testing_support::TMapBytes;
using testing_support::TScratchDir;
using umap::TMapData;

// FDialogs precedes its guard because the guard is built from it and has to be destroyed first.
class LoadMapTest : public ::testing::Test {
 protected:
  std::unique_ptr<TMapData> Load(const TMapBytes& bytes) {
    // Each load in a test reuses the same file name, so the bytes of the previous case are
    // replaced.
    bytes.WriteTo(FDir / "m.map");
    // A new map for each load: the checks that cells outside the loaded area are 0 rely on no
    // earlier load having filled them.
    auto map = std::make_unique<TMapData>();
    map->LoadMap(FDir / "m.map");
    return map;
  }

  // Walks the whole grid, not just MapWidth by MapHeight, so it also sees a stray write while both
  // sizes are still 0.
  static bool AllZero(const TMapData& map) {
    for (const auto& column : map.Tiles)
      for (const auto& c : column)
        if (c.TileIndex || c.TileSet || c.TreeType) return false;
    return true;
  }

  TScratchDir FDir;
  widgets::TRecordingDialogBackend FDialogs;
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
};

TEST_F(LoadMapTest, NewMapDataIsZero) {
  TMapData map;
  EXPECT_EQ(map.MapWidth, 0);
  EXPECT_EQ(map.MapHeight, 0);
  EXPECT_EQ(map.MapBitmap, nullptr);
  EXPECT_EQ(map.MiniMapBitmap, nullptr);
  EXPECT_TRUE(AllZero(map));
  // The bitwise or of the three numbers is 0 only if each of them is 0.
  for (const auto& e : map.TreeOffsets) EXPECT_EQ(e.OffsetX | e.OffsetY | e.ImageIndex, 0);
}

// Records run along a row before the next row starts. The uneven sizes would expose swapped
// columns and rows, and 220 x 220 is the largest map accepted. Cell (3, 2) must hold 3 + 20 = 23.
TEST_F(LoadMapTest, ExactFilesLoadCellByRecordOrder) {
  for (auto [w, h] :
       {std::pair{3, 2}, std::pair{1, 1}, std::pair{220, 220}, std::pair{7, 1}, std::pair{1, 9}}) {
    auto map = Load(NumberedMap(w, h));
    ASSERT_EQ(map->MapWidth, w);
    ASSERT_EQ(map->MapHeight, h);
    for (int y = 1; y <= h; ++y)
      for (int x = 1; x <= w; ++x) {
        ASSERT_EQ(map->Tile(x, y).TileIndex, (x + 10 * y) % 256) << x << "," << y;
        ASSERT_EQ(map->Tile(x, y).TileSet, y % 4);
        ASSERT_EQ(map->Tile(x, y).TreeType, 255);
      }
    // Nothing outside the loaded area, row 0 included.
    if (w < 220) {
      // Looks one column past the loaded area, which a map of the full 220 columns does not have.
      EXPECT_EQ(map->Tile(w + 1, 1).TileIndex, 0);
    }
    for (int x = 1; x <= 220; ++x) ASSERT_EQ(map->Tile(x, 0).TileIndex, 0);
  }
}

// The set byte is reduced modulo 4, so 7 and 255 both give 3 and 4 gives 0. The index 200 and the
// tree type 77 must come through unreduced.
TEST_F(LoadMapTest, RecordFieldsAndTileSetModulo4) {
  struct Case {
    std::uint8_t setByte;
    int tileSet;
  };
  for (const Case c : {Case{3, 3}, Case{4, 0}, Case{7, 3}, Case{255, 3}, Case{0, 0}, Case{1, 1}}) {
    auto map = Load(TMapBytes(1, 1).Cell({200, c.setByte, 77}));
    EXPECT_EQ(map->Tile(1, 1).TileSet, c.tileSet) << int(c.setByte);
    EXPECT_EQ(map->Tile(1, 1).TileIndex, 200);
    EXPECT_EQ(map->Tile(1, 1).TreeType, 77);
  }
}

// 10, 13 and 26 are line feed, carriage return and the old end-of-text mark, which a file read in
// text mode may translate or stop at. As set bytes they give 10 % 4 = 2, 13 % 4 = 1 and 26 % 4 =
// 2.
TEST_F(LoadMapTest, ControlBytesAreOrdinaryValues) {
  auto map = Load(TMapBytes(3, 1).Cell({10, 13, 26}).Cell({13, 26, 10}).Cell({26, 10, 13}));
  EXPECT_EQ(map->Tile(1, 1).TileIndex, 10);
  EXPECT_EQ(map->Tile(1, 1).TileSet, 1);
  EXPECT_EQ(map->Tile(1, 1).TreeType, 26);
  EXPECT_EQ(map->Tile(2, 1).TileIndex, 13);
  EXPECT_EQ(map->Tile(2, 1).TileSet, 2);
  EXPECT_EQ(map->Tile(3, 1).TileIndex, 26);
  EXPECT_EQ(map->Tile(3, 1).TileSet, 2);
  EXPECT_EQ(map->Tile(3, 1).TreeType, 13);
}

TEST_F(LoadMapTest, BytesPastTheEndReadAs26) {
  // Missing records read 26, 2, 26; a cut record keeps the bytes present.
  const auto full = NumberedMap(4, 2);
  struct Case {
    std::size_t size;
    int lastIndex, lastSet, lastTree;  // of cell (2, 1), record 1
  };
  // The header takes 8 bytes and a record 23, so record 1 starts at byte 31. A file of 32 bytes
  // still holds its index, 12, but its set byte reads 26, hence 26 % 4 = 2. With 35 bytes the
  // stored set 1 is there too, and just the tree type is missing.
  const Case cases[] = {
      {8 + 23 + 1, (2 + 10) % 256, 2, 26},  // record 1 has its tile index only
      {8 + 23 + 4, (2 + 10) % 256, 1, 26},  // and its tile set
      {8 + 23, 26, 2, 26},                  // record 1 wholly missing
  };
  for (const Case& c : cases) {
    // Cuts a copy, so that full keeps its length for the next case.
    auto map = Load(TMapBytes(full).CutTo(c.size));
    EXPECT_EQ(map->MapWidth, 4);
    EXPECT_EQ(map->Tile(1, 1).TileIndex, 11);
    EXPECT_EQ(map->Tile(2, 1).TileIndex, c.lastIndex) << c.size;
    EXPECT_EQ(map->Tile(2, 1).TileSet, c.lastSet) << c.size;
    EXPECT_EQ(map->Tile(2, 1).TreeType, c.lastTree) << c.size;
    // Cell (4, 2) is record 4 + 3 = 7, past the end in each of the three cases.
    EXPECT_EQ(map->Tile(4, 2).TileIndex, 26);
    EXPECT_EQ(map->Tile(4, 2).TileSet, 2);
  }
}

TEST_F(LoadMapTest, EmptyAndOneByteFiles) {
  // With no header at all, both sizes read 26, so a 26 x 26 area is filled from missing bytes and
  // column 27 stays 0.
  auto empty = Load(TMapBytes(0, 0).CutTo(0));
  EXPECT_EQ(empty->MapWidth, 26);
  EXPECT_EQ(empty->MapHeight, 26);
  EXPECT_EQ(empty->Tile(26, 26).TileIndex, 26);
  EXPECT_EQ(empty->Tile(26, 26).TileSet, 2);
  EXPECT_EQ(empty->Tile(26, 26).TreeType, 26);
  EXPECT_EQ(empty->Tile(27, 1).TileIndex, 0);

  // The one byte present is the width; the height already lies past the end and reads 26.
  auto one = Load(TMapBytes(3, 0).CutTo(1));
  EXPECT_EQ(one->MapWidth, 3);
  EXPECT_EQ(one->MapHeight, 26);
  EXPECT_EQ(one->Tile(3, 26).TileIndex, 26);
}

TEST_F(LoadMapTest, TrailingBytesHaveNoEffect) {
  // 24 bytes are more than one further record of 23, so a reader that did not stop after width
  // times height records would find a whole one here.
  auto map = Load(NumberedMap(2, 2).Raw(
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
  EXPECT_EQ(map->Tile(3, 1).TileIndex, 0);
  EXPECT_EQ(map->Tile(1, 3).TileIndex, 0);
  EXPECT_EQ(map->Tile(2, 2).TileIndex, 22);
}

// A height of 0 still consumes one record, even when the width is 0 too. The second record, with
// index 98, must not be read into a cell. A width of 0 is accepted here, whereas with a height
// above 0 it is refused.
TEST_F(LoadMapTest, HeightZeroReadsOneRecordIntoCell11) {
  for (int width : {5, 0}) {
    auto map = Load(TMapBytes(width, 0).Cell({99, 1, 3}).Cell({98, 1, 3}));
    EXPECT_EQ(map->MapWidth, width);
    EXPECT_EQ(map->MapHeight, 0);
    EXPECT_EQ(map->Tile(1, 1).TileIndex, 99);
    EXPECT_EQ(map->Tile(2, 1).TileIndex, 0);
  }
}

TEST_F(LoadMapTest, MissingPathsShowTheMessageAndChangeNothing) {
  const std::string missing = FDir / "nothing.map";
  // A missing file, a folder and an empty path are treated alike: one information dialog, no
  // exception, and the map unchanged.
  for (const std::string& path : {missing, FDir.Path().string(), std::string()}) {
    FDialogs.Dialogs.clear();
    TMapData map;
    map.LoadMap(path);
    ASSERT_EQ(FDialogs.Dialogs.size(), 1u) << path;
    EXPECT_EQ(FDialogs.Dialogs[0].Text,
              "Can't load map file: \"" + path + "\" : File does not exist!");
    EXPECT_EQ(FDialogs.Dialogs[0].Type, widgets::mtInformation);
    EXPECT_EQ(map.MapWidth, 0);
    EXPECT_TRUE(AllZero(map));
  }
}

// Exceeding 220 on one axis is enough for a refusal. The reason is searched for as a part of the
// message, so the shorter text "largest" matches the same wording.
TEST_F(LoadMapTest, HeadersTheGridCannotHoldAreRefused) {
  struct Case {
    int w, h;
    const char* reason;
  };
  for (const Case& c : {Case{221, 1, "largest supported map is 220 x 220"}, Case{1, 221, "largest"},
                        Case{255, 255, "largest"}, Case{0, 1, "at least one column"},
                        Case{0, 200, "at least one column"}}) {
    try {
      Load(TMapBytes(c.w, c.h));
      ADD_FAILURE() << c.w << " x " << c.h << " loaded";
    } catch (const umap::EMapSizeError& e) {
      const std::string text = e.what();
      // Builds the part of the message that names the file and its declared size, ending for
      // instance in m.map" is 221 x 1. The opening quote goes in at the front and the closing one
      // comes with the text appended next.
      std::string declared = FDir / "m.map";
      declared.insert(0, 1, '"');
      declared += "\" is " + std::to_string(c.w) + " x " + std::to_string(c.h);
      EXPECT_NE(text.find(declared), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
}

TEST_F(LoadMapTest, LongPathIsOpenedWhole) {
  // A path past 255 characters names exactly the file that was tested.
  std::string folder = FDir.Path().string();
  while (folder.size() < 300) folder += "/" + std::string(60, 'd');
  // Each step added 61 characters, a slash and a 60-character name, so the path exceeds 255 while
  // each single name stays short enough for common file systems.
  std::filesystem::create_directories(folder);
  NumberedMap(2, 2).WriteTo(folder + "/m.map");
  TMapData map;
  map.LoadMap(folder + "/m.map");
  EXPECT_EQ(map.MapWidth, 2);
  EXPECT_EQ(map.Tile(2, 2).TileIndex, 22);
}

}  // namespace
