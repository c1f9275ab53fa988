// The stored image-list data: its layout, reading it on first use (from
// several threads at once), malformed data, the palette and Kelvane's lists,
// the index of a stream's lists and the table of its images decoded.
#include "imaging/formats/image_list_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "assets/form_stream.h"
#include "base/errors/errors.h"
#include "base/rtl/component_stream.h"
#include "imaging/formats/decoded_images.h"
#include "imaging/formats/xpm.h"

namespace {

using base::EReadError;
using imaging::ReadImageListData;
using imaging::TImageList;
using imaging::WriteImageListData;

const std::string kTile =
    "/* XPM */\nstatic char *[] = {\n/* columns rows colors chars-per-pixel */\n\"2 1 2 1\",\n"
    "\"a c #111122223333\",\n\"b c gold\",\n/* pixels */\n\"ab\"\n};\n";
const std::string kSprite =
    "/* XPM */\nstatic char *graphic[] = {\n\"1 2 2 1\",\n\"a c None\",\n\"b c "
    "#635737\",\n\"a\",\n\"b\"};\n";

std::uint32_t U32At(std::span<const std::uint8_t> data, std::size_t at) {
  return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
         std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
}

TEST(ImageListData, LayoutIsHeaderThenLengthPrefixedDocuments) {
  const std::vector<std::uint8_t> data = WriteImageListData(200, 300, {kTile, kSprite});
  ASSERT_EQ(data.size(), 14 + 4 + kTile.size() + 4 + kSprite.size());
  EXPECT_EQ(data[0], 'l');
  EXPECT_EQ(data[1], 'i');
  EXPECT_EQ(U32At(data, 2), 2u);
  EXPECT_EQ(U32At(data, 6), 200u);
  EXPECT_EQ(U32At(data, 10), 300u);
  EXPECT_EQ(U32At(data, 14), kTile.size());
  EXPECT_EQ(
      std::string(data.begin() + 18, data.begin() + 18 + static_cast<std::ptrdiff_t>(kTile.size())),
      kTile);
  EXPECT_EQ(U32At(data, 18 + kTile.size()), kSprite.size());
}

TEST(ImageListData, ReadReplacesTheListsImagesInStoredOrder) {
  TImageList list;
  list.Add(std::make_unique<imaging::TBitmap>());
  ReadImageListData(WriteImageListData(200, 300, {kTile, kSprite}), list);
  EXPECT_EQ(list.Width, 200);
  EXPECT_EQ(list.Height, 300);
  ASSERT_EQ(list.Count(), 2);

  const imaging::TBitmap& tile = list.Image(0);
  EXPECT_EQ(tile.Width(), 2);
  EXPECT_EQ(tile.Height(), 1);
  EXPECT_FALSE(tile.HasMask());
  EXPECT_EQ(tile.Pixel(0, 0), 0x112233u);
  EXPECT_EQ(tile.Pixel(1, 0), 0xFFD700u);

  // Each image keeps its own size, whatever the nominal one.
  const imaging::TBitmap& sprite = list.Image(1);
  EXPECT_EQ(sprite.Width(), 1);
  EXPECT_EQ(sprite.Height(), 2);
  EXPECT_TRUE(sprite.PixelTransparent(0, 0));
  EXPECT_FALSE(sprite.PixelTransparent(0, 1));
  EXPECT_EQ(sprite.Pixel(0, 1), 0x635737u);
}

// Read on first use, the list holds the documents until an image is asked
// for: the structure is still checked at once, a document only when used.
TEST(ImageListData, ReadOnFirstUse) {
  const std::vector<std::uint8_t> data = WriteImageListData(16, 16, {kTile, "/* XPM */", kSprite});
  TImageList list;
  ReadImageListData(data, list, imaging::TImageReading::OnFirstUse);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Image(2).Pixel(0, 1), 0x635737u);
  const imaging::TBitmap* first = &list.Image(0);
  EXPECT_EQ(first->Pixel(1, 0), 0xFFD700u);
  EXPECT_EQ(&list.Image(0), first) << "read once, then kept";
  imaging::TBitmap copy;
  list.GetBitmap(2, copy);
  EXPECT_TRUE(copy.PixelTransparent(0, 0));
  // The malformed document fails each time it is used, naming its image.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      list.Image(1);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find("image 1"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(list.Image(3), base::EListError);

