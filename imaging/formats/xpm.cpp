#include "imaging/formats/xpm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/rtl/text.h"

namespace imaging {
namespace {

// Bounds that keep a hostile document from making the reader allocate
// without limit. Whatever passes them is also checked against the length of
// the document before anything is allocated for it.
constexpr long long kMaxSide = 4096;
constexpr long long kMaxColours = 1 << 20;
constexpr long long kMaxCharsPerPixel = 16;

[[noreturn]] void Fail(const std::string& what) {
  throw EXpmError("Invalid XPM image: " + what);
}

// "pixel row 3"; number 0 stands for the one string of its kind.
std::string Numbered(const char* what, int number) {
  return number > 0 ? std::string(what) + " " + std::to_string(number) : std::string(what);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr std::array<std::uint8_t, 256> kHexDigit = [] {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = 0xFF;
  for (int c = '0'; c <= '9'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  return table;
}();

// "#" colours of 6 or 12 digits; of 12, the high byte of each 16-bit channel.
bool DecodeHex(std::string_view digits, TColor& colour) {
  const auto* d = reinterpret_cast<const unsigned char*>(digits.data());
  const std::size_t step = digits.size() / 3;
  if (step != 2 && step != 4) return false;
  if (digits.size() != 3 * step) return false;
  unsigned bad = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) bad |= kHexDigit[d[i]];
  if (bad & 0xF0) return false;
  auto channel = [&](std::size_t i) {
    return static_cast<std::uint8_t>((kHexDigit[d[i]] << 4) | kHexDigit[d[i + 1]]);
  };
  colour = RGBToColor(channel(0), channel(step), channel(2 * step));
  return true;
}

struct TColourEntry {
  std::string_view Keys;
  std::string_view Value;
  bool Transparent = false;
  TColor Colour = 0;
};

void DecodeColourValue(TColourEntry& entry, int number) {
  struct TName {
    std::string_view Name;
    TColor Colour;
  };
  static constexpr TName kNames[] = {{"black", 0x000000}, {"yellow", 0xFFFF00}, {"gold", 0xFFD700}};
  const std::string_view v = entry.Value;
  if (!v.empty() && v[0] == '#' && DecodeHex(v.substr(1), entry.Colour)) return;
  if (base::SameTextAscii(v, "none")) {
    entry.Transparent = true;
    entry.Colour = 0;
    return;
  }
  for (const TName& name : kNames) {
    if (base::SameTextAscii(v, name.Name)) {
      entry.Colour = name.Colour;
      return;
    }
  }
  Fail(Numbered("colour line", number) + ": unknown colour \"" + std::string(v) + "\"");
}

bool IsColourKind(std::string_view word) {
  return word == "c" || word == "m" || word == "g" || word == "g4" || word == "s";
}

// The value of the "c" kind among the pairs of kind and value (a value may be
// several words) that follow the keys.
std::string_view FindColourOfKindC(std::string_view rest, int number) {
  std::string_view kind, found;
  bool haveC = false;
  std::size_t valueBegin = std::string_view::npos, valueEnd = 0;
  auto closePair = [&] {
    if (kind.empty()) return;
    if (valueBegin == std::string_view::npos)
      Fail(Numbered("colour line", number) + ": no value after \"" + std::string(kind) + "\"");
    if (kind == "c") {
      if (haveC) Fail(Numbered("colour line", number) + " gives \"c\" twice");
      found = rest.substr(valueBegin, valueEnd - valueBegin);
      haveC = true;
    }
  };
  std::size_t i = 0;
  while (true) {
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    if (i == rest.size()) break;
    const std::size_t start = i;
    while (i < rest.size() && !IsBlank(rest[i])) ++i;
    const std::string_view word = rest.substr(start, i - start);
    if (IsColourKind(word)) {
      closePair();
      kind = word;
      valueBegin = std::string_view::npos;
    } else {
      if (kind.empty())
        Fail(Numbered("colour line", number) + ": \"" + std::string(word) +
             "\" where a colour kind (c, m, g, g4, s) was expected");
      if (valueBegin == std::string_view::npos) valueBegin = start;
      valueEnd = i;
    }
  }
  closePair();
  if (!haveC) Fail(Numbered("colour line", number) + " has no \"c\" colour");
  return found;
}

TColourEntry ReadColourLine(std::string_view line, int cpp, int number) {
  const auto keyLength = static_cast<std::size_t>(cpp);
  if (line.size() <= keyLength || !IsBlank(line[keyLength]))
    Fail(Numbered("colour line", number) + " is not keys, a blank and a colour");
  TColourEntry entry;
  entry.Keys = line.substr(0, keyLength);
  const std::string_view rest = line.substr(keyLength);
  // Nearly every line reads "<keys> c #<digits>".
  if (rest.size() > 4 && rest.compare(0, 4, " c #") == 0 &&
      DecodeHex(rest.substr(4), entry.Colour)) {
    entry.Value = rest.substr(3);
    return entry;
  }
  entry.Value = FindColourOfKindC(rest, number);
  DecodeColourValue(entry, number);
  return entry;
}

// Walks the C syntax around the strings: the "/* XPM */" mark, the array
// declaration, comments, commas and the closing brace.
class TScanner {
 public:
  explicit TScanner(std::string_view text) : FPos(text.data()), FEnd(text.data() + text.size()) {}

  void ReadOpening() {
    while (FPos < FEnd && IsSpace(*FPos)) ++FPos;
    if (FEnd - FPos < 2 || FPos[0] != '/' || FPos[1] != '*')
      Fail("the document does not start with /* XPM */");
    const std::string_view rest(FPos + 2, static_cast<std::size_t>(FEnd - FPos - 2));
    const std::size_t close = rest.find("*/");
    if (close == std::string_view::npos) Fail("unterminated comment");
    std::string_view mark = rest.substr(0, close);
    while (!mark.empty() && IsSpace(mark.front())) mark.remove_prefix(1);
    while (!mark.empty() && IsSpace(mark.back())) mark.remove_suffix(1);
    if (mark != "XPM") Fail("the document does not start with /* XPM */");
    FPos += 2 + close + 2;
    // The declaration, such as "static char *name[] = {", up to its brace.
    while (true) {
      SkipBlank();
      if (FPos == FEnd) Fail("no opening brace");
      const char c = *FPos;
      if (c == '{') break;
      const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '*' || c == '[' || c == ']' ||
                           c == '=';
      if (!allowed) Fail(std::string("unexpected '") + c + "' in the array declaration");
      ++FPos;
    }
    ++FPos;
  }

  // The next string of the array; `what` and `number` name it in errors.
  // Given the length the string must have, a closing quote found there is
  // taken without scanning what lies before it: that is left to the caller,
  // whose pixel keys can hold neither a quote nor a line break.
  std::string_view NextString(const char* what, int number,
                              std::size_t knownLength = std::string_view::npos) {
    if (!FFirst && FEnd - FPos >= 3 && FPos[0] == ',' && FPos[1] == '\n' && FPos[2] == '"') {
      FPos += 2;
    } else {
      SkipBlank();
      if (!FFirst) {
        if (FPos < FEnd && *FPos != ',' && *FPos != '}')
          Fail("expected ',' before " + Numbered(what, number));
        if (FPos == FEnd || *FPos != ',') Fail("missing " + Numbered(what, number));
        ++FPos;
        SkipBlank();
      }
      if (FPos == FEnd || *FPos != '"') Fail("missing " + Numbered(what, number));
    }
    FFirst = false;
    const char* begin = FPos + 1;
    const auto available = static_cast<std::size_t>(FEnd - begin);
    if (knownLength < available && begin[knownLength] == '"') {
      FPos = begin + knownLength + 1;
      return {begin, knownLength};
    }
    const char* close = begin;
    while (close < FEnd && *close != '"' && *close != '\n') ++close;
    if (close == FEnd) Fail("unterminated string in " + Numbered(what, number));
    if (*close == '\n') Fail("line break inside " + Numbered(what, number));
    FPos = close + 1;
    return {begin, static_cast<std::size_t>(close - begin)};
  }

  // After the last pixel row: an optional comma, the brace, an optional
  // semicolon, and nothing else but blanks and comments.
  void ReadClosing() {
    SkipBlank();
    if (FPos < FEnd && *FPos == ',') {
      ++FPos;
      SkipBlank();
    }
    if (FPos < FEnd && *FPos == '"') Fail("more strings than the values line announces");
    if (FPos == FEnd) Fail("no closing brace");
    if (*FPos != '}') Fail("unexpected text after the last pixel row");
    ++FPos;
    SkipBlank();
    if (FPos < FEnd && *FPos == ';') ++FPos;
    SkipBlank();
    if (FPos != FEnd) Fail("unexpected text after the closing brace");
  }

  std::size_t Remaining() const { return static_cast<std::size_t>(FEnd - FPos); }

 private:
  void SkipBlank() {
    while (FPos < FEnd) {
      if (IsSpace(*FPos)) {
        ++FPos;
      } else if (*FPos == '/' && FEnd - FPos >= 2 && FPos[1] == '*') {
        const std::string_view rest(FPos + 2, static_cast<std::size_t>(FEnd - FPos - 2));
        const std::size_t close = rest.find("*/");
        if (close == std::string_view::npos) Fail("unterminated comment");
        FPos += 2 + close + 2;
      } else {
        return;
      }
    }
  }

  const char* FPos;
  const char* FEnd;
  bool FFirst = true;
};

struct TValues {
  int Width = 0, Height = 0, Colours = 0, CharsPerPixel = 0;
};

TValues ReadValues(std::string_view line) {
  long long v[6] = {};
  int count = 0;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (count == 6) Fail("the values line has more than six fields");
    const char* first = line.data() + start;
    const char* last = line.data() + i;
    auto [end, error] = std::from_chars(first, last, v[count]);
    if (error != std::errc{} || end != last)
      Fail("the values line field \"" + std::string(first, last) + "\" is not a number");
    ++count;
  }
  if (count != 4 && count != 6)
    Fail("the values line must give width, height, colours and characters per pixel");
  if (v[0] < 1 || v[0] > kMaxSide || v[1] < 1 || v[1] > kMaxSide)
    Fail("image size " + std::to_string(v[0]) + " x " + std::to_string(v[1]) + " is outside 1 to " +
         std::to_string(kMaxSide));
  if (v[2] < 1 || v[2] > kMaxColours)
    Fail("colour count " + std::to_string(v[2]) + " is out of range");
  if (v[3] < 1 || v[3] > kMaxCharsPerPixel)
    Fail("characters per pixel " + std::to_string(v[3]) + " is out of range");
  return {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
          static_cast<int>(v[3])};
}

// Maps the key characters of a pixel to a payload: the colour's index, or
// the colour itself ready to store. Keys of one character, and keys of two
// printable characters, index a direct table that the documents read on one
// thread share; each entry carries the stamp of the document that set it, so
// a new document starts with an empty table without clearing it. Two-
// character keys with another character, and longer keys, go through a hash
// map; the direct slot such a key falls on says so.
//
// A key table holds a direct table for the length of its document, taken
// from those that earlier documents left and given back at its end: threads
// reading at once hold tables of their own, and a thread that reads many
// documents sets one up once.
class TKeyTable {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // In a direct slot: look the key up in the hash map.
  static constexpr std::uint32_t kLong = 0xFFFFFFFEu;

