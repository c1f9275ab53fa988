// Checks the committed artwork documents (assets/tiles, assets/trees) so that
// regenerated art cannot break what the renderers and the palette rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "imaging/formats/xpm.h"
#include "map/umap.h"
#include "support/map/form_images.h"

namespace {

using imaging::TXpmImage;

// The set number is the first index of TArtwork::Tiles and the folder name in TilePath, 0 to 3.
// The test of pixel arrangements spells out its 4 separately, so both must change together.
constexpr int kSets = 4;
constexpr int kTiles = 256;
constexpr int kSprites = 259;
constexpr int kSolidBlackTile = 245;
constexpr int kUnusedYellowSet = 3;
constexpr std::uint32_t kSinglePixelColour = 0x635737;

// A file that cannot be opened gives the same empty string as an empty one. Load reports both
// alike, and the sprite size test uses this to check that no document follows the last number.
std::string ReadFile(const std::string& path) {
  // Binary mode keeps line ends as they are on disk, which the searches for '\r' depend on.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Pads to three digits: 7 gets 3 - 1 = 2 zeros and becomes "007". The number must lie in 0 to 999,
// since with a fourth digit the unsigned subtraction wraps round and the string constructor
// throws.
std::string Numbered(int n) {
  std::string s = std::to_string(n);
  return std::string(3 - s.size(), '0') + s;
}

// Only the tile number is padded: set 2, tile 7 ends in "/assets/tiles/2/007.xpm".
std::string TilePath(int set, int n) {
  return std::string(KELVANE_SOURCE_DIR) + "/assets/tiles/" + std::to_string(set) + "/" +
         Numbered(n) + ".xpm";
}

std::string TreePath(int n) {
  return std::string(KELVANE_SOURCE_DIR) + "/assets/trees/" + Numbered(n) + ".xpm";
}

// Keeps the raw text beside the parsed image, as the dialect tests compare the text line by line
// while the others look at colours and pixels. Image holds a parsed picture only when Parsed is
// true.
struct TDocument {
  std::string Path;
  std::string Text;
  TXpmImage Image;
  bool Parsed = false;
};

// A missing, empty or malformed document is recorded as a non-fatal failure and still returned,
// with Parsed false. The caller can thus store it and keep the positions of the documents after
// it.
TDocument Load(const std::string& path) {
  TDocument d{path, ReadFile(path), {}, false};
  if (d.Text.empty()) {
    ADD_FAILURE() << path << ": missing or empty";
    return d;
  }
  try {
    d.Image = imaging::ParseXpm(d.Text);
    // Reached only if ParseXpm did not throw, so a document that failed to parse keeps false.
    d.Parsed = true;
  } catch (const imaging::EXpmError& e) {
    ADD_FAILURE() << path << ": " << e.what();
  }
  return d;
}

// All documents, read and parsed once for the whole suite.
struct TArtwork {
  std::array<std::vector<TDocument>, kSets> Tiles;
  std::vector<TDocument> Trees;
};

// Loading happens on the first call, so failures from Load are reported under whichever test asks
// first. Later tests share the same constant documents.
const TArtwork& Artwork() {
  static const TArtwork art = [] {
    TArtwork a;
    // Documents are appended in number order, failed ones included, so position n in each vector
    // is document n. The tests index by number and rely on this.
    for (int s = 0; s < kSets; ++s)
      for (int n = 0; n < kTiles; ++n) a.Tiles[s].push_back(Load(TilePath(s, n)));
    for (int n = 0; n < kSprites; ++n) a.Trees.push_back(Load(TreePath(n)));
    return a;
  }();
  return art;
}

// Splits at '\n' only, so a '\r' would stay at the end of its line. Empty lines inside the text
// are kept, but a final newline adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Printable ASCII without the quote and the backslash, which would end or escape the C string that
// holds the key.
bool IsKey(char c) {
  return c >= ' ' && c <= '~' && c != '"' && c != '\\';
}

// An empty string passes, so callers check the length first.
bool IsHex(const std::string& s, bool upperOnly) {
  return std::all_of(s.begin(), s.end(), [upperOnly](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (!upperOnly && c >= 'a' && c <= 'f');
  });
}

// "#" and 12 upper-case digits whose two bytes per channel are equal.
bool IsTileHex(const std::string& v) {
  if (v.size() != 13 || v[0] != '#' || !IsHex(v.substr(1), true)) return false;
  // Each channel takes four digits after the "#", and the first two must repeat as the last two.
  // In "#1A1A2B2B3C3C", channel 1 compares positions 5-6 with 7-8, "2B" with "2B"; "#1A1B" at the
  // start would fail on channel 0.
  for (int ch = 0; ch < 3; ++ch)
    if (v.compare(1 + 4 * ch, 2, v, 3 + 4 * ch, 2) != 0) return false;
  return true;
}

// Checks a colour line `"<key> c <value>",` and gives the value.
bool ColourLine(const std::string& line, std::string& value) {
  // Eight is the shortest line possible: quote, key, " c ", a value of one character, quote and
  // comma. Checking it first keeps the fixed positions used below inside the string.
  if (line.size() < 8 || line.front() != '"' || line.compare(line.size() - 2, 2, "\",") != 0)
    return false;
  if (!IsKey(line[1]) || line.compare(2, 3, " c ") != 0) return false;
  // Five characters stand before the value and two after it, hence size - 7. The line "a c black",
  // with its quotes and comma has 12 characters, so 5 are taken from position 5: black. When the
  // function returns false, value is left unchanged.
  value = line.substr(5, line.size() - 7);
  return true;
}

// Pixel rows: each quoted, width key characters, commas between rows;
// `lastEnd` is what follows the last row's closing quote.
void ExpectRows(const std::string& path, const std::vector<std::string>& rows, int width,
                const std::string& lastEnd) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row before the last must end in a quote and a comma, the last in a quote and lastEnd. At
    // width 16 with an empty lastEnd that makes 19 characters for a middle row and 18 for the
    // last. An empty list of rows passes, so callers pin the number of lines beforehand.
    const std::string end = i + 1 < rows.size() ? "\"," : "\"" + lastEnd;
    const std::string& r = rows[i];
    // The length is compared first because the subtraction in the last term would wrap round for a
    // row shorter than its ending.
    const bool framed = r.size() == static_cast<std::size_t>(width) + 1 + end.size() &&
                        r.front() == '"' && r.compare(r.size() - end.size(), end.size(), end) == 0;
    EXPECT_TRUE(framed) << path << ": pixel row " << i << " is " << r;
  }
}