  std::vector<std::uint8_t> cut = data;
  cut.pop_back();
  EXPECT_THROW(ReadImageListData(cut, list, imaging::TImageReading::OnFirstUse), EReadError);
}

// Threads that use the same images at once each get the one image read.
TEST(ImageListData, FirstUseFromSeveralThreads) {
  std::vector<std::string> documents(64, kSprite);
  const std::vector<std::uint8_t> data = WriteImageListData(16, 16, documents);
  TImageList list;
  ReadImageListData(data, list, imaging::TImageReading::OnFirstUse);
  std::vector<const imaging::TBitmap*> seen[4];
  {
    std::vector<std::jthread> threads;
    for (auto& mine : seen)
      threads.emplace_back([&list, &mine] {
        for (int i = 0; i < list.Count(); ++i) mine.push_back(&list.Image(i));
      });
  }
  for (const auto& mine : seen) EXPECT_EQ(mine, seen[0]);
  EXPECT_TRUE(list.Image(63).PixelTransparent(0, 0));
}

// Reading many images ahead, on a few threads: every image that reads is
// there afterwards, the same one its use then gets; one that does not read,
// and an index outside the list, raise only at their use, as without it.
TEST(ImageListData, ReadAheadReadsWhatReadsAndLeavesErrorsToTheirUse) {
  std::vector<std::string> documents(100, kSprite);
  documents[37] = "/* XPM */";
  const std::vector<std::uint8_t> data = WriteImageListData(16, 16, documents);
  const std::vector<std::uint8_t> tiles =
      WriteImageListData(16, 16, std::vector<std::string>(30, kTile));
  TImageList list, other;
  ReadImageListData(data, list, imaging::TImageReading::OnFirstUse);
  ReadImageListData(tiles, other, imaging::TImageReading::OnFirstUse);
  std::vector<imaging::TImageWanted> wanted;
  for (int i = 0; i < list.Count(); ++i) wanted.push_back({&list, i});
  for (int i = 0; i < other.Count(); ++i) wanted.push_back({&other, i});
  wanted.push_back({&list, 100});
  wanted.push_back({&other, -1});
  EXPECT_NO_THROW(imaging::ReadAhead(wanted));
  for (int i = 0; i < list.Count(); ++i) {
    if (i == 37) continue;
    EXPECT_TRUE(list.Image(i).PixelTransparent(0, 0)) << i;
  }
  EXPECT_EQ(other.Image(29).Pixel(1, 0), 0xFFD700u);
  try {
    list.Image(37);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("image 37"), std::string::npos) << e.what();
  }
  EXPECT_THROW(list.Image(100), base::EListError);
}

// The images a list reads live in memory of the list's own. A copy taken out
// of the list keeps its pixels after the list is gone, however much is
// allocated and read after it.
TEST(ImageListData, ACopyOfAnImageOutlivesItsList) {
  imaging::TBitmap tile, sprite;
  {
    const std::vector<std::uint8_t> data = WriteImageListData(16, 16, {kTile, kSprite});
    TImageList list;
    ReadImageListData(data, list, imaging::TImageReading::OnFirstUse);
    list.GetBitmap(0, tile);
    list.GetBitmap(1, sprite);
  }
  std::vector<std::unique_ptr<TImageList>> later;
  const std::vector<std::string> many(300, kTile);
  for (int i = 0; i < 20; ++i) {
    later.push_back(std::make_unique<TImageList>());
    ReadImageListData(WriteImageListData(16, 16, many), *later.back());
  }
  EXPECT_EQ(tile.Pixel(0, 0), 0x112233u);
  EXPECT_EQ(tile.Pixel(1, 0), 0xFFD700u);
  EXPECT_TRUE(sprite.PixelTransparent(0, 0));
  EXPECT_FALSE(sprite.PixelTransparent(0, 1));
  EXPECT_EQ(sprite.Pixel(0, 1), 0x635737u);
  ASSERT_EQ(sprite.OpaqueRuns().size(), 1u);
  EXPECT_EQ(sprite.OpaqueRuns()[0].Row, 1);
}

TEST(ImageListData, AListWithoutImages) {
  const std::vector<std::uint8_t> data = WriteImageListData(32, 32, {});
  EXPECT_EQ(data.size(), 14u);
  TImageList list;
  list.Add(std::make_unique<imaging::TBitmap>());
  ReadImageListData(data, list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Width, 32);
}