  explicit TKeyTable(int cpp) : FCpp(cpp) {
    if (cpp > 2) return;
    FDirect = TakeDirect();
    TDirect& direct = *FDirect;
    if (++direct.Stamp == 0) {
      std::fill(direct.Entries.begin(), direct.Entries.end(), 0);
      direct.Stamp = 1;
    }
    FEntries = direct.Entries.data();
    FStamp = std::uint64_t{direct.Stamp} << 32;
  }
  ~TKeyTable() {
    if (FDirect) GiveDirect(std::move(FDirect));
  }
  TKeyTable(const TKeyTable&) = delete;
  TKeyTable& operator=(const TKeyTable&) = delete;

  // False when the key is taken already.
  bool Insert(std::string_view keys, std::uint32_t payload) {
    if (FCpp > 2) return FLong.emplace(keys, payload).second;
    std::uint64_t& entry = FEntries[Slot(keys.data())];
    if (FCpp == 2 && !Printable(keys[0], keys[1])) {
      if (!FLong.emplace(keys, payload).second) return false;
      entry = FStamp | kLong;
      return true;
    }
    if ((entry & kStampMask) == FStamp) return false;
    entry = FStamp | payload;
    return true;
  }

  // For the pixel loops, which keep them in registers: the direct table and
  // the current stamp in its upper half.
  const std::uint64_t* Entries() const { return FEntries; }
  std::uint64_t Stamp() const { return FStamp; }
  static std::uint32_t Payload(std::uint64_t entry, std::uint64_t stamp) {
    return (entry & kStampMask) == stamp ? static_cast<std::uint32_t>(entry) : kNone;
  }
  static unsigned Slot2(const char* p) {
    return kKeyIndex[static_cast<unsigned char>(p[0])] * kIndexes +
           kKeyIndex[static_cast<unsigned char>(p[1])];
  }