// Matches the spelling in the colour table, not the resulting colour, so "black" and a numeric
// zero are counted apart.
int CountPixels(const TXpmImage& img, const std::string& value) {
  int n = 0;
  for (int p : img.Pixels) n += img.Colours[static_cast<std::size_t>(p)].Value == value;
  return n;
}

// Matches the resulting colour however it is spelled, and leaves out transparent entries, whose
// colour says nothing about what is drawn.
int CountBlack(const TXpmImage& img) {
  int n = 0;
  for (int p : img.Pixels) {
    const auto& c = img.Colours[static_cast<std::size_t>(p)];
    n += !c.Transparent && c.Colour == 0;
  }
  return n;
}

// Looks at the colour table alone, so a colour that is listed but used by no pixel still counts.
// This is what tells listed yellow from drawn yellow.
bool Lists(const TXpmImage& img, const std::string& value) {
  return std::any_of(img.Colours.begin(), img.Colours.end(),
                     [&](const imaging::TXpmColour& c) { return c.Value == value; });
}

// Tiles with some black pixels but not all. The solid black tile is not among them, as its count
// is checked separately, and 132 is left out of the run from 128 to 136.
std::set<int> BlackTiles() {
  std::set<int> s = {24, 50, 53, 142, 143, 155, 157, 165, 198, 199, 214, 222, 231};
  for (int n = 59; n <= 63; ++n) s.insert(n);
  for (int n : {128, 129, 130, 131, 133, 134, 135, 136}) s.insert(n);
  for (int n = 248; n <= 255; ++n) s.insert(n);
  return s;
}

