// The XPM reader: both dialects, keys of one to three characters, colour
// forms, comments, and malformed or truncated documents refused.
#include "imaging/formats/xpm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using imaging::EXpmError;
using imaging::LoadXpm;
using imaging::ParseXpm;
using imaging::TBitmap;
using imaging::TXpmImage;

// A document in the tile-set dialect: comment lines, an unnamed array, a
// comma after every row but the last and "};" on a line of its own.
std::string TileDocument(const std::string& values, const std::vector<std::string>& colours,
                         const std::vector<std::string>& rows) {
  // Values, colours and rows go between the quotes as given, with no escaping, and nothing checks
  // that the counts in the values line agree with the lists. The rejection cases below depend on
  // this to state one size and supply another.
  std::string d = "/* XPM */\nstatic char *[] = {\n/* columns rows colors chars-per-pixel */\n";
  d += "\"" + values + "\",\n";
  for (const std::string& c : colours) d += "\"" + c + "\",\n";
  d += "/* pixels */\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    d += "\"" + rows[i] + (i + 1 < rows.size() ? "\",\n" : "\"\n");
  return d + "};\n";
}

// A document in the sprite dialect: a named array, no comments, and the brace
// right after the last row's quote.
std::string SpriteDocument(const std::string& values, const std::vector<std::string>& colours,
                           const std::vector<std::string>& rows) {
  std::string d = "/* XPM */\nstatic char *graphic[] = {\n";
  d += "\"" + values + "\",\n";
  for (const std::string& c : colours) d += "\"" + c + "\",\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    d += "\"" + rows[i] + (i + 1 < rows.size() ? "\",\n" : "\"");
  return d + "};\n";
}

// Works on its own copy and puts the text before the last occurrence of the marker, so with "};"
// it lands after the final pixel row and still inside the array. The marker must occur: otherwise
// rfind gives npos and insert throws std::out_of_range.
std::string InsertedBefore(std::string document, const std::string& marker,
                           const std::string& text) {
  document.insert(document.rfind(marker), text);
  return document;
}

// Holds the bitmap that LoadXpm filled against the indexed image ParseXpm made of the same
// document, so the two entry points check each other. The sizes come first because the loops run
// over the image's size. A failed ASSERT here leaves only this helper; the calling test goes on.
void ExpectSamePixels(const TXpmImage& image, const TBitmap& bitmap) {
  ASSERT_EQ(bitmap.Width(), image.Width);
  ASSERT_EQ(bitmap.Height(), image.Height);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      // Pixels holds indexes into Colours, row after row: in an image 3 wide, the pixel at (1, 1)
      // is entry 1 * 3 + 1 = 4.
      const auto& c = image.Colours[static_cast<std::size_t>(
          image.Pixels[static_cast<std::size_t>(y * image.Width + x)])];
      EXPECT_EQ(bitmap.PixelTransparent(x, y), c.Transparent) << x << "," << y;
      // Where the colour is transparent only the mask counts, so the bitmap may hold whatever
      // colour it likes there.
      if (!c.Transparent) {
        EXPECT_EQ(bitmap.Pixel(x, y), c.Colour) << x << "," << y;
      }
    }
  }
}