  // The payload of a key at p that the direct table does not hold, or kNone.
  std::uint32_t FindLong(const char* p) const {
    auto it = FLong.find(std::string_view(p, static_cast<std::size_t>(FCpp)));
    return it == FLong.end() ? kNone : it->second;
  }

 private:
  static constexpr std::uint64_t kStampMask = 0xFFFFFFFF00000000u;
  // The printable characters, blank to tilde, and one index for all others.
  static constexpr unsigned kIndexes = 96;
  static constexpr std::array<std::uint8_t, 256> kKeyIndex = [] {
    std::array<std::uint8_t, 256> index{};
    for (unsigned c = 0; c < 256; ++c)
      index[c] = static_cast<std::uint8_t>(c >= 0x20 && c < 0x7F ? c - 0x20 : kIndexes - 1);
    return index;
  }();
  static bool Printable(char a, char b) {
    return kKeyIndex[static_cast<unsigned char>(a)] != kIndexes - 1 &&
           kKeyIndex[static_cast<unsigned char>(b)] != kIndexes - 1;
  }

  struct TDirect {
    std::vector<std::uint64_t> Entries = std::vector<std::uint64_t>(kIndexes * kIndexes, 0);
    std::uint32_t Stamp = 0;
  };
  static_assert(kIndexes * kIndexes >= 256);
  // The direct tables no document holds. Not one a thread: a thread-local
  // table with a destructor makes the C library set up its allocator for
  // every thread that reads an image, which costs more than reading it.
  struct TDirectPool {
    std::mutex Lock;
    std::vector<std::unique_ptr<TDirect>> Free;
  };
  static TDirectPool& Pool() {
    static TDirectPool pool;
    return pool;
  }
  static std::unique_ptr<TDirect> TakeDirect() {
    TDirectPool& pool = Pool();
    {
      const std::lock_guard lock(pool.Lock);
      if (!pool.Free.empty()) {
        std::unique_ptr<TDirect> direct = std::move(pool.Free.back());
        pool.Free.pop_back();
        return direct;
      }
    }
    return std::make_unique<TDirect>();
  }
  static void GiveDirect(std::unique_ptr<TDirect> direct) noexcept {
    TDirectPool& pool = Pool();
    const std::lock_guard lock(pool.Lock);
    try {
      pool.Free.push_back(std::move(direct));
    } catch (...) {
      // No room to keep it: it goes.
    }
  }