TEST(ImageListData, RejectsMalformedData) {
  const std::vector<std::uint8_t> good = WriteImageListData(16, 16, {kTile, kSprite});
  auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> d = good;
    d[at] = value;
    return d;
  };
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<std::uint8_t> badDocument = good;
  badDocument[18 + kTile.size() + 4 + kSprite.find("None")] = 'X';
  std::vector<std::uint8_t> hugeWidth = changed(9, 0x80);

  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Data;
  };
  const TCase cases[] = {
      {"wrong signature", changed(0, 'L')},
      {"more images announced", changed(2, 3)},
      {"a huge image count", changed(5, 0xFF)},
      {"a nominal width beyond int", hugeWidth},
      {"a record longer than the data", changed(17, 0x01)},
      {"a trailing byte", trailing},
      {"a malformed document", badDocument},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImageList list;
    EXPECT_THROW(ReadImageListData(c.Data, list), EReadError);
  }
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::vector<std::uint8_t> cut(good.begin(),
                                        good.begin() + static_cast<std::ptrdiff_t>(n));
    TImageList list;
    EXPECT_THROW(ReadImageListData(cut, list), EReadError) << n;
  }
}

TEST(ImageListData, ADocumentErrorNamesTheImage) {
  TImageList list;
  try {
    ReadImageListData(WriteImageListData(16, 16, {kTile, kTile, "/* XPM */"}), list);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("image 2"), std::string::npos) << e.what();
  }
}

// The minimap palette as the program embeds it.

// Entry n is the colour of image n.
constexpr std::uint32_t kPalette[256] = {
    0x657404, 0x5E6903, 0x68740D, 0x6C7A00, 0x4D7EB0, 0x6A7E03, 0x6B8004, 0xC16711,  // 0
    0x586701, 0x5A6802, 0x617FBB, 0x5B6602, 0x44787D, 0x5A6104, 0x5D5D07, 0x966431,  // 8
    0x71670C, 0x75690A, 0x5B6902, 0x5E6C03, 0x5E5323, 0x5A4F1D, 0x437EA5, 0x44797B,  // 16
    0x68603D, 0x7C6F46, 0x7A7309, 0x92860C, 0xA78812, 0xB98417, 0xB78217, 0xA2823A,  // 24
    0xA98B42, 0xA28643, 0x60590A, 0x554911, 0x534812, 0x574C16, 0x5B4E17, 0x60511A,  // 32
    0x4B4609, 0x4D4709, 0x4E4809, 0x514D08, 0x3D7FAB, 0x9595FE, 0x8A88CD, 0x80768F,  // 40
    0x477B36, 0x80778E, 0x362709, 0x736B63, 0x8983B6, 0x5A410F, 0x796443, 0x5B520D,  // 48
    0x626607, 0x5D590B, 0x584E0F, 0xE2DA95, 0xE2DA95, 0xE2DA95, 0xE2DA95, 0xE2DA95,  // 56
    0x72655F, 0x7C7080, 0x6C7206, 0x6F6D08, 0x746C0A, 0x767917, 0x8D7F2C, 0x998237,  // 64
    0x6B7306, 0x737307, 0x787408, 0x82790A, 0x897E0B, 0x8F830C, 0x99860E, 0xA08710,  // 72
    0xA58812, 0xAD8714, 0xB18515, 0xB68417, 0x646B06, 0x626206, 0x615C08, 0x5D540C,  // 80
    0x594F0E, 0x574B10, 0x616506, 0x595709, 0x524C0A, 0x7B7A09, 0x90800E, 0xA18611,  // 88
    0x675F09, 0x6D640A, 0x74690A, 0xAE8935, 0xB38727, 0xB7851C, 0xA08931, 0x9A8821,  // 96
    0x958613, 0x3F5D39, 0x44481C, 0x4A4010, 0xA2843B, 0x93742C, 0x775816, 0x755E1C,  // 104
    0x8D6F28, 0x9C7C33, 0x487B45, 0x487C57, 0x9E8A48, 0x878751, 0x668360, 0x477C64,  // 112
    0x5B7617, 0x507726, 0x4A7931, 0x6B7232, 0x6C7A48, 0x66773D, 0x56856F, 0x56856E,  // 120
    0x524F1D, 0x4B4327, 0x494024, 0x473F24, 0x675E3C, 0x525119, 0x4B4327, 0x4C4326,  // 128
    0x4F4629, 0x615735, 0x5A5920, 0x626B0E, 0x5E6119, 0x5C5C1C, 0x4F6A4E, 0x516E52,  // 136
    0x6B624E, 0x6E634E, 0x706549, 0x776945, 0x6E5117, 0x6B501C, 0x715727, 0x775E30,  // 144
    0x4F4515, 0x473D13, 0x3C3512, 0x342F14, 0x62594D, 0x56503D, 0x57503A, 0x635B4B,  // 152
    0x6F5012, 0x6D4F11, 0x7A5817, 0x785716, 0x845E17, 0x0D0A02, 0x857B94, 0x5C480E,  // 160
    0x676307, 0x93742C, 0x846E0C, 0x7B727C, 0x676C23, 0x917C47, 0x827724, 0x5D522A,  // 168
    0x67643D, 0x766A4C, 0x72683F, 0x635B41, 0x697413, 0xA28644, 0x8F8315, 0x594D1C,  // 176
    0x6E560C, 0x775816, 0x72570D, 0x6B4D0E, 0x676F05, 0xA2843B, 0x8E7F0C, 0x57480F,  // 184
    0x467C6B, 0x427764, 0x2D6755, 0x525224, 0x418461, 0x675521, 0x818362, 0x4B4C33,  // 192
    0x4F8C71, 0x4F4837, 0x6A613D, 0x8D8CDD, 0x9190ED, 0x9494F8, 0x6E6643, 0x6C5D32,  // 200
    0x457A6A, 0x467B6B, 0x4F8B70, 0x4F8B70, 0x8783BA, 0x8986C7, 0x7A5C26, 0x675521,  // 208
    0xA1C7B3, 0xB5D3BF, 0xD4F8EB, 0xDDF8ED, 0x837CA4, 0x8A6829, 0x7A5C29, 0x716133,  // 216
    0x94B39B, 0xBFCBB7, 0xC5DCCA, 0xC5E2D1, 0xA2BCA1, 0xC4DBCA, 0x7DB098, 0x0C0904,  // 224
    0x9AC7B3, 0x91C7B3, 0x5B765F, 0x467F69, 0x467E68, 0x5C7A63, 0x617145, 0x627449,  // 232
    0x457A69, 0x527842, 0x747C1C, 0x8B810E, 0x447A67, 0x000000, 0xBD8939, 0x665636,  // 240
    0xE2DA95, 0xE2DA95, 0xE2DA95, 0xE2DA95, 0xE2DA95, 0xE2DA95, 0xE2DA95, 0xE2DA95,  // 248
};

