/*
 * Turns the bytes of a component stream into a tree of components and back. Reading moves one
 * cursor through the buffer: a component reads its names, then its properties through ReadValue,
 * then its children by recursion, and a failed check throws with the byte position. Writing walks
 * the tree in the same order and appends to one vector. A change to the layout must be made in
 * both halves, or trees no longer survive the round trip.
 */
#include "base/rtl/component_stream.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "base/errors/errors.h"
#include "base/rtl/bytes.h"

namespace base {
namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

// The type byte in front of each value. A 0 where a property or a component
// would start ends that list.
enum TValueType : std::uint8_t {
  vtEnd = 0,
  vtInt8 = 2,
  vtInt16 = 3,
  vtInt32 = 4,
  vtString = 6,  // length byte
  vtIdent = 7,
  vtFalse = 8,
  vtTrue = 9,
  vtBinary = 10,   // u32 length
  vtSet = 11,      // short strings, ended by an empty one
  vtLString = 12,  // u32 length
  vtInt64 = 19,
};

// FPos never passes FData.size(): it advances after a check by Need, PeekByte or the signature
// test. The subtraction in Need rests on that.
class TStreamReader {
 public:
  explicit TStreamReader(std::span<const std::uint8_t> data) : FData(data) {}

  TStreamComponent ReadAll() {
    if (FData.size() < sizeof kSignature ||
        std::memcmp(FData.data(), kSignature, sizeof kSignature) != 0)
      Fail("wrong signature");
    FPos = sizeof kSignature;
    TStreamComponent root = ReadComponent(0);
    if (FPos != FData.size())
      Fail(std::to_string(FData.size() - FPos) + " bytes after the root component");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw base::EReadError("Invalid component stream at byte " + std::to_string(FPos) + ": " +
                           what);
  }

  // Compares n with what is left instead of adding it to FPos, since a sum with a length taken
  // from the stream could wrap where size_t has 32 bits.
  void Need(std::size_t n) const {
    if (FData.size() - FPos < n) Fail("unexpected end of stream");
  }
  std::uint8_t Byte() {
    Need(1);
    return FData[FPos++];
  }
  std::uint8_t PeekByte() const {
    Need(1);
    return FData[FPos];
  }
  std::uint64_t Unsigned(int bytes) {
    Need(static_cast<std::size_t>(bytes));
    const std::uint64_t v = GetLE(FData.data() + FPos, static_cast<std::size_t>(bytes));
    FPos += static_cast<std::size_t>(bytes);
    return v;
  }
  std::string Text(std::size_t length) {
    Need(length);
    std::string s(reinterpret_cast<const char*>(FData.data() + FPos), length);
    FPos += length;
    return s;
  }
  std::string ShortString() { return Text(Byte()); }

  // The bytes 01 41 00 00 00 are a whole component: class A, an empty name, no properties, no
  // children. The first zero is the length of the name, the other two end the lists.
  TStreamComponent ReadComponent(int depth) {
    TStreamComponent c;
    c.ClassName = ShortString();
    if (c.ClassName.empty()) Fail("empty class name");
    c.Name = ShortString();
    while (PeekByte() != vtEnd) {
      TStreamProperty p;
      p.Name = ShortString();
      p.Value = ReadValue();
      c.Properties.push_back(std::move(p));
    }
    ++FPos;
    while (PeekByte() != vtEnd) {
      // Checked before the call, so that the stream's content cannot drive the recursion past
      // depth 16. A component at that depth may still have properties, but no children.
      if (depth == kMaxStreamNesting)
        Fail("components nested deeper than " + std::to_string(kMaxStreamNesting));
      c.Children.push_back(ReadComponent(depth + 1));
    }
    ++FPos;
    return c;
  }

  // Returns with FPos just past the value. Only the field that belongs to Kind is filled; the
  // integer cases leave Kind at its default, Integer.
  TStreamValue ReadValue() {
    TStreamValue v;
    const std::uint8_t type = Byte();
    switch (type) {
      case vtInt8:
        // The cast to the signed type of the stored width carries the sign over: the byte FE
        // becomes -2, not 254.
        v.Integer = static_cast<std::int8_t>(Unsigned(1));
        break;
      case vtInt16:
        v.Integer = static_cast<std::int16_t>(Unsigned(2));
        break;
      case vtInt32:
        v.Integer = static_cast<std::int32_t>(Unsigned(4));
        break;
      case vtInt64:
        v.Integer = static_cast<std::int64_t>(Unsigned(8));
        break;
      case vtFalse:
      case vtTrue:
        v.Kind = TValueKind::Boolean;
        v.Boolean = type == vtTrue;
        break;
      case vtString:
        v.Kind = TValueKind::String;
        v.Text = ShortString();
        break;
      case vtLString:
        v.Kind = TValueKind::String;
        v.Text = Text(static_cast<std::size_t>(Unsigned(4)));
        break;
      case vtIdent:
        v.Kind = TValueKind::Ident;
        v.Text = ShortString();
        if (v.Text.empty()) Fail("empty identifier");
        break;
      case vtSet:
        v.Kind = TValueKind::Set;
        // The empty item that ends the loop is consumed but not stored: 01 61 01 62 00 gives a and
        // b.
        for (std::string item = ShortString(); !item.empty(); item = ShortString())
          v.SetItems.push_back(item);
        break;
      case vtBinary: {
        v.Kind = TValueKind::Binary;
        const auto length = static_cast<std::size_t>(Unsigned(4));
        Need(length);
        // The caller's bytes must live as long as this value or a copy of it is used. Need comes
        // first because subspan does not report a range that is too long.
        v.Binary = FData.subspan(FPos, length);
        FPos += length;
        break;
      }
      default:
        // Steps back so that the position in the message is that of the type byte itself.
        --FPos;
        Fail("unknown value type " + std::to_string(type));
    }
    return v;
  }

  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

class TStreamWriter {
 public:
  std::vector<std::uint8_t> Out;