  unsigned Slot(const char* p) const {
    return FCpp == 1 ? static_cast<unsigned char>(p[0]) : Slot2(p);
  }
  int FCpp;
  std::unique_ptr<TDirect> FDirect;
  std::uint64_t* FEntries = nullptr;
  std::uint64_t FStamp = 0;
  std::unordered_map<std::string_view, std::uint32_t> FLong;
};

// The steps both entry points share. The colour and pixel sinks are template
// parameters so that the per-pixel work inlines.
class TReader {
 public:
  explicit TReader(std::string_view document) : FScanner(document) {
    FScanner.ReadOpening();
    FValues = ReadValues(FScanner.NextString("values line", 0));
    // Every colour line takes at least its keys, " c ", four characters and
    // two quotes; checking this first bounds what the sinks reserve.
    const auto cpp = static_cast<std::uint64_t>(FValues.CharsPerPixel);
    if (static_cast<std::uint64_t>(FValues.Colours) * (cpp + 9) > FScanner.Remaining())
      Fail("the document is too short for " + std::to_string(FValues.Colours) + " colours");
  }

  const TValues& Values() const { return FValues; }

  // payloadOf(entry, index) gives what the pixels of that colour carry.
  template <class PayloadOf>
  void ReadColours(PayloadOf&& payloadOf) {
    FKeys.emplace(FValues.CharsPerPixel);
    for (int i = 0; i < FValues.Colours; ++i) {
      const int number = i + 1;
      const TColourEntry entry =
          ReadColourLine(FScanner.NextString("colour line", number), FValues.CharsPerPixel, number);
      if (!FKeys->Insert(entry.Keys, payloadOf(entry, i)))
        Fail(Numbered("colour line", number) + " repeats the key \"" + std::string(entry.Keys) +
             "\"");
    }
    if (static_cast<std::uint64_t>(FValues.Height) * (RowLength() + 2) > FScanner.Remaining())
      Fail("the document is too short for " + std::to_string(FValues.Height) + " pixel rows");
  }