// "#" and each 8-bit channel written twice: 0x657404 is "#656574740404".
std::string DoubledHex(std::uint32_t colour) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex = "#";
  for (int shift : {16, 8, 0}) {
    const unsigned byte = (colour >> shift) & 0xFF;
    hex += {kDigits[byte >> 4], kDigits[byte & 0xF], kDigits[byte >> 4], kDigits[byte & 0xF]};
  }
  return hex;
}

const base::TStreamComponent& EmbeddedForm() {
  static const base::TStreamComponent root = base::ReadComponentStream(EmbeddedFormStream());
  return root;
}

// The stored data of one list of the embedded form, empty when there is none.
std::span<const std::uint8_t> EmbeddedListData(const std::string& list) {
  for (const base::TStreamComponent& c : EmbeddedForm().Children)
    if (c.Name == list)
      for (const base::TStreamProperty& p : c.Properties)
        if (p.Name == "Bitmap") return p.Value.Binary;
  ADD_FAILURE() << "no " << list << ".Bitmap in the form stream";
  return {};
}

std::span<const std::uint8_t> EmbeddedPaletteData() {
  return EmbeddedListData("ilMiniMapTiles");
}

// Document n of stored list data; empty when the data is too short.
std::string_view StoredDocument(std::span<const std::uint8_t> data, int n) {
  std::size_t at = 14;
  for (int i = 0;; ++i) {
    if (at + 4 > data.size() || U32At(data, at) > data.size() - at - 4) return {};
    if (i == n) return {reinterpret_cast<const char*>(data.data() + at + 4), U32At(data, at)};
    at += 4 + U32At(data, at);
  }
}

TEST(Palette, StoredDataIsExactly32774Bytes) {
  const std::span<const std::uint8_t> data = EmbeddedPaletteData();
  ASSERT_EQ(data.size(), 32774u);
  // 255 documents of 124 bytes and entry 245, stored by name, of 116.
  std::size_t at = 14;
  for (int i = 0; i < 256; ++i) {
    ASSERT_LE(at + 4, data.size());
    const std::uint32_t length = U32At(data, at);
    EXPECT_EQ(length, i == 245 ? 116u : 124u) << i;
    at += 4 + length;
  }
}

