// Reading a map file into the map model: records by order, fields, short,
// long and empty files, missing paths, and headers the grid cannot hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "map/map_errors.h"
#include "map/umap.h"
#include "support/map_bytes.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/dialogs.h"

namespace {

using testing_support::NumberedMap;
using testing_support::TMapBytes;
using testing_support::TScratchDir;
using umap::TMapData;

// Writes small map files into a scratch folder, loads them with TMapData::LoadMap and checks the
// cells, sizes, messages and exceptions that result. Most tests go through Load, which puts the
// bytes in m.map, reads them into a new map and hands it over. Three outcomes are kept apart: a
// short file still loads and leaves a warning, a missing path shows a dialog and leaves the map as
// it was, and a size the grid cannot hold throws EMapSizeError. Dialogs, notes and warnings
// collect in FDialogs for the length of one test, so loops over cases clear the lists they
// compare.
class LoadMapTest : public ::testing::Test {
 protected:
  std::unique_ptr<TMapData> Load(const TMapBytes& bytes) {
    bytes.WriteTo(FDir / "m.map");
    auto map = std::make_unique<TMapData>();
    map->LoadMap(FDir / "m.map");
    return map;
  }

  static bool AllZero(const TMapData& map) {
    // Walks the whole grid, not just MapWidth x MapHeight, so a stray value in row 0 or past the
    // declared size is found too.
    for (const auto& column : map.Tiles)
      for (const auto& c : column)
        if (c.TileIndex || c.TileSet || c.TreeType) return false;
    return true;
  }

  TScratchDir FDir;
  widgets::TRecordingDialogBackend FDialogs;
  // Must stay below FDialogs, which it is built from: members are made in this order and destroyed
  // in reverse, so the backend outlives its guard.
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
};

// However it is made, also where a map filled with data was freed just
// before: its memory is not handed on.
TEST_F(LoadMapTest, NewMapDataIsZero) {
  const auto expectNew = [](const TMapData& map, const char* how) {
    EXPECT_EQ(map.MapWidth, 0) << how;
    EXPECT_EQ(map.MapHeight, 0) << how;
    EXPECT_EQ(map.MapBitmap, nullptr) << how;
    EXPECT_EQ(map.MiniMapBitmap, nullptr) << how;
    EXPECT_TRUE(AllZero(map)) << how;
    // The OR of the three fields is 0 only if each of them is 0.
    for (const auto& e : map.TreeOffsets) ASSERT_EQ(e.OffsetX | e.OffsetY | e.ImageIndex, 0) << how;
  };
  // Takes the pointer by value, so the filled map is freed by the end of the calling statement,
  // just before expectNew's map is made.
  const auto fillAndFree = [](std::unique_ptr<TMapData> map) {
    for (auto& column : map->Tiles) column.fill({7, 3, 9});
    map->MapWidth = map->MapHeight = 220;
    map->TreeOffsets.fill({1, 2, 3});
  };
  // The second round lets Create follow the freeing of a map made with make_unique, an order the
  // first round does not have.
  for (int round = 0; round < 2; ++round) {
    fillAndFree(TMapData::Create());
    expectNew(*TMapData::Create(), "Create");
    fillAndFree(std::make_unique<TMapData>());
    expectNew(*std::make_unique<TMapData>(), "new");
  }
  const TMapData onTheStack;
  expectNew(onTheStack, "on the stack");
}

TEST_F(LoadMapTest, ExactFilesLoadCellByRecordOrder) {
  // The full grid, a single cell, a single row and a single column; the uneven sizes would show up
  // a swap of width and height.
  for (auto [w, h] :
       {std::pair{3, 2}, std::pair{1, 1}, std::pair{220, 220}, std::pair{7, 1}, std::pair{1, 9}}) {
    auto map = Load(NumberedMap(w, h));
    ASSERT_EQ(map->MapWidth, w);
    ASSERT_EQ(map->MapHeight, h);
    for (int y = 1; y <= h; ++y)
      for (int x = 1; x <= w; ++x) {
        // An index is one byte in the file, so the expected value wraps: cell (220, 220) gives 220
        // + 2200 = 2420, and 2420 % 256 = 116.
        ASSERT_EQ(map->Tile(x, y).TileIndex, (x + 10 * y) % 256) << x << "," << y;
        ASSERT_EQ(map->Tile(x, y).TileSet, y % 4);
        ASSERT_EQ(map->Tile(x, y).TreeType, 255);
      }
    // Nothing outside the loaded area, row 0 included.
    if (w < 220) {
      EXPECT_EQ(map->Tile(w + 1, 1).TileIndex, 0);
    }
    // Row 0 is part of the grid but no record belongs to it, as records start at cell (1, 1).
    for (int x = 1; x <= 220; ++x) ASSERT_EQ(map->Tile(x, 0).TileIndex, 0);
  }
}

TEST_F(LoadMapTest, RecordFieldsAndTileSetModulo4) {
  struct Case {
    std::uint8_t setByte;
    int tileSet;
  };
  // The set byte is reduced modulo 4, so 7 and 255 both give 3 and 4 gives 0. The index 200 and
  // tree type 77 come through unreduced.
  for (const Case c : {Case{3, 3}, Case{4, 0}, Case{7, 3}, Case{255, 3}, Case{0, 0}, Case{1, 1}}) {
    auto map = Load(TMapBytes(1, 1).Cell({200, c.setByte, 77}));
    EXPECT_EQ(map->Tile(1, 1).TileSet, c.tileSet) << int(c.setByte);
    EXPECT_EQ(map->Tile(1, 1).TileIndex, 200);
    EXPECT_EQ(map->Tile(1, 1).TreeType, 77);
  }
}

// 10, 13 and 26 are line feed, carriage return and Ctrl-Z, which a text-mode read may translate or
// take as the end. Each value stands once in each field; as a tile set, 13 gives 1 while 26 and 10
// both give 2.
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
  // The header takes 8 bytes and a record 23, so 8 + 23 + 1 leaves the first byte of record 1. Its
  // index is 2 + 10 = 12, and the missing set byte reads 26, which gives 26 % 4 = 2. With four
  // bytes the true set 1 is there, but the tree type is still missing.
  const Case cases[] = {
      {8 + 23 + 1, (2 + 10) % 256, 2, 26},  // record 1 has its tile index only
      {8 + 23 + 4, (2 + 10) % 256, 1, 26},  // and its tile set
      {8 + 23, 26, 2, 26},                  // record 1 wholly missing
  };
  for (const Case& c : cases) {
    auto map = Load(TMapBytes(full).CutTo(c.size));
    EXPECT_EQ(map->MapWidth, 4);
    EXPECT_EQ(map->Tile(1, 1).TileIndex, 11);
    EXPECT_EQ(map->Tile(2, 1).TileIndex, c.lastIndex) << c.size;
    EXPECT_EQ(map->Tile(2, 1).TileSet, c.lastSet) << c.size;
    EXPECT_EQ(map->Tile(2, 1).TreeType, c.lastTree) << c.size;
    // Record 7, the last of the 4 x 2 map, is missing in each case.
    EXPECT_EQ(map->Tile(4, 2).TileIndex, 26);
    EXPECT_EQ(map->Tile(4, 2).TileSet, 2);
  }
}