  template <class Sink>
  void ReadPixels(Sink& sink) {
    const std::size_t rowLength = RowLength();
    const int width = FValues.Width;
    const int cpp = FValues.CharsPerPixel;
    const TKeyTable& keys = *FKeys;
    for (int y = 0; y < FValues.Height; ++y) {
      const std::string_view row = FScanner.NextString("pixel row", y + 1, rowLength);
      if (row.size() != rowLength)
        Fail(Numbered("pixel row", y + 1) + " has " + std::to_string(row.size()) +
             " characters instead of " + std::to_string(rowLength));
      // Locals throughout: the pixel stores may alias anything in memory,
      // so values read through pointers would be reloaded for every pixel.
      const char* p = row.data();
      auto out = sink.Row(y);
      const std::uint64_t* entries = keys.Entries();
      const std::uint64_t stamp = keys.Stamp();
      switch (cpp) {
        case 1:
          for (int x = 0; x < width; ++x) {
            const std::uint32_t payload =
                TKeyTable::Payload(entries[static_cast<unsigned char>(p[x])], stamp);
            if (payload == TKeyTable::kNone) [[unlikely]]
              UnknownKey(p, cpp, x, y);
            out.Pixel(x, payload);
          }
          break;
        case 2:
          for (int x = 0; x < width; ++x) {
            std::uint32_t payload = TKeyTable::Payload(entries[TKeyTable::Slot2(p + 2 * x)], stamp);
            if (payload >= TKeyTable::kLong) [[unlikely]] {
              if (payload == TKeyTable::kLong) payload = keys.FindLong(p + 2 * x);
              if (payload == TKeyTable::kNone) UnknownKey(p, cpp, x, y);
            }
            out.Pixel(x, payload);
          }
          break;
        default:
          for (int x = 0; x < width; ++x) {
            const std::uint32_t payload =
                keys.FindLong(p + static_cast<std::size_t>(x) * static_cast<std::size_t>(cpp));
            if (payload == TKeyTable::kNone) [[unlikely]]
              UnknownKey(p, cpp, x, y);
            out.Pixel(x, payload);
          }
          break;
      }
    }
    FScanner.ReadClosing();
  }