TEST(Palette, DocumentsStoreEachByteTwiceInUpperCaseOrTheNameBlack) {
  EXPECT_EQ(DoubledHex(0x657404), "#656574740404");
  const std::span<const std::uint8_t> data = EmbeddedPaletteData();
  ASSERT_GE(data.size(), 14u);
  std::size_t at = 14;
  for (int i = 0; i < 256; ++i) {
    ASSERT_LE(at + 4, data.size());
    const std::uint32_t length = U32At(data, at);
    ASSERT_LE(at + 4 + length, data.size());
    const std::string_view document(reinterpret_cast<const char*>(data.data() + at + 4), length);
    at += 4 + length;
    const imaging::TXpmImage image = imaging::ParseXpm(document);
    ASSERT_EQ(image.Colours.size(), 1u) << i;
    EXPECT_EQ(image.Colours[0].Keys, " ") << i;
    EXPECT_EQ(image.Colours[0].Value, i == 245 ? "black" : DoubledHex(kPalette[i])) << i;
  }
}

TEST(Palette, ImageNIsPaletteColourN) {
  TImageList list;
  ReadImageListData(EmbeddedPaletteData(), list);
  EXPECT_EQ(list.Width, 1);
  EXPECT_EQ(list.Height, 1);
  ASSERT_EQ(list.Count(), 256);
  imaging::TBitmap pixel;
  for (int i = 0; i < 256; ++i) {
    list.GetBitmap(i, pixel);
    ASSERT_EQ(pixel.Width(), 1) << i;
    ASSERT_EQ(pixel.Height(), 1) << i;
    EXPECT_FALSE(pixel.HasMask()) << i;
    EXPECT_EQ(pixel.Pixel(0, 0), kPalette[i]) << i;
  }
  list.GetBitmap(245, pixel);
  EXPECT_EQ(pixel.Pixel(0, 0), 0x000000u);
  list.GetBitmap(0, pixel);
  EXPECT_EQ(pixel.Pixel(0, 0), 0x657404u);
  list.GetBitmap(59, pixel);
  EXPECT_EQ(pixel.Pixel(0, 0), 0xE2DA95u);
  list.GetBitmap(248, pixel);
  EXPECT_EQ(pixel.Pixel(0, 0), 0xE2DA95u);
}

// The other lists of Kelvane's form.

TEST(KelvaneLists, TileListsRepeatTheDefaultNominalSizeInTheirData) {
  for (const char* name : {"ilTiles0", "ilTiles1", "ilTiles2", "ilTiles3"}) {
    SCOPED_TRACE(name);
    // No Width or Height among the stored properties.
    for (const base::TStreamComponent& c : EmbeddedForm().Children) {
      if (c.Name != name) continue;
      ASSERT_EQ(c.Properties.size(), 1u);
      EXPECT_EQ(c.Properties[0].Name, "Bitmap");
    }
    const std::span<const std::uint8_t> data = EmbeddedListData(name);
    ASSERT_GE(data.size(), 14u);
    EXPECT_EQ(U32At(data, 2), 256u);
    EXPECT_EQ(U32At(data, 6), 16u);
    EXPECT_EQ(U32At(data, 10), 16u);
  }
}

TEST(KelvaneLists, GoldPixelsOfTileSevenReadAsGoldInEverySet) {
  for (const char* name : {"ilTiles0", "ilTiles1", "ilTiles2", "ilTiles3"}) {
    SCOPED_TRACE(name);
    const std::span<const std::uint8_t> data = EmbeddedListData(name);
    ASSERT_GE(data.size(), 14u);
    const imaging::TXpmImage stored = imaging::ParseXpm(StoredDocument(data, 7));
    TImageList list;
    ReadImageListData(data, list);
    const imaging::TBitmap& tile = list.Image(7);
    int gold = 0;
    for (int y = 0; y < stored.Height; ++y) {
      for (int x = 0; x < stored.Width; ++x) {
        const int index = stored.Pixels[static_cast<std::size_t>(y * stored.Width + x)];
        if (stored.Colours[static_cast<std::size_t>(index)].Value != "gold") continue;
        ++gold;
        EXPECT_EQ(tile.Pixel(x, y), 0xFFD700u);
        EXPECT_FALSE(tile.PixelTransparent(x, y));
      }
    }
    EXPECT_EQ(gold, 5);
  }
}