bool IsSinglePixelSprite(int n) {
  return n == 40 || (n >= 251 && n <= 255);
}

// ------------------------------------------------------------------ tiles ---

TEST(ArtworkTiles, DocumentsFollowTheTileDialect) {
  for (int s = 0; s < kSets; ++s)
    for (const TDocument& d : Artwork().Tiles[s]) {
      // Load has already reported this document, and its image has nothing to compare with the
      // text.
      if (!d.Parsed) continue;
      const std::vector<std::string> lines = Lines(d.Text);
      EXPECT_EQ(d.Text.back(), '\n') << d.Path;
      EXPECT_EQ(d.Text.find('\r'), std::string::npos) << d.Path;
      // Guards the fixed indexes below; the exact number of lines can only be checked once the
      // number of colours is known.
      ASSERT_GE(lines.size(), 7u) << d.Path;
      EXPECT_EQ(lines[0], "/* XPM */") << d.Path;
      EXPECT_EQ(lines[1], "static char *[] = {") << d.Path;
      EXPECT_EQ(lines[2], "/* columns rows colors chars-per-pixel */") << d.Path;
      const std::size_t colours = d.Image.Colours.size();
      std::ostringstream values;
      values << "\"16 16 " << colours << " 1\",";
      EXPECT_EQ(lines[3], values.str()) << d.Path;
      // Four heading lines, the colours, the pixels comment, 16 rows and the closing brace: a tile
      // of 5 colours has 27 lines. The test stops here on a mismatch, since the positions below
      // would be wrong.
      ASSERT_EQ(lines.size(), 4 + colours + 1 + 16 + 1) << d.Path;
      for (std::size_t i = 0; i < colours; ++i) {
        std::string value;
        EXPECT_TRUE(ColourLine(lines[4 + i], value)) << d.Path << ": " << lines[4 + i];
        EXPECT_TRUE(IsTileHex(value) || value == "black" || value == "yellow" || value == "gold")
            << d.Path << ": colour " << value;
      }
      EXPECT_EQ(lines[4 + colours], "/* pixels */") << d.Path;
      // The rows lie between the pixels comment and the closing brace. As the brace has a line of
      // its own, nothing may follow the last row's quote.
      ExpectRows(d.Path, {lines.begin() + 5 + static_cast<long>(colours), lines.end() - 1}, 16, "");
      EXPECT_EQ(lines.back(), "};") << d.Path;
    }
}

TEST(ArtworkTiles, AreOpaqueSixteenBySixteenWithOneKeyPerPixel) {
  for (int s = 0; s < kSets; ++s)
    for (const TDocument& d : Artwork().Tiles[s]) {
      if (!d.Parsed) continue;
      EXPECT_EQ(d.Image.Width, 16) << d.Path;
      EXPECT_EQ(d.Image.Height, 16) << d.Path;
      // one key character keeps the documents small: every run reads them all
      EXPECT_EQ(d.Image.CharsPerPixel, 1) << d.Path;
      for (const auto& c : d.Image.Colours) EXPECT_FALSE(c.Transparent) << d.Path;
    }
}

