/*
 * Keeps XPM images in decoded form, so that a document can be drawn without parsing it again.
 * WriteDecodedImages builds the table: a header, entries sorted by document offset, then the
 * pixels and masks. RegisterDecodedImages makes a stream and its table current for the whole
 * process, and must run before a lookup can succeed. FindDecoded then recognises a document by its
 * place in that stream, not by its text, so a copy of the same text elsewhere is not found.
 */
#include "imaging/formats/decoded_images.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/rtl/bytes.h"
#include "imaging/bitmap.h"
#include "imaging/formats/xpm.h"

namespace imaging {
namespace {

// Two marker bytes and a 32-bit count of entries.
constexpr std::size_t kHeader = 6;
// Six 32-bit values: document offset, document length, image position in the table, width, height
// and flags.
constexpr std::size_t kEntry = 24;
constexpr std::uint32_t kHasMask = 1;
// Larger images are left to their documents: none of the built-in ones
// comes near, and the sizes below then cannot overflow.
constexpr std::uint32_t kLargestSide = 1u << 14;

// Views only: the memory behind them must outlive the lookups, and the table's also the bitmaps
// that use its pixels in place.
std::span<const std::uint8_t> gStream;
std::span<const std::uint8_t> gTable;
std::size_t gCount = 0;  // the entries of gTable

// Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
std::size_t RowBytes(std::uint32_t width) {
  return (3 * std::size_t{width} + 3) & ~std::size_t{3};
}

struct TDecoded {
  std::uint32_t Width = 0, Height = 0;
  const std::uint8_t* Pixels = nullptr;
  const std::uint8_t* Mask = nullptr;  // null: no mask
};

// The registered image of document, checked to lie whole in the table.
bool FindDecoded(std::string_view document, TDecoded& found) {
  if (gTable.empty()) return false;
  const auto* at = reinterpret_cast<const std::uint8_t*>(document.data());
  // The size is compared first so that the subtraction cannot wrap. In a stream of 100 bytes, a
  // document of 30 may start at 70 at the latest.
  if (at < gStream.data() || document.size() > gStream.size() ||
      static_cast<std::size_t>(at - gStream.data()) > gStream.size() - document.size())
    return false;
  const auto offset = static_cast<std::uint32_t>(at - gStream.data());
  // The entries are in the order of their documents' offsets. Searched
  // where they lie, not copied out at the start of every run: a run looks
  // up only the images it draws, as few as one.
  std::size_t low = 0, high = gCount;
  // Ends at the first entry whose offset is not below the one sought, or at gCount if there is
  // none.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (base::GetLE32(gTable.data() + kHeader + middle * kEntry) < offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == gCount) return false;
  const std::uint8_t* const entry = gTable.data() + kHeader + low * kEntry;
  // The length must match too, so a shorter piece that starts where a document does is not taken
  // for it.
  if (base::GetLE32(entry) != offset || base::GetLE32(entry + 4) != document.size()) return false;
  const std::size_t image = base::GetLE32(entry + 8);
  const std::uint32_t width = base::GetLE32(entry + 12), height = base::GetLE32(entry + 16);
  const std::uint32_t flags = base::GetLE32(entry + 20);
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return false;
  const std::size_t pixels = RowBytes(width) * height;
  const std::size_t mask = flags & kHasMask ? std::size_t{width} * height : 0;
  // With both sides at most 16384, pixels and mask together come to at most 2^30 bytes, so the sum
  // cannot overflow.
  if (image > gTable.size() || gTable.size() - image < pixels + mask) return false;
  const std::uint8_t* const p = gTable.data() + image;
  found = {width, height, p, mask ? p + pixels : nullptr};
  return true;
}

}  // namespace

// The index holds a count of blocks, then for each block its stream offset, size and number of
// documents, followed by one offset within the block for each document. A malformed index throws;
// a document that cannot be decoded is only left out.
std::vector<std::uint8_t> WriteDecodedImages(std::span<const std::uint8_t> stream,
                                             std::span<const std::uint8_t> index) {
  if (index.size() < kHeader || index[0] != 'i' || index[1] != 'x')
    throw std::invalid_argument("not an index of stored images");
  struct TPlace {
    std::uint32_t Offset, Length, Width, Height, Flags;
    std::vector<std::uint8_t> Image;
  };
  std::vector<TPlace> places;
  // Checks size bytes but returns just the first four. Asking for 12 therefore also covers the two
  // block fields that are read directly afterwards.
  auto read = [&](std::size_t at, std::size_t size) {
    if (at > index.size() || index.size() - at < size)
      throw std::invalid_argument("a truncated index of stored images");
    return base::GetLE32(index.data() + at);
  };
  std::size_t p = kHeader;
  for (std::uint32_t b = 0, blocks = read(2, 4); b < blocks; ++b) {
    const std::size_t block = read(p, 12);
    const std::size_t size = base::GetLE32(index.data() + p + 4);
    const std::uint32_t count = base::GetLE32(index.data() + p + 8);
    p += 12;
    if (block > stream.size() || stream.size() - block < size)
      throw std::invalid_argument("an indexed block outside its stream");
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = read(p, 4);
      p += 4;
      // A document's length is stored in the four bytes before it, so the earliest possible offset
      // is 4.
      if (at < 4 || at > size) throw std::invalid_argument("an indexed document outside its block");
      const std::uint32_t length = base::GetLE32(stream.data() + block + at - 4);
      if (length > size - at) throw std::invalid_argument("an indexed document past its block");
      const std::string_view document(reinterpret_cast<const char*>(stream.data() + block + at),
                                      length);
      TBitmap bitmap;
      try {
        LoadXpm(document, bitmap);
      } catch (const EXpmError&) {
        continue;  // read at its use, where it raises
      }
      const auto width = static_cast<std::uint32_t>(bitmap.Width());
      const auto height = static_cast<std::uint32_t>(bitmap.Height());
      // The same limits as in FindDecoded, which would refuse such an entry.
      if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) continue;
      TPlace& place = places.emplace_back();
      place.Offset = static_cast<std::uint32_t>(block + at);
      place.Length = length;
      place.Width = width;
      place.Height = height;
      place.Flags = bitmap.HasMask() ? kHasMask : 0;
      std::vector<std::uint8_t>& out = place.Image;
      out.insert(out.end(), bitmap.PixelData(), bitmap.PixelData() + bitmap.PixelDataSize());
      if (bitmap.HasMask())
        for (int y = 0; y < bitmap.Height(); ++y)
          out.insert(out.end(), bitmap.MaskLine(y), bitmap.MaskLine(y) + width);
    }
  }
  // FindDecoded's binary search depends on this order, which the index need not have.
  std::sort(places.begin(), places.end(),
            [](const TPlace& a, const TPlace& b) { return a.Offset < b.Offset; });
  std::vector<std::uint8_t> table{'d', 'x'};
  base::AppendLE(table, places.size(), 4);
  // Images follow the last entry: with two entries the first image starts at 6 + 2 * 24 = 54.
  std::size_t image = kHeader + kEntry * places.size();
  for (const TPlace& place : places) {
    base::AppendLE(table, place.Offset, 4);
    base::AppendLE(table, place.Length, 4);
    base::AppendLE(table, image, 4);
    base::AppendLE(table, place.Width, 4);
    base::AppendLE(table, place.Height, 4);
    base::AppendLE(table, place.Flags, 4);
    image += place.Image.size();
  }
  // The same order as the entries, or the positions written above would point at the wrong images.
  for (const TPlace& place : places)
    table.insert(table.end(), place.Image.begin(), place.Image.end());
  return table;
}