 private:
  std::size_t RowLength() const {
    return static_cast<std::size_t>(FValues.Width) *
           static_cast<std::size_t>(FValues.CharsPerPixel);
  }

  [[noreturn]] static void UnknownKey(const char* row, int cpp, int x, int y) {
    Fail(Numbered("pixel row", y + 1) + ", column " + std::to_string(x + 1) + ": unknown key \"" +
         std::string(row + static_cast<std::size_t>(x) * static_cast<std::size_t>(cpp),
                     static_cast<std::size_t>(cpp)) +
         "\"");
  }

  TScanner FScanner;
  TValues FValues;
  std::optional<TKeyTable> FKeys;
};

// Each sink gives a writer for one row at a time, taken by value so that its
// fields live in registers.
struct TIndexSink {
  int* Pixels;
  int Width;
  struct TRow {
    int* Line;
    void Pixel(int x, std::uint32_t index) const { Line[x] = static_cast<int>(index); }
  };
  TRow Row(int y) const {
    return {Pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width)};
  }
};

// A colour as the bitmap stores it: blue, green and red in the low three
// bytes, in memory order on this little-endian layout, and this bit above
// them for a transparent one.
constexpr std::uint32_t kTransparentBit = 1u << 24;

std::uint32_t StoredColour(const TColourEntry& entry) {
  if (entry.Transparent) return kTransparentBit;
  return std::uint32_t{Blue(entry.Colour)} | std::uint32_t{Green(entry.Colour)} << 8 |
         std::uint32_t{Red(entry.Colour)} << 16;
}

struct TBitmapSink {
  TBitmap& Bitmap;
  int Width;
  struct TRow {
    TBitmap* Bitmap;
    std::uint8_t* Line;
    int Last;  // the row's last column
    int Y;
    // The row of the mask, once a pixel of the row is transparent.
    mutable std::uint8_t* Mask = nullptr;
    void Pixel(int x, std::uint32_t c) const {
      std::uint8_t* p = Line + 3 * static_cast<std::size_t>(x);
      if constexpr (std::endian::native == std::endian::little) {
        // Four bytes at once; the fourth belongs to the next pixel, written
        // next. The last pixel of a row has no next one.
        if (x < Last) {
          std::memcpy(p, &c, 4);
        } else {
          std::memcpy(p, &c, 3);
        }
      } else {
        p[0] = static_cast<std::uint8_t>(c);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c >> 16);
      }
      if (c & kTransparentBit) [[unlikely]] {
        if (!Mask) Mask = Bitmap->WritableMaskLine(Y);
        Mask[x] = 1;
      }
    }
  };
  TRow Row(int y) const { return {&Bitmap, Bitmap.ScanLine(y), Width - 1, y}; }
};

}  // namespace

TXpmImage ParseXpm(std::string_view document) {
  TReader reader(document);
  const TValues& v = reader.Values();
  TXpmImage image;
  image.Width = v.Width;
  image.Height = v.Height;
  image.CharsPerPixel = v.CharsPerPixel;
  image.Colours.reserve(static_cast<std::size_t>(v.Colours));
  reader.ReadColours([&](const TColourEntry& entry, int index) {
    image.Colours.push_back(
        {std::string(entry.Keys), std::string(entry.Value), entry.Transparent, entry.Colour});
    return static_cast<std::uint32_t>(index);
  });
  image.Pixels.resize(static_cast<std::size_t>(v.Width) * static_cast<std::size_t>(v.Height));
  TIndexSink sink{image.Pixels.data(), v.Width};
  reader.ReadPixels(sink);
  return image;
}

void LoadXpm(std::string_view document, TBitmap& into) {
  TReader reader(document);
  reader.ReadColours([](const TColourEntry& entry, int) { return StoredColour(entry); });
  const TValues& v = reader.Values();
  into.SetSize(v.Width, v.Height);
  // Written row by row: a large image has its pixels at once, not recorded.
  into.Materialise();
  into.ClearMask();
  TBitmapSink sink{into, v.Width};
  reader.ReadPixels(sink);
}

}  // namespace imaging