TEST(KelvaneLists, TreeTwoHundredFiftyFiveIsOneOpaquePixel) {
  TImageList trees;
  ReadImageListData(EmbeddedListData("ilTrees"), trees);
  EXPECT_EQ(trees.Width, 200);
  EXPECT_EQ(trees.Height, 200);
  ASSERT_EQ(trees.Count(), 259);
  imaging::TBitmap sprite;
  trees.GetBitmap(255, sprite);
  EXPECT_EQ(sprite.Width(), 1);
  EXPECT_EQ(sprite.Height(), 1);
  EXPECT_FALSE(sprite.HasMask());
  EXPECT_EQ(sprite.Pixel(0, 0), 0x635737u);
}

}  // namespace

namespace {

// The registered index of stored images, put back to none after the test.
class TIndexGuard {
 public:
  TIndexGuard(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> index) {
    imaging::RegisterStoredImageIndex(stream, index);
  }
  ~TIndexGuard() { imaging::RegisterStoredImageIndex({}, {}); }
  TIndexGuard(const TIndexGuard&) = delete;
  TIndexGuard& operator=(const TIndexGuard&) = delete;
};

void ExpectSameImage(const imaging::TBitmap& a, const imaging::TBitmap& b,
                     const std::string& what) {
  ASSERT_EQ(a.Width(), b.Width()) << what;
  ASSERT_EQ(a.Height(), b.Height()) << what;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << what << " at " << x << "," << y;
      ASSERT_EQ(a.PixelTransparent(x, y), b.PixelTransparent(x, y)) << what;
    }
}

// A stream of two blocks behind a few other bytes, as a form stream holds
// them, and the index of its blocks.
struct TIndexedStream {
  std::vector<std::uint8_t> Stream;
  std::vector<std::span<const std::uint8_t>> Blocks;
  std::vector<std::uint8_t> Index;
  TIndexedStream() {
    const std::string wide =
        "/* XPM */\nstatic char *[] = {\n/* columns rows colors chars-per-pixel */\n\"3 1 1 1\",\n"
        "\"a c #0A0A0B0B0C0C\",\n/* pixels */\n\"aaa\"\n};\n";
    const std::vector<std::uint8_t> first = WriteImageListData(16, 16, {kTile, kSprite, wide});
    const std::vector<std::uint8_t> second = WriteImageListData(1, 1, {wide});
    Stream = {1, 2, 3};
    Stream.insert(Stream.end(), first.begin(), first.end());
    Stream.push_back(9);
    Stream.insert(Stream.end(), second.begin(), second.end());
    Blocks = {std::span(Stream).subspan(3, first.size()),
              std::span(Stream).subspan(4 + first.size(), second.size())};
    Index = imaging::WriteStoredImageIndex(Stream, Blocks);
  }
};

}  // namespace

// With the index, a block read on first use takes each document from the
// place the index gives; an index that does not fit a block (another
// build's, or a block it does not know) is passed over and the block walked.
TEST(StoredImageIndex, GivesTheDocumentsThatWalkingTheRecordsGives) {
  const TIndexedStream s;
  std::vector<TImageList> walked(2);
  for (std::size_t b = 0; b < 2; ++b) ReadImageListData(s.Blocks[b], walked[b]);

  std::vector<std::uint8_t> shifted = s.Index;  // the first document one byte off
  shifted[6 + 12] += 1;
  std::vector<std::uint8_t> recounted = s.Index;  // the first block of 2 images
  recounted[6 + 8] = 2;
  std::vector<std::uint8_t> moved = s.Index;  // the first block elsewhere
  moved[6] += 1;
  std::vector<std::uint8_t> unordered = s.Index;  // the third document before the second
  std::copy_n(s.Index.begin() + 6 + 12 + 4, 4, unordered.begin() + 6 + 12 + 8);
  unordered[6 + 12 + 8] -= 1;
  const std::pair<const char*, const std::vector<std::uint8_t>*> indexes[] = {
      {"its own index", &s.Index},
      {"a document off", &shifted},
      {"documents out of order", &unordered},
      {"a count off", &recounted},
      {"a block moved", &moved}};
  for (const auto& [name, index] : indexes) {
    const TIndexGuard guard(s.Stream, *index);
    for (std::size_t b = 0; b < 2; ++b) {
      TImageList list;
      ReadImageListData(s.Blocks[b], list, imaging::TImageReading::OnFirstUse);
      ASSERT_EQ(list.Count(), walked[b].Count()) << name;
      EXPECT_EQ(list.Width, walked[b].Width) << name;
      for (int i = 0; i < list.Count(); ++i)
        ExpectSameImage(
            list.Image(i), walked[b].Image(i),
            std::string(name) + ", block " + std::to_string(b) + ", image " + std::to_string(i));
    }
  }
}