TEST_F(LoadMapTest, EmptyAndOneByteFiles) {
  // The header bytes are missing as well and read 26, so an empty file becomes a 26 x 26 map
  // filled with 26. Column 27 lies outside it and stays zero.
  auto empty = Load(TMapBytes(0, 0).CutTo(0));
  EXPECT_EQ(empty->MapWidth, 26);
  EXPECT_EQ(empty->MapHeight, 26);
  EXPECT_EQ(empty->Tile(26, 26).TileIndex, 26);
  EXPECT_EQ(empty->Tile(26, 26).TileSet, 2);
  EXPECT_EQ(empty->Tile(26, 26).TreeType, 26);
  EXPECT_EQ(empty->Tile(27, 1).TileIndex, 0);

  // The one byte present is the width; the height is missing and reads 26.
  auto one = Load(TMapBytes(3, 0).CutTo(1));
  EXPECT_EQ(one->MapWidth, 3);
  EXPECT_EQ(one->MapHeight, 26);
  EXPECT_EQ(one->Tile(3, 26).TileIndex, 26);
}

TEST_F(LoadMapTest, TrailingBytesHaveNoEffect) {
  // The 24 extra bytes are enough for one more 23-byte record, so a reader that ran on past the
  // fourth would have data to store.
  auto map = Load(NumberedMap(2, 2).Raw(
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
  EXPECT_EQ(map->Tile(3, 1).TileIndex, 0);
  EXPECT_EQ(map->Tile(1, 3).TileIndex, 0);
  EXPECT_EQ(map->Tile(2, 2).TileIndex, 22);
}

TEST_F(LoadMapTest, HeightZeroReadsOneRecordIntoCell11) {
  // Height 0 still reads one record, and width 0 is accepted with it, although width 0 with a
  // height of 1 or more is refused. The second record, 98, must not reach cell (2, 1).
  for (int width : {5, 0}) {
    auto map = Load(TMapBytes(width, 0).Cell({99, 1, 3}).Cell({98, 1, 3}));
    EXPECT_EQ(map->MapWidth, width);
    EXPECT_EQ(map->MapHeight, 0);
    EXPECT_EQ(map->Tile(1, 1).TileIndex, 99);
    EXPECT_EQ(map->Tile(2, 1).TileIndex, 0);
  }
}

TEST_F(LoadMapTest, MissingPathsShowTheMessageAndChangeNothing) {
  // A folder is missing as a map too, and a note says what is there instead.
  const std::string folder = FDir.Path().string();
  struct Case {
    std::string path;
    std::vector<std::string> notes;
  };
  for (const Case& c : {Case{FDir / "nothing.map", {}},
                        Case{folder, {"Map file \"" + folder + "\" is a folder, not a file"}},
                        Case{std::string(), {}}}) {
    // The backend is shared by the three cases, and each expects exactly one dialog and its own
    // notes.
    FDialogs.Dialogs.clear();
    FDialogs.Notes.clear();
    TMapData map;
    map.LoadMap(c.path);
    ASSERT_EQ(FDialogs.Dialogs.size(), 1u) << c.path;
    EXPECT_EQ(FDialogs.Dialogs[0].Text,
              "Can't load map file: \"" + c.path + "\" : File does not exist!");
    EXPECT_EQ(FDialogs.Dialogs[0].Type, widgets::mtInformation);
    EXPECT_EQ(FDialogs.Notes, c.notes);
    EXPECT_EQ(map.MapWidth, 0);
    EXPECT_TRUE(AllZero(map));
  }
}

TEST_F(LoadMapTest, AMapThatEndsEarlyIsWarnedOf) {
  // Whole records the file holds against those the header asks for; a cut
  // record does not count, bytes after the last record are no damage.
  const std::string kRest = " header asks for; the missing bytes read as 26";
  struct Case {
    const char* name;
    TMapBytes bytes;
    std::string warning;  // empty for none
  };
  // Only whole records count: one byte short of 20 records is 19, and 23 + 22 bytes after the
  // header is 1, with "record" in the singular. The empty file asks for 26 x 26 = 676, and height
  // 0 asks for 1 record, not 0.
  const Case cases[] = {
      {"complete", NumberedMap(5, 4), ""},
      {"extra bytes", NumberedMap(5, 4).Raw({1, 2, 3}), ""},
      {"one record cut", TMapBytes(NumberedMap(5, 4)).CutTo(8 + 23 * 20 - 1),
       "holds 19 whole cell records of the 20 that its 5 x 4" + kRest},
      {"one whole record", TMapBytes(NumberedMap(5, 4)).CutTo(8 + 23 + 22),
       "holds 1 whole cell record of the 20 that its 5 x 4" + kRest},
      {"header only", TMapBytes(5, 4),
       "holds 0 whole cell records of the 20 that its 5 x 4" + kRest},
      {"empty file", TMapBytes(0, 0).CutTo(0),
       "holds 0 whole cell records of the 676 that its 26 x 26" + kRest},
      {"height 0 with its record", TMapBytes(5, 0).Cell({1, 2, 3}), ""},
      {"height 0 without it", TMapBytes(5, 0),
       "holds 0 whole cell records of the 1 that its 5 x 0" + kRest},
  };
  for (const Case& c : cases) {
    FDialogs.Warnings.clear();
    auto map = Load(c.bytes);
    const std::vector<std::string> expected =
        c.warning.empty()
            ? std::vector<std::string>{}
            : std::vector<std::string>{"Map file \"" + FDir / "m.map" + "\" " + c.warning};
    EXPECT_EQ(FDialogs.Warnings, expected) << c.name;
    // A short file is reported as a warning and never as a dialog. Dialogs is not cleared between
    // cases, so one from an earlier case would fail here too.
    EXPECT_TRUE(FDialogs.Dialogs.empty()) << c.name;
  }
}

TEST(MapNames, StandardInputIsNamedNeverDash) {
  EXPECT_EQ(umap::MapName("-"), "the map on standard input");
  // Only the bare "-" means standard input; "./-" names a file called "-".
  EXPECT_EQ(umap::MapName("./-"), "map file \"./-\"");
  EXPECT_EQ(umap::MapNameCapitalised("-"), "The map on standard input");
  EXPECT_EQ(umap::MapNameCapitalised("w.map"), "Map file \"w.map\"");
  try {
    umap::CheckMapSize("-", 221, 1);
    ADD_FAILURE() << "not refused";
  } catch (const umap::EMapSizeError& e) {
    EXPECT_STREQ(e.what(),
                 "The map on standard input is 221 x 1 cells; the largest supported map is 220 x "
                 "220");
  }
}

TEST_F(LoadMapTest, HeadersTheGridCannotHoldAreRefused) {
  struct Case {
    int w, h;
    const char* reason;
  };
  // One past the limit in either direction is refused, and so is width 0 once the height is above
  // 0.
  for (const Case& c : {Case{221, 1, "largest supported map is 220 x 220"}, Case{1, 221, "largest"},
                        Case{255, 255, "largest"}, Case{0, 1, "at least one column"},
                        Case{0, 200, "at least one column"}}) {
    try {
      Load(TMapBytes(c.w, c.h));
      ADD_FAILURE() << c.w << " x " << c.h << " loaded";
    } catch (const umap::EMapSizeError& e) {
      const std::string text = e.what();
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
  // Each added folder name has 60 characters, so only the path as a whole is long, not a single
  // name in it.
  std::filesystem::create_directories(folder);
  NumberedMap(2, 2).WriteTo(folder + "/m.map");
  TMapData map;
  map.LoadMap(folder + "/m.map");
  EXPECT_EQ(map.MapWidth, 2);
  EXPECT_EQ(map.Tile(2, 2).TileIndex, 22);
}

}  // namespace
