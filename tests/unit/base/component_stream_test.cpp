// The component stream: hand-made streams read and written back, values in
// their smallest types, bounded nesting, malformed streams refused.
#include "base/rtl/component_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace {

using base::EReadError;
using base::ReadComponentStream;
using base::TStreamComponent;
using base::TValueKind;
using base::WriteComponentStream;

// Writes stream bytes by hand, so the reader is checked against the layout
// rather than against the writer.
struct TBytes {
  std::vector<std::uint8_t> Data;
  // Takes ints so that character literals and values above 127, such as 0xFB, can share one list;
  // each is cut to its low byte. Returning the object lets calls chain in stream order.
  TBytes& Raw(std::initializer_list<int> bytes) {
    for (int b : bytes) Data.push_back(static_cast<std::uint8_t>(b));
    return *this;
  }
  // One length byte, then the characters with no terminator. The length is cut to a byte too, so
  // this suits strings of at most 255 characters.
  TBytes& Str(const std::string& s) {
    Data.push_back(static_cast<std::uint8_t>(s.size()));
    Data.insert(Data.end(), s.begin(), s.end());
    return *this;
  }
};

// A form with one property of every type and a child owning a grandchild.
std::vector<std::uint8_t> HandMadeStream() {
  TBytes b;
  b.Raw({'T', 'P', 'F', '0'}).Str("TfrmTest").Str("frmTest");
  // A property is its name, a type byte and the value, low byte first: 0x80, 0x02 is 128 + 2 * 256
  // = 640, and 0xA0, 0x86, 0x01, 0x00 is 160 + 134 * 256 + 65536 = 100000.
  b.Str("Small").Raw({2, 0xFB});                    // int8 -5
  b.Str("Left").Raw({3, 0x80, 0x02});               // int16 640
  b.Str("Big").Raw({4, 0xA0, 0x86, 0x01, 0x00});    // int32 100000
  b.Str("Huge").Raw({19, 0, 0, 0, 0, 1, 0, 0, 0});  // int64 2^32
  // True and false are types of their own, 9 and 8, so no value byte follows.
  b.Str("AutoSize").Raw({9});
  b.Str("Visible").Raw({8});
  b.Str("Caption").Raw({6}).Str("Loading map...");
  b.Str("Cursor").Raw({7}).Str("crHourGlass");
  // A set is a run of names ended by an empty one, hence the closing 0.
  b.Str("BorderIcons").Raw({11}).Str("biSystemMenu").Str("biHelp").Raw({0});
  // The four length bytes give 3. The last data byte is itself 0 and must be taken as data, not as
  // an end marker.
  b.Str("Bitmap").Raw({10, 3, 0, 0, 0, 'l', 'i', 0});
  // A 0 where the next property's name would start ends the form's property list; its children
  // follow.
  b.Raw({0});
  b.Str("TPanel").Str("pnlOuter").Str("Tag").Raw({2, 7}).Raw({0});
  b.Str("TTimer").Str("tmrInner").Raw({0}).Raw({0});  // no properties, no children
  // Ends the children of pnlOuter; the next 0 ends those of the form.
  b.Raw({0});
  b.Raw({0});
  return b.Data;
}