TEST(ArtworkTiles, ShareTheColourTableButNotThePixelsAcrossSets) {
  const TArtwork& art = Artwork();
  for (int n = 0; n < kTiles; ++n) {
    std::vector<std::pair<std::string, std::string>> table0;
    for (const auto& c : art.Tiles[0][static_cast<std::size_t>(n)].Image.Colours)
      table0.emplace_back(c.Keys, c.Value);
    // Equal index lists collapse into one entry, so four different sets leave 4 and a single
    // repeated set would leave 3.
    std::set<std::vector<int>> arrangements;
    for (int s = 0; s < kSets; ++s) {
      const TXpmImage& img = art.Tiles[s][static_cast<std::size_t>(n)].Image;
      std::vector<std::pair<std::string, std::string>> table;
      for (const auto& c : img.Colours) table.emplace_back(c.Keys, c.Value);
      // The tables are compared in order, so the same keys and colours listed in another sequence
      // fail too.
      EXPECT_EQ(table, table0) << "tile " << n << " set " << s;
      arrangements.insert(img.Pixels);
    }
    // tile 245 alone is the same, solid black, in every set
    EXPECT_EQ(arrangements.size(), n == kSolidBlackTile ? 1u : 4u) << "tile " << n;
  }
  const TXpmImage& black = art.Tiles[0][kSolidBlackTile].Image;
  ASSERT_EQ(black.Colours.size(), 1u);
  EXPECT_EQ(black.Colours[0].Value, "black");
}

TEST(ArtworkTiles, AverageColourIsThePaletteColour) {
  const imaging::TImageList& palette = *testing_support::KelvaneForm().ilMiniMapTiles;
  ASSERT_EQ(palette.Count(), kTiles);
  for (int s = 0; s < kSets; ++s)
    for (int n = 0; n < kTiles; ++n) {
      const TXpmImage& img = Artwork().Tiles[s][static_cast<std::size_t>(n)].Image;
      // The mean below divides by 256, so an image of any other size, or one that was not parsed,
      // is passed over.
      if (img.Pixels.size() != 256) continue;
      const imaging::TColor want = palette.Image(n).Pixel(0, 0);
      for (int shift : {16, 8, 0}) {
        int sum = 0;
        for (int p : img.Pixels)
          sum += (img.Colours[static_cast<std::size_t>(p)].Colour >> shift) & 0xFF;
        // Adding half the divisor rounds to the nearest level: a sum of 1000 gives 1128 / 256 = 4
        // for a mean of 3.9. The comparison then allows one level of difference either way.
        const int rounded = (sum + 128) / 256;
        const int expected = static_cast<int>((want >> shift) & 0xFF);
        EXPECT_LE(std::abs(rounded - expected), 1)
            << "tile " << n << " set " << s << " channel shift " << shift << ": mean "
            << sum / 256.0 << ", palette " << expected;
      }
    }
}

TEST(ArtworkTiles, NamedColoursStandWhereTheyBelong) {
  const std::set<int> blackTiles = BlackTiles();
  for (int s = 0; s < kSets; ++s)
    for (int n = 0; n < kTiles; ++n) {
      const TXpmImage& img = Artwork().Tiles[s][static_cast<std::size_t>(n)].Image;
      const std::string where = "tile " + std::to_string(n) + " set " + std::to_string(s);
      const int gold = n == 7 ? 5 : n == 15 ? 2 : 0;
      EXPECT_EQ(CountPixels(img, "gold"), gold) << where;
      EXPECT_EQ(Lists(img, "gold"), gold > 0) << where;

      // the last set lists yellow in tiles 250..255 but draws no pixel with it
      const bool yellowTile = n >= 250 && n <= 255;
      EXPECT_EQ(Lists(img, "yellow"), yellowTile) << where;
      EXPECT_EQ(CountPixels(img, "yellow"), yellowTile && s != kUnusedYellowSet ? 9 : 0) << where;

      // black is always spelled "black", never as a number
      const int black = CountBlack(img);
      // The two counts differ as soon as one opaque black pixel comes from a numeric colour.
      EXPECT_EQ(black, CountPixels(img, "black")) << where;
      if (n == kSolidBlackTile) {
        EXPECT_EQ(black, 256) << where;
      } else if (blackTiles.count(n)) {
        // The upper limit means that at least 24 of the 256 pixels are not black.
        EXPECT_TRUE(black >= 1 && black <= 232) << where << ": " << black << " black pixels";
      } else {
        EXPECT_EQ(black, 0) << where;
      }
    }
}