void RegisterDecodedImages(std::span<const std::uint8_t> stream,
                           std::span<const std::uint8_t> table) {
  // Dividing keeps a huge count from overflowing: a table of 54 bytes may claim two entries at
  // most. An unusable table also clears any earlier registration, and lookups then return false.
  const bool usable = table.size() >= kHeader && table[0] == 'd' && table[1] == 'x' &&
                      base::GetLE32(table.data() + 2) <= (table.size() - kHeader) / kEntry;
  gStream = usable ? stream : std::span<const std::uint8_t>();
  gTable = usable ? table : std::span<const std::uint8_t>();
  gCount = usable ? base::GetLE32(table.data() + 2) : 0;
}

bool HasDecodedImage(std::string_view document) {
  TDecoded found;
  return FindDecoded(document, found);
}

// On false the bitmap is untouched, and the caller has to decode the document itself.
bool ReadDecodedImage(std::string_view document, TBitmap& into) {
  TDecoded found;
  if (!FindDecoded(document, found)) return false;
  const int width = static_cast<int>(found.Width), height = static_cast<int>(found.Height);
  // The table holds the pixels as the bitmap would: they stay where they are.
  into.SetConstantPixels(width, height, found.Pixels);
  // Unlike the pixels, the mask is copied, one byte for each pixel and without row padding.
  if (found.Mask)
    for (int y = 0; y < height; ++y)
      std::memcpy(into.WritableMaskLine(y), found.Mask + std::size_t{found.Width} * y, found.Width);
  return true;
}

}  // namespace imaging