  void Component(const TStreamComponent& c, int depth) {
    if (c.ClassName.empty()) throw std::invalid_argument("component without a class name");
    if (depth > kMaxStreamNesting) throw std::invalid_argument("components nested too deep");
    ShortString(c.ClassName, "class name");
    ShortString(c.Name, "component name");
    for (const TStreamProperty& p : c.Properties) {
      // A nameless property would begin with a zero length, which the reader takes for the end of
      // the list, and what follows would be misread.
      if (p.Name.empty()) throw std::invalid_argument("property without a name");
      ShortString(p.Name, "property name");
      Value(p.Value);
    }
    Out.push_back(vtEnd);
    for (const TStreamComponent& child : c.Children) Component(child, depth + 1);
    Out.push_back(vtEnd);
  }

 private:
  void Unsigned(std::uint64_t v, int bytes) { AppendLE(Out, v, static_cast<std::size_t>(bytes)); }
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    Out.insert(Out.end(), b, b + n);
  }
  void ShortString(const std::string& s, const char* what) {
    if (s.size() > 255)
      throw std::invalid_argument(std::string(what) + " longer than 255 bytes: " + s);
    Out.push_back(static_cast<std::uint8_t>(s.size()));
    Bytes(s.data(), s.size());
  }

  void Value(const TStreamValue& v) {
    switch (v.Kind) {
      case TValueKind::Integer: {
        const std::int64_t i = v.Integer;
        // Takes the narrowest type that holds the number: 127 goes as one byte, 128 as the two
        // bytes 80 00 and -129 as 7F FF. The cast to unsigned keeps the two's complement bits, of
        // which AppendLE stores the low ones.
        if (i >= std::numeric_limits<std::int8_t>::min() &&
            i <= std::numeric_limits<std::int8_t>::max()) {
          Out.push_back(vtInt8);
          Unsigned(static_cast<std::uint64_t>(i), 1);
        } else if (i >= std::numeric_limits<std::int16_t>::min() &&
                   i <= std::numeric_limits<std::int16_t>::max()) {
          Out.push_back(vtInt16);
          Unsigned(static_cast<std::uint64_t>(i), 2);
        } else if (i >= std::numeric_limits<std::int32_t>::min() &&
                   i <= std::numeric_limits<std::int32_t>::max()) {
          Out.push_back(vtInt32);
          Unsigned(static_cast<std::uint64_t>(i), 4);
        } else {
          Out.push_back(vtInt64);
          Unsigned(static_cast<std::uint64_t>(i), 8);
        }
        break;
      }
      case TValueKind::Boolean:
        Out.push_back(v.Boolean ? vtTrue : vtFalse);
        break;
      case TValueKind::String:
        if (v.Text.size() <= 255) {
          Out.push_back(vtString);
          ShortString(v.Text, "string");
        } else {
          if (v.Text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::invalid_argument("string too long");
          Out.push_back(vtLString);
          Unsigned(v.Text.size(), 4);
          Bytes(v.Text.data(), v.Text.size());
        }
        break;
      case TValueKind::Ident:
        if (v.Text.empty()) throw std::invalid_argument("empty identifier");
        Out.push_back(vtIdent);
        ShortString(v.Text, "identifier");
        break;
      case TValueKind::Set:
        Out.push_back(vtSet);
        for (const std::string& item : v.SetItems) {
          // An empty element would be written as the zero that ends the set and cut off those
          // after it.
          if (item.empty()) throw std::invalid_argument("empty set element");
          ShortString(item, "set element");
        }
        Out.push_back(0);
        break;
      case TValueKind::Binary:
        if (v.Binary.size() > std::numeric_limits<std::uint32_t>::max())
          throw std::invalid_argument("binary value too long");
        Out.push_back(vtBinary);
        Unsigned(v.Binary.size(), 4);
        Bytes(v.Binary.data(), v.Binary.size());
        break;
    }
  }
};

}  // namespace

TStreamComponent ReadComponentStream(std::span<const std::uint8_t> data) {
  return TStreamReader(data).ReadAll();
}

std::vector<std::uint8_t> WriteComponentStream(const TStreamComponent& root) {
  TStreamWriter writer;
  writer.Out.reserve(4096);
  for (char c : kSignature) writer.Out.push_back(static_cast<std::uint8_t>(c));
  writer.Component(root, 0);
  // A member is not moved implicitly on return, so without std::move the buffer would be copied.
  return std::move(writer.Out);
}

}  // namespace base