// The index built beside the program's own stream describes every block of
// it: each list read through it has the images that walking gives.
TEST(StoredImageIndex, TheEmbeddedIndexDescribesTheEmbeddedStream) {
  const TIndexGuard guard(EmbeddedFormStream(), EmbeddedFormIndex());
  ASSERT_GE(EmbeddedFormIndex().size(), 6u);
  for (const char* name :
       {"ilTiles0", "ilTiles1", "ilTiles2", "ilTiles3", "ilMiniMapTiles", "ilTrees"}) {
    const std::span<const std::uint8_t> data = EmbeddedListData(name);
    TImageList indexed;
    ReadImageListData(data, indexed, imaging::TImageReading::OnFirstUse);
    const std::uint32_t count = U32At(data, 2);
    ASSERT_EQ(indexed.Count(), static_cast<int>(count)) << name;
    for (std::uint32_t i = 0; i < count; i += count / 7 + 1) {
      imaging::TBitmap expected;
      imaging::LoadXpm(StoredDocument(data, static_cast<int>(i)), expected);
      ExpectSameImage(indexed.Image(static_cast<int>(i)), expected,
                      std::string(name) + " image " + std::to_string(i));
    }
    imaging::TBitmap last;
    imaging::LoadXpm(StoredDocument(data, static_cast<int>(count) - 1), last);
    ExpectSameImage(indexed.Image(static_cast<int>(count) - 1), last, name);
  }
}

namespace {

// The registered table of decoded images, put back to none after the test.
class TDecodedGuard {
 public:
  TDecodedGuard(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> table) {
    imaging::RegisterDecodedImages(stream, table);
  }
  ~TDecodedGuard() { imaging::RegisterDecodedImages({}, {}); }
  TDecodedGuard(const TDecodedGuard&) = delete;
  TDecodedGuard& operator=(const TDecodedGuard&) = delete;
};

// What reading the document gives, mask included.
void ExpectDecodedAsRead(const imaging::TBitmap& image, std::string_view document,
                         const std::string& what) {
  imaging::TBitmap read;
  imaging::LoadXpm(document, read);
  ExpectSameImage(image, read, what);
  EXPECT_EQ(image.HasMask(), read.HasMask()) << what;
  EXPECT_EQ(image.Pristine(), read.Pristine()) << what;
}

}  // namespace