// ---------------------------------------------------------------- sprites ---

TEST(ArtworkTrees, DocumentsFollowTheSpriteDialect) {
  for (const TDocument& d : Artwork().Trees) {
    if (!d.Parsed) continue;
    const std::vector<std::string> lines = Lines(d.Text);
    EXPECT_EQ(d.Text.back(), '\n') << d.Path;
    EXPECT_EQ(d.Text.find('\r'), std::string::npos) << d.Path;
    for (std::size_t i = 1; i < lines.size(); ++i)
      EXPECT_NE(lines[i].rfind("/*", 0), 0u) << d.Path << ": comment line " << lines[i];
    const TXpmImage& img = d.Image;
    const std::size_t colours = img.Colours.size();
    // Three heading lines, the colours and one line for each pixel row, the brace having none of
    // its own: a 10x13 sprite with 4 colours has 20 lines.
    ASSERT_EQ(lines.size(), 3 + colours + static_cast<std::size_t>(img.Height)) << d.Path;
    EXPECT_EQ(lines[0], "/* XPM */") << d.Path;
    EXPECT_EQ(lines[1], "static char *graphic[] = {") << d.Path;
    std::ostringstream values;
    values << '"' << img.Width << ' ' << img.Height << ' ' << colours << " 1\",";
    EXPECT_EQ(lines[2], values.str()) << d.Path;
    for (std::size_t i = 0; i < colours; ++i) {
      std::string value;
      EXPECT_TRUE(ColourLine(lines[3 + i], value)) << d.Path << ": " << lines[3 + i];
      // Sprites use six digits in either case, unlike the tiles' twelve in upper case.
      const bool hex6 = value.size() == 7 && value[0] == '#' && IsHex(value.substr(1), false);
      EXPECT_TRUE(hex6 || value == "None") << d.Path << ": colour " << value;
    }
    // the closing brace follows the last row's quote directly
    ExpectRows(d.Path, {lines.begin() + 3 + static_cast<long>(colours), lines.end()}, img.Width,
               "};");
  }
}

TEST(ArtworkTrees, SizesSpanTheirStatedRange) {
  const auto& trees = Artwork().Trees;
  ASSERT_EQ(trees.size(), static_cast<std::size_t>(kSprites));
  EXPECT_TRUE(ReadFile(TreePath(kSprites)).empty()) << "no sprite beyond " << kSprites - 1;
  int maxW = 0, maxH = 0, minW = 1000, minH = 1000;
  std::map<std::pair<int, int>, int> sizes;
  for (int n = 0; n < kSprites; ++n) {
    const TXpmImage& img = trees[static_cast<std::size_t>(n)].Image;
    ++sizes[{img.Width, img.Height}];
    maxW = std::max(maxW, img.Width);
    maxH = std::max(maxH, img.Height);
    // The single-pixel sprites count towards the table of sizes and the maxima, but would pull
    // both minima down to 1.
    if (IsSinglePixelSprite(n)) continue;
    EXPECT_TRUE(img.Width >= 3 && img.Height >= 2) << "sprite " << n;
    minW = std::min(minW, img.Width);
    minH = std::min(minH, img.Height);
  }
  EXPECT_EQ(maxW, 49);
  EXPECT_EQ(maxH, 53);
  EXPECT_EQ(minW, 3);
  EXPECT_EQ(minH, 2);

  const std::pair<int, int> common{10, 13};
  // If no sprite had this size, the lookup would add an entry of 0 and the check would fail. The
  // loop after it then makes sure that no other size is as frequent.
  EXPECT_EQ(sizes[common], 17);
  for (const auto& [size, count] : sizes) {
    if (size != common) {
      EXPECT_LT(count, 17) << size.first << "x" << size.second << " is as common as 10x13";
    }
  }

  const std::vector<std::pair<int, std::pair<int, int>>> fixed = {{33, {14, 12}}, {250, {12, 7}}};
  for (const auto& [n, size] : fixed) {
    const TXpmImage& img = trees[static_cast<std::size_t>(n)].Image;
    EXPECT_EQ(std::make_pair(img.Width, img.Height), size) << "sprite " << n;
  }
}