TEST(Xpm, ReadsTileDialectWithOneKeyCharacter) {
  // The second colour line has a blank as its key: the first blank is the key, the second
  // separates it from the "c". A reader that skipped leading blanks would lose it.
  const std::string doc = TileDocument(
      "3 2 4 1", {". c #656574740404", "  c black", "+ c yellow", "@ c gold"}, {". +", "@@."});
  const TXpmImage image = ParseXpm(doc);
  EXPECT_EQ(image.Width, 3);
  EXPECT_EQ(image.Height, 2);
  EXPECT_EQ(image.CharsPerPixel, 1);
  ASSERT_EQ(image.Colours.size(), 4u);
  EXPECT_EQ(image.Colours[0].Keys, ".");
  // Value keeps the colour as written, while Colour is the decoded number. Both bytes of each
  // channel are equal here, so this colour cannot show which of them is used; the second case of
  // ColourForms can.
  EXPECT_EQ(image.Colours[0].Value, "#656574740404");
  EXPECT_EQ(image.Colours[0].Colour, 0x657404u);
  EXPECT_EQ(image.Colours[1].Keys, " ");
  EXPECT_EQ(image.Colours[1].Value, "black");
  EXPECT_EQ(image.Colours[1].Colour, 0x000000u);
  EXPECT_EQ(image.Colours[2].Colour, 0xFFFF00u);
  EXPECT_EQ(image.Colours[3].Colour, 0xFFD700u);
  for (const auto& c : image.Colours) EXPECT_FALSE(c.Transparent);
  // Row ". +" gives 0, 1, 2 and row "@@." gives 3, 3, 0, the positions of the keys in the colour
  // list.
  EXPECT_EQ(image.Pixels, (std::vector<int>{0, 1, 2, 3, 3, 0}));

  TBitmap bitmap;
  LoadXpm(doc, bitmap);
  EXPECT_FALSE(bitmap.HasMask());
  ExpectSamePixels(image, bitmap);
}

TEST(Xpm, ReadsSpriteDialectWithTwoKeyCharactersAndTransparency) {
  // Each row is 2 pixels of 2 characters. The keys overlap on purpose: "baaa" must read as "ba",
  // "aa", although "aa" also starts at its second character, so the reader has to step by whole
  // keys.
  const std::string doc = SpriteDocument("2 3 3 2", {"aa c None", "ab c #635737", "ba c #A0b1C2"},
                                         {"aaab", "baaa", "abba"});
  const TXpmImage image = ParseXpm(doc);
  EXPECT_EQ(image.CharsPerPixel, 2);
  ASSERT_EQ(image.Colours.size(), 3u);
  EXPECT_TRUE(image.Colours[0].Transparent);
  EXPECT_EQ(image.Colours[0].Value, "None");
  EXPECT_EQ(image.Colours[1].Colour, 0x635737u);
  EXPECT_EQ(image.Colours[2].Colour, 0xA0B1C2u);
  EXPECT_EQ(image.Pixels, (std::vector<int>{0, 1, 2, 0, 1, 2}));

  TBitmap bitmap;
  LoadXpm(doc, bitmap);
  ASSERT_TRUE(bitmap.HasMask());
  ExpectSamePixels(image, bitmap);
}

TEST(Xpm, ReadsKeysOfThreeCharacters) {
  // The two keys differ only in their third character, so a lookup that used just the first two
  // would mix them up. The row names them in reverse order, giving 1, 0.
  const std::string doc = TileDocument("2 1 2 3", {"a.1 c #010203", "a.2 c #040506"}, {"a.2a.1"});
  const TXpmImage image = ParseXpm(doc);
  EXPECT_EQ(image.Pixels, (std::vector<int>{1, 0}));
  TBitmap bitmap;
  LoadXpm(doc, bitmap);
  EXPECT_EQ(bitmap.Pixel(0, 0), 0x040506u);
  EXPECT_EQ(bitmap.Pixel(1, 0), 0x010203u);
}

// Two-character keys outside the printable characters share a direct slot
// with each other but must still read apart, and one that was never given
// must still be refused.
TEST(Xpm, ReadsTwoCharacterKeysWithUnprintableCharacters) {
  // The keys are written as octal escapes because those stop after three digits; a hexadecimal
  // escape would swallow the "a" that follows. The byte \303 is above 127, so it is negative where
  // char is signed and must not be used as an index unconverted.
  const std::string doc = TileDocument(
      "4 1 4 2", {"\001a c #010203", "\002a c #040506", "a\303 c #070809", "aa c #0A0B0C"},
      {"\002aaa\001aa\303"});
  const TXpmImage image = ParseXpm(doc);
  EXPECT_EQ(image.Pixels, (std::vector<int>{1, 3, 0, 2}));
  TBitmap bitmap;
  LoadXpm(doc, bitmap);
  ExpectSamePixels(image, bitmap);

  // Both rows still hold four whole keys, so their length is right and only the unknown key can be
  // the reason for refusal: \003a as the first pixel of one, \177\177 as the second pixel of the
  // other.
  for (const char* row : {"\003aaa\001aa\303", "\002a\177\177\001aa\303"}) {
    SCOPED_TRACE(row);
    const std::string bad = TileDocument(
        "4 1 4 2", {"\001a c #010203", "\002a c #040506", "a\303 c #070809", "aa c #0A0B0C"},
        {row});
    EXPECT_THROW(ParseXpm(bad), imaging::EXpmError);
    EXPECT_THROW(LoadXpm(bad, bitmap), imaging::EXpmError);
  }
  // A repeat must also be noticed among keys that share a slot, not only among printable ones.
  EXPECT_THROW(ParseXpm(TileDocument("1 1 2 2", {"\001a c #010203", "\001a c #040506"}, {"\001a"})),
               imaging::EXpmError)
      << "a repeated key";
}