// The table gives each image that reads as reading it gives, and is what
// the list then takes: a pixel changed in the table shows. A document that
// does not read has no entry and raises at each use; an entry that does not
// fit its document, or runs past the table, is passed over for the document.
TEST(DecodedImages, GiveWhatReadingGivesAndLeaveTheRestToTheirDocuments) {
  const std::string masked =
      "/* XPM */\nstatic char *graphic[] = {\n\"3 2 2 1\",\n\"  c None\",\n\". c "
      "#0A0B0C\",\n\". .\",\n\" ..\"};\n";
  const std::vector<std::uint8_t> block =
      WriteImageListData(16, 16, {kTile, kSprite, "/* XPM */ not an image", masked});
  std::vector<std::uint8_t> stream = {5, 6};
  stream.insert(stream.end(), block.begin(), block.end());
  const std::span<const std::uint8_t> blockSpan = std::span(stream).subspan(2, block.size());
  const std::vector<std::uint8_t> index = imaging::WriteStoredImageIndex(stream, {blockSpan});
  const std::vector<std::uint8_t> table = imaging::WriteDecodedImages(stream, index);
  ASSERT_EQ(U32At(table, 2), 3u);
  const TIndexGuard indexGuard(stream, index);
  const std::string_view documents[] = {StoredDocument(blockSpan, 0), StoredDocument(blockSpan, 1),
                                        StoredDocument(blockSpan, 2), StoredDocument(blockSpan, 3)};

  std::vector<std::uint8_t> changed = table;  // the blue of the tile's first pixel
  changed[6 + 3 * 24] ^= 0xFF;
  std::vector<std::uint8_t> misfit = table;  // the tile's document one byte longer
  misfit[6 + 4] += 1;
  std::vector<std::uint8_t> cut = table;  // the last image's mask gone
  cut.resize(cut.size() - 1);
  const struct {
    const char* Name;
    const std::vector<std::uint8_t>* Table;
    bool Decoded[4];
  } cases[] = {{"its own table", &table, {true, true, false, true}},
               {"a pixel changed", &changed, {true, true, false, true}},
               {"an entry that does not fit", &misfit, {false, true, false, true}},
               {"a table cut short", &cut, {true, true, false, false}}};
  for (const auto& c : cases) {
    const TDecodedGuard guard(stream, *c.Table);
    TImageList list;
    ReadImageListData(blockSpan, list, imaging::TImageReading::OnFirstUse);
    ASSERT_EQ(list.Count(), 4) << c.Name;
    for (int i = 0; i < 4; ++i) {
      const std::string what = std::string(c.Name) + ", image " + std::to_string(i);
      EXPECT_EQ(imaging::HasDecodedImage(documents[i]), c.Decoded[i]) << what;
      EXPECT_EQ(list.NeedsReading(i), !c.Decoded[i]) << what;
      if (i == 2) {
        EXPECT_THROW(list.Image(i), EReadError) << what;
        EXPECT_THROW(list.Image(i), EReadError) << what;
      } else if (c.Table == &changed && i == 0) {
        EXPECT_EQ(list.Image(i).Pixel(0, 0), imaging::RGBToColor(0x11, 0x22, 0x33 ^ 0xFF)) << what;
      } else {
        ExpectDecodedAsRead(list.Image(i), documents[i], what);
      }
    }
  }
}

// An image from the table keeps its pixels there until it is written to:
// writing to it, or to a copy of it out of a list, leaves the table as it was.
TEST(DecodedImages, AreCopiedOutOfTheTableBeforeTheyAreWritten) {
  const std::vector<std::uint8_t> block = WriteImageListData(16, 16, {kTile, kSprite});
  const std::span<const std::uint8_t> blockSpan(block);
  const std::vector<std::uint8_t> index = imaging::WriteStoredImageIndex(block, {blockSpan});
  const std::vector<std::uint8_t> table = imaging::WriteDecodedImages(block, index);
  const std::vector<std::uint8_t> before = table;
  const TIndexGuard indexGuard(block, index);
  const TDecodedGuard guard(block, table);
  TImageList list;
  ReadImageListData(blockSpan, list, imaging::TImageReading::OnFirstUse);
  ASSERT_FALSE(list.NeedsReading(0));
  imaging::TBitmap copy;
  list.GetBitmap(0, copy);
  copy.SetPixel(0, 0, imaging::RGBToColor(1, 2, 3));
  imaging::TBitmap own;
  ASSERT_TRUE(imaging::ReadDecodedImage(StoredDocument(blockSpan, 1), own));
  own.SetPixel(0, 1, imaging::RGBToColor(4, 5, 6));
  EXPECT_EQ(table, before);
  EXPECT_EQ(copy.Pixel(0, 0), imaging::RGBToColor(1, 2, 3));
  EXPECT_EQ(own.Pixel(0, 1), imaging::RGBToColor(4, 5, 6));
  own.SetSize(2, 2);
  EXPECT_EQ(table, before);
  ExpectDecodedAsRead(list.Image(0), kTile, "the list's tile");
}

// The table built beside the program's own stream holds every image of it,
// each as reading its document gives.
TEST(DecodedImages, TheEmbeddedTableHoldsEveryEmbeddedImage) {
  const TDecodedGuard guard(EmbeddedFormStream(), EmbeddedDecodedImages());
  for (const char* name :
       {"ilTiles0", "ilTiles1", "ilTiles2", "ilTiles3", "ilMiniMapTiles", "ilTrees"}) {
    const std::span<const std::uint8_t> data = EmbeddedListData(name);
    const auto count = static_cast<int>(U32At(data, 2));
    ASSERT_GT(count, 0) << name;
    for (int i = 0; i < count; ++i) {
      const std::string what = std::string(name) + " image " + std::to_string(i);
      imaging::TBitmap decoded;
      ASSERT_TRUE(imaging::ReadDecodedImage(StoredDocument(data, i), decoded)) << what;
      ExpectDecodedAsRead(decoded, StoredDocument(data, i), what);
    }
  }
}