TEST(ArtworkTrees, SinglePixelSpritesAreOneTrunkColouredPixel) {
  for (int n : {40, 251, 252, 253, 254, 255}) {
    const TXpmImage& img = Artwork().Trees[static_cast<std::size_t>(n)].Image;
    ASSERT_EQ(img.Pixels.size(), 1u) << "sprite " << n;
    const auto& c = img.Colours[static_cast<std::size_t>(img.Pixels[0])];
    EXPECT_FALSE(c.Transparent) << "sprite " << n;
    EXPECT_EQ(c.Colour, kSinglePixelColour) << "sprite " << n;
  }
}

TEST(ArtworkTrees, TransparentAndBlackPixelsWhereExpected) {
  int withTransparency = 0;
  for (int n = 0; n < kSprites; ++n) {
    const TXpmImage& img = Artwork().Trees[static_cast<std::size_t>(n)].Image;
    // Asks about the pixels, not the colour table, so a "None" that no pixel uses does not make a
    // sprite transparent.
    const bool transparent = std::any_of(img.Pixels.begin(), img.Pixels.end(), [&](int p) {
      return img.Colours[static_cast<std::size_t>(p)].Transparent;
    });
    withTransparency += transparent;
    EXPECT_EQ(transparent, !(IsSinglePixelSprite(n) || n == 250)) << "sprite " << n;
    // the overlay leaves black pixels out: only the two hollow trees have them
    EXPECT_EQ(CountBlack(img) > 0, n == 197 || n == 217) << "sprite " << n;
  }
  // Of the 259 sprites, the six single-pixel ones and number 250 are opaque, which leaves 252.
  EXPECT_EQ(withTransparency, 252);
}

TEST(ArtworkTrees, StayWithinTheReachOfTheTreeTable) {
  auto map = std::make_unique<umap::TMapData>();
  map->InitTreeOffsets();
  for (int t = 0; t < 256; ++t) {
    const umap::TTreeOffsetData& e = map->TreeOffsets[static_cast<std::size_t>(t)];
    // Stops the test on a bad index, which would otherwise read outside the vector of sprites.
    ASSERT_TRUE(e.ImageIndex >= 0 && e.ImageIndex < kSprites) << "tree type " << t;
    const TXpmImage& img = Artwork().Trees[static_cast<std::size_t>(e.ImageIndex)].Image;
    const std::string where = "tree type " + std::to_string(t) + ", sprite " +
                              std::to_string(e.ImageIndex) + " (" + std::to_string(img.Width) +
                              "x" + std::to_string(img.Height) + ")";
    // Offsets place the sprite's top left corner relative to that of a 16 x 16 cell, and the four
    // checks limit how far it sticks out on each side. With OffsetX -20 and a width of 40 it
    // reaches 20 pixels left and -20 + 40 - 16 = 4 right, both within bounds. A negative reach
    // means the sprite stops short of that edge, and passes.
    EXPECT_LE(-e.OffsetX, 23) << where << " reaches too far left";
    EXPECT_LE(e.OffsetX + img.Width - 16, 11) << where << " reaches too far right";
    EXPECT_LE(-e.OffsetY, 52) << where << " reaches too far up";
    EXPECT_LE(e.OffsetY + img.Height - 16, 6) << where << " reaches too far down";
  }
}

}  // namespace