TEST(Xpm, ColourForms) {
  struct TCase {
    const char* Line;  // key "x"
    std::uint32_t Colour;
    bool Transparent;
  };
  // In the second case the channels are FF00, AB12 and CD34, whose high bytes give FFABCD; taking
  // the low bytes would give 001234. In the last case the value of "s" is two words, so the reader
  // must pass over "grey" as well before it finds the "c".
  const TCase cases[] = {
      {"x c #656574740404", 0x657404, false},  // 12 digits: the high byte of each channel
      {"x c #FF00AB12CD34", 0xFFABCD, false},
      {"x c #abcdef", 0xABCDEF, false},
      {"x c #AbCdEf", 0xABCDEF, false},
      {"x c black", 0x000000, false},
      {"x c BLACK", 0x000000, false},
      {"x c Yellow", 0xFFFF00, false},
      {"x c gOLD", 0xFFD700, false},
      {"x c None", 0, true},
      {"x c none", 0, true},
      {"x c NONE", 0, true},
      {"x\tc\t#102030", 0x102030, false},
      {"x m white c #102030", 0x102030, false},  // other kinds are skipped
      {"x c #102030 s background", 0x102030, false},
      {"x s light grey c gold", 0xFFD700, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    const TXpmImage image = ParseXpm(TileDocument("1 1 1 1", {c.Line}, {"x"}));
    EXPECT_EQ(image.Colours[0].Colour, c.Colour);
    EXPECT_EQ(image.Colours[0].Transparent, c.Transparent);
  }
}

TEST(Xpm, AcceptsCommentsAndSpacingBetweenStrings) {
  // Blanks and comments stand in every kind of gap: before the mark, inside the brackets, between
  // "=" and the brace, and on either side of a comma. The last row also has a comma after it,
  // which must not be taken to promise another string.
  const std::string doc =
      "  /* XPM */\r\nstatic const char * const name [ ] = /* a */ {\n"
      "\"2 1 2 1\" /* values */ , \"a c #000001\",\n\n\t\"b c #000002\" ,\n"
      "/* pixels */ \"ab\" , } ; /* done */\n";
  EXPECT_EQ(ParseXpm(doc).Pixels, (std::vector<int>{0, 1}));
}

// The stamps of the shared key table must keep a key of one document from
// reading in the next.
TEST(Xpm, KeysDoNotCarryOverBetweenDocuments) {
  // Runs once with keys of one character and once with two; the key length also supplies the last
  // number of the values line.
  for (const std::string a : {"a", "aa"}) {
    const std::string b(a.size(), 'b');
    const std::string cpp = std::to_string(a.size());
    const std::string first =
        TileDocument("1 1 2 " + cpp, {a + " c #000001", b + " c #000002"}, {b});
    // This document uses key b without defining it, while the one read just before gave b index 1.
    // If that entry survived, the row would read without an error.
    const std::string second = TileDocument("1 1 1 " + cpp, {a + " c #000001"}, {b});
    TBitmap bitmap;
    ParseXpm(first);
    EXPECT_THROW(ParseXpm(second), EXpmError) << cpp;
    // The first document is read again so that LoadXpm is tested right after a successful load of
    // its own.
    LoadXpm(first, bitmap);
    EXPECT_THROW(LoadXpm(second, bitmap), EXpmError) << cpp;
  }
}

TEST(Xpm, LoadingAnOpaqueImageDropsAnEarlierMask) {
  TBitmap bitmap;
  LoadXpm(SpriteDocument("1 1 1 1", {"a c None"}, {"a"}), bitmap);
  // Without a mask at this point, the check after the second load would prove nothing.
  ASSERT_TRUE(bitmap.HasMask());
  LoadXpm(SpriteDocument("1 1 1 1", {"a c #123456"}, {"a"}), bitmap);
  EXPECT_FALSE(bitmap.HasMask());
  EXPECT_EQ(bitmap.Pixel(0, 0), 0x123456u);
}

TEST(Xpm, RejectsMalformedDocuments) {
  // Good colour lines for the cases that go wrong elsewhere, so that a refusal comes from what the
  // case's name says.
  const std::vector<std::string> ok = {"a c #000000", "b c #FFFFFF"};
  struct TCase {
    const char* Name;
    std::string Document;
  };
  // "2 1 2 1" with these colours and the row "ab" is the good form that many cases bend in one
  // place. The zero width case has an empty row and the zero height case no rows, so the lists
  // agree with the size and the zero itself must be refused. The size beyond the document asks for
  // 4096 * 4096, over 16 million, key characters from a text of less than 200 bytes.
  const TCase cases[] = {
      {"empty", ""},
      {"no XPM mark", "static char *x[] = {\"1 1 1 1\",\"a c black\",\"a\"};"},
      {"wrong mark", "/* XBM */\nstatic char *x[] = {\"1 1 1 1\",\"a c black\",\"a\"};"},
      {"no opening brace", "/* XPM */\nstatic char *x[] = \"1 1 1 1\";"},
      {"no values line", "/* XPM */\nstatic char *x[] = {\n};\n"},
      {"short values line", TileDocument("2 1 2", ok, {"ab"})},
      {"values not numbers", TileDocument("2 one 2 1", ok, {"ab"})},
      {"values with extensions", TileDocument("2 1 2 1 0 0 XPMEXT", ok, {"ab"})},
      {"zero width", TileDocument("0 1 2 1", ok, {""})},
      {"zero height", TileDocument("2 0 2 1", ok, {})},
      {"zero colours", TileDocument("2 1 0 1", {}, {"ab"})},
      {"zero key characters", TileDocument("2 1 2 0", ok, {"ab"})},
      {"negative width", TileDocument("-2 1 2 1", ok, {"ab"})},
      {"absurd width", TileDocument("100000 1 2 1", ok, {"ab"})},
      {"absurd colour count", TileDocument("2 1 99999999 1", ok, {"ab"})},
      {"size beyond the document", TileDocument("4096 4096 2 1", ok, {"ab"})},
      {"missing colour lines", TileDocument("2 1 3 1", ok, {"ab"})},
      {"unknown colour name", TileDocument("2 1 2 1", {"a c #000000", "b c red"}, {"ab"})},
      {"five hex digits", TileDocument("2 1 2 1", {"a c #000000", "b c #12345"}, {"ab"})},
      {"bad hex digit", TileDocument("2 1 2 1", {"a c #000000", "b c #12345G"}, {"ab"})},
      {"nine hex digits", TileDocument("2 1 2 1", {"a c #000000", "b c #123456789"}, {"ab"})},
      {"no c colour", TileDocument("2 1 2 1", {"a c #000000", "b m #FFFFFF"}, {"ab"})},
      {"c without value", TileDocument("2 1 2 1", {"a c #000000", "b c"}, {"ab"})},
      {"value without kind", TileDocument("2 1 2 1", {"a c #000000", "b #FFFFFF"}, {"ab"})},
      {"key not followed by a blank",
       TileDocument("2 1 2 1", {"a c #000000", "bc #FFFFFF"}, {"ab"})},
      {"colour line of keys only", TileDocument("2 1 2 1", {"a c #000000", "b"}, {"ab"})},
      {"duplicated key", TileDocument("2 1 2 1", {"a c #000000", "a c #FFFFFF"}, {"aa"})},
      {"duplicated two-character key",
       TileDocument("1 1 2 2", {"ab c #000000", "ab c #FFFFFF"}, {"ab"})},
      {"unknown pixel key", TileDocument("2 1 2 1", ok, {"ac"})},
      {"unknown two-character key",
       TileDocument("1 1 2 2", {"aa c #000000", "ab c #FFFFFF"}, {"ba"})},
      {"unknown long key", TileDocument("1 1 1 3", {"abc c #000000"}, {"abd"})},
      {"short row", TileDocument("2 2 2 1", ok, {"ab", "a"})},
      {"long row", TileDocument("2 2 2 1", ok, {"abb", "ab"})},
      {"missing row", TileDocument("2 2 2 1", ok, {"ab"})},
      {"extra row", TileDocument("2 1 2 1", ok, {"ab", "ba"})},
      {"garbage inside the array",
       InsertedBefore(TileDocument("2 1 2 1", ok, {"ab"}), "};", "junk\n")},
      {"number inside the array",
       InsertedBefore(TileDocument("2 1 2 1", ok, {"ab"}), "};", ", 42\n")},
      {"garbage after the brace", TileDocument("2 1 2 1", ok, {"ab"}) + "int x;\n"},
      {"missing closing brace", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\",\"a c black\",\"a\"\n"},
      {"missing comma", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\" \"a c black\",\"a\"};"},
      {"unterminated string", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\",\"a c black\",\"a"},
      {"line break in a string",
       "/* XPM */\nstatic char *x[] = {\"1 1 1 1\",\"a c\nblack\",\"a\"};"},
      {"unterminated comment",
       "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", /* \"a c black\",\"a\"};"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(ParseXpm(c.Document), EXpmError);
    // A new bitmap for each case, so that nothing loaded earlier can influence the outcome.
    TBitmap bitmap;
    EXPECT_THROW(LoadXpm(c.Document, bitmap), EXpmError);
  }
}

TEST(Xpm, ErrorsSayWhatIsWrong) {
  try {
    // The message must count rows from one and quote the key: the unknown "X" is in the second
    // row, index 1. An exception of another type is not caught here and fails the test.
    ParseXpm(TileDocument("2 2 2 1", {"a c #000000", "b c #FFFFFF"}, {"ab", "aX"}));
    FAIL() << "no error";
  } catch (const EXpmError& e) {
    EXPECT_NE(std::string(e.what()).find("pixel row 2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"X\""), std::string::npos) << e.what();
  }
}

// Every cut short of the closing brace must be refused, and must not make the
// reader look past the end (checked under the address sanitizer).
TEST(Xpm, RejectsEveryTruncation) {
  // Between them the documents cover both dialects, keys of one, two and three characters, and
  // long, short and named colours, so the cuts fall within each of these forms.
  const std::string documents[] = {
      TileDocument("2 2 3 1", {"a c #000000000000", "b c Gold", "c c black"}, {"ab", "ca"}),
      SpriteDocument("2 2 2 2", {"aa c None", "bb c #010203"}, {"aabb", "bbaa"}),
      SpriteDocument("1 2 2 3", {"aaa c None", "bbb c #010203"}, {"aaa", "bbb"}),
  };
  for (const std::string& doc : documents) {
    // The whole document has to parse, or its cuts might be refused for some reason other than
    // being short.
    ASSERT_NO_THROW(ParseXpm(doc));
    // Cut lengths run from 0, an empty document, to one less than the position of the last closing
    // brace.
    const std::size_t brace = doc.rfind('}');
    for (std::size_t n = 0; n < brace; ++n) {
      // A block of exactly n bytes, so that reading past it is caught.
      const std::vector<char> bytes(doc.begin(), doc.begin() + static_cast<std::ptrdiff_t>(n));
      // The view carries its length and no terminating zero follows the bytes, so the reader must
      // stop by the size alone. It points into the vector, which has to outlive both calls.
      const std::string_view cut(bytes.data(), n);
      EXPECT_THROW(ParseXpm(cut), EXpmError) << n;
      TBitmap bitmap;
      EXPECT_THROW(LoadXpm(cut, bitmap), EXpmError) << n;
    }
  }
}

}  // namespace