TEST(ComponentStream, ReadsAHandMadeStream) {
  // Kept in a variable because the binary value checked below points into these bytes.
  const std::vector<std::uint8_t> data = HandMadeStream();
  const TStreamComponent root = ReadComponentStream(data);
  EXPECT_EQ(root.ClassName, "TfrmTest");
  EXPECT_EQ(root.Name, "frmTest");
  ASSERT_EQ(root.Properties.size(), 10u);

  struct TInteger {
    const char* Name;
    std::int64_t Value;
  };
  const TInteger integers[] = {
      {"Small", -5}, {"Left", 640}, {"Big", 100000}, {"Huge", std::int64_t{1} << 32}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(root.Properties[i].Name, integers[i].Name);
    EXPECT_EQ(root.Properties[i].Value.Kind, TValueKind::Integer);
    EXPECT_EQ(root.Properties[i].Value.Integer, integers[i].Value);
  }
  EXPECT_EQ(root.Properties[4].Value.Kind, TValueKind::Boolean);
  EXPECT_TRUE(root.Properties[4].Value.Boolean);
  EXPECT_EQ(root.Properties[5].Value.Kind, TValueKind::Boolean);
  EXPECT_FALSE(root.Properties[5].Value.Boolean);
  EXPECT_EQ(root.Properties[6].Value.Kind, TValueKind::String);
  EXPECT_EQ(root.Properties[6].Value.Text, "Loading map...");
  EXPECT_EQ(root.Properties[7].Value.Kind, TValueKind::Ident);
  EXPECT_EQ(root.Properties[7].Value.Text, "crHourGlass");
  EXPECT_EQ(root.Properties[8].Value.Kind, TValueKind::Set);
  EXPECT_EQ(root.Properties[8].Value.SetItems,
            (std::vector<std::string>{"biSystemMenu", "biHelp"}));

  const base::TStreamValue& binary = root.Properties[9].Value;
  EXPECT_EQ(binary.Kind, TValueKind::Binary);
  ASSERT_EQ(binary.Binary.size(), 3u);
  EXPECT_EQ(binary.Binary[0], 'l');
  // Not a copy: the bytes stay in the stream.
  EXPECT_GE(binary.Binary.data(), data.data());
  EXPECT_LT(binary.Binary.data(), data.data() + data.size());

  ASSERT_EQ(root.Children.size(), 1u);
  const TStreamComponent& panel = root.Children[0];
  EXPECT_EQ(panel.ClassName, "TPanel");
  EXPECT_EQ(panel.Name, "pnlOuter");
  ASSERT_EQ(panel.Properties.size(), 1u);
  EXPECT_EQ(panel.Properties[0].Value.Integer, 7);
  ASSERT_EQ(panel.Children.size(), 1u);
  EXPECT_EQ(panel.Children[0].Name, "tmrInner");
  EXPECT_TRUE(panel.Children[0].Properties.empty());
  EXPECT_TRUE(panel.Children[0].Children.empty());
}

TEST(ComponentStream, WriterReproducesTheHandMadeStream) {
  const std::vector<std::uint8_t> data = HandMadeStream();
  // The bytes can match only because the hand-made stream already holds each integer in its
  // smallest type; a 7 stored as int16 would come back one byte shorter.
  EXPECT_EQ(WriteComponentStream(ReadComponentStream(data)), data);
}

// Each integer is stored in the smallest type that holds it.
TEST(ComponentStream, IntegersRoundTripInTheirSmallestType) {
  struct TCase {
    std::int64_t Value;
    std::uint8_t Type;
    std::size_t Bytes;
  };
  const TCase cases[] = {
      {0, 2, 1},
      {-128, 2, 1},
      {127, 2, 1},
      {128, 3, 2},
      {-129, 3, 2},
      {32767, 3, 2},
      {-32768, 3, 2},
      {32768, 4, 4},
      {-32769, 4, 4},
      {INT32_MAX, 4, 4},
      {INT32_MIN, 4, 4},
      {std::int64_t{INT32_MAX} + 1, 19, 8},
      {std::numeric_limits<std::int64_t>::min(), 19, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    TStreamComponent root;
    root.ClassName = "TX";
    root.Properties.push_back({"V", {}});
    // Kind stays at its default, which the type bytes checked below show to be written as an
    // integer.
    root.Properties[0].Value.Integer = c.Value;
    const std::vector<std::uint8_t> data = WriteComponentStream(root);
    // "TPF0", "TX", "" and "V" come first, the end markers last.
    ASSERT_EQ(data.size(), 4u + 3 + 1 + 2 + 1 + c.Bytes + 2);
    // The type byte follows the signature, the class name, the empty name and the property name: 4
    // + 3 + 1 + 2 = 10.
    EXPECT_EQ(data[10], c.Type);
    EXPECT_EQ(ReadComponentStream(data).Properties[0].Value.Integer, c.Value);
  }
}

TEST(ComponentStream, LongStringsRoundTrip) {
  TStreamComponent root;
  root.ClassName = "TX";
  root.Properties.push_back({"Text", {}});
  root.Properties[0].Value.Kind = TValueKind::String;
  // One length byte ends at 255, so 300 characters need a wider length than the short strings
  // above.
  root.Properties[0].Value.Text = std::string(300, 'x');
  EXPECT_EQ(ReadComponentStream(WriteComponentStream(root)).Properties[0].Value.Text,
            std::string(300, 'x'));
}

// Gives levels + 1 components, each the only child of the one before. The first loop opens them
// with empty property lists, the second closes their child lists: Nested(2) is p0, p1, p2 and then
// three zeros.
std::vector<std::uint8_t> Nested(int levels) {
  TBytes b;
  b.Raw({'T', 'P', 'F', '0'});
  for (int i = 0; i <= levels; ++i) b.Str("TPanel").Str("p" + std::to_string(i)).Raw({0});
  for (int i = 0; i <= levels; ++i) b.Raw({0});
  return b.Data;
}

TEST(ComponentStream, NestingIsBounded) {
  // The root does not count as a level: kMaxStreamNesting components below it are still read, one
  // more is refused.
  EXPECT_NO_THROW(ReadComponentStream(Nested(base::kMaxStreamNesting)));
  EXPECT_THROW(ReadComponentStream(Nested(base::kMaxStreamNesting + 1)), EReadError);
  EXPECT_THROW(ReadComponentStream(Nested(100000)), EReadError);
}

TEST(ComponentStream, RejectsMalformedStreams) {
  const std::vector<std::uint8_t> good = HandMadeStream();
  // Offset of the first value's type byte: "TPF0", "TfrmTest", "frmTest", "Small".
  const std::size_t firstType = 4 + 9 + 8 + 6;
  // Guards the offset, 27: if the hand-made stream changes its start, the cases below would alter
  // some other byte and no longer test the type.
  ASSERT_EQ(good[firstType], 2);
  auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> d = good;
    d[at] = value;
    return d;
  };
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Data;
  };
  // The streams built here are complete but for the one fault named, so that nothing else explains
  // the refusal. The empty identifier, for example, is followed by both end markers, and the
  // binary claims 0xFFFFFFFF bytes where two are left.
  const TCase cases[] = {
      {"empty", {}},
      {"wrong signature", changed(3, '1')},
      {"list type", changed(firstType, 1)},
      {"floating-point type", changed(firstType, 5)},
      {"type 0xFF", changed(firstType, 0xFF)},
      {"empty class name", TBytes().Raw({'T', 'P', 'F', '0', 0, 0, 0, 0}).Data},
      {"empty identifier",
       TBytes().Raw({'T', 'P', 'F', '0'}).Str("TX").Str("").Str("C").Raw({7, 0, 0, 0}).Data},
      {"binary longer than the stream", TBytes()
                                            .Raw({'T', 'P', 'F', '0'})
                                            .Str("TX")
                                            .Str("")
                                            .Str("B")
                                            .Raw({10, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})
                                            .Data},
      {"bytes after the root", trailing},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(ReadComponentStream(c.Data), EReadError);
  }
  // Blocks of exactly n bytes, so that reading past the end is caught.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // Every proper prefix must be refused, from no bytes at all to the stream that lacks only the
    // form's last end marker.
    const std::vector<std::uint8_t> cut(good.begin(),
                                        good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(ReadComponentStream(cut), EReadError) << n;
  }
}

}  // namespace
