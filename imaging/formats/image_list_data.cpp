#include "imaging/formats/image_list_data.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "base/errors/errors.h"
#include "base/rtl/bytes.h"

namespace imaging {
namespace {

constexpr std::size_t kHeaderSize = 14;

[[noreturn]] void Fail(const std::string& what) {
  throw base::EReadError("Invalid image list data: " + what);
}

int NominalSide(std::uint32_t v, const char* which) {
  if (v > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
    Fail(std::string("nominal ") + which + " " + std::to_string(v) + " is out of range");
  return static_cast<int>(v);
}

// The registered index and the stream it describes.
std::span<const std::uint8_t> gIndexedStream;
std::span<const std::uint8_t> gIndex;

// The index's entry for block, a span of the indexed stream: its image
// count and where its document offsets start in the index; false when the
// index has none, or one that does not fit the block.
bool IndexedBlock(std::span<const std::uint8_t> block, std::uint32_t& count,
                  const std::uint8_t*& offsets) {
  if (gIndex.size() < 6 || block.data() < gIndexedStream.data() ||
      block.data() + block.size() > gIndexedStream.data() + gIndexedStream.size())
    return false;
  const auto at = static_cast<std::size_t>(block.data() - gIndexedStream.data());
  const std::uint8_t* p = gIndex.data() + 6;
  const std::uint8_t* const end = gIndex.data() + gIndex.size();
  for (std::uint32_t b = 0, blocks = base::GetLE32(gIndex.data() + 2); b < blocks; ++b) {
    if (end - p < 12) return false;
    const std::uint32_t offset = base::GetLE32(p), size = base::GetLE32(p + 4);
    const std::uint32_t n = base::GetLE32(p + 8);
    p += 12;
    if (static_cast<std::size_t>(end - p) / 4 < n) return false;
    if (offset == at && size == block.size()) {
      count = n;
      offsets = p;
      return true;
    }
    p += 4 * static_cast<std::size_t>(n);
  }
  return false;
}

// Makes the list the documents of a block as the index places them, once
// the places are checked to fit the block: ascending, each after the length
// field that its neighbour's end leaves room for. The first and last length
// fields are read to catch an index of another build. When they do not fit,
// the list is left empty and the result is false.
bool AddIndexed(std::span<const std::uint8_t> data, std::uint32_t count,
                const std::uint8_t* offsets, TImageList& list) {
  if (count != base::GetLE32(data.data() + 2)) return false;
  if (count == 0) return data.size() == kHeaderSize;
  const std::size_t first = base::GetLE32(offsets);
  const std::size_t last = base::GetLE32(offsets + 4 * (count - 1));
  if (first != kHeaderSize + 4 || last > data.size()) return false;
  // Each at least 4 bytes after the one before: every offset but the first
  // then lies within the block, the last being no further than its end.
  bool ascending = true;
  for (std::uint32_t i = 1; i < count; ++i)
    ascending &=
        base::GetLE32(offsets + 4 * i) >= std::size_t{base::GetLE32(offsets + 4 * (i - 1))} + 4;
  if (!ascending) return false;
  const std::size_t firstEnd = count > 1 ? base::GetLE32(offsets + 4) - 4 : data.size();
  if (base::GetLE32(data.data() + first - 4) != firstEnd - first ||
      base::GetLE32(data.data() + last - 4) != data.size() - last)
    return false;
  list.AddStoredBlock(data, offsets, count);
  return true;
}

}  // namespace

void RegisterStoredImageIndex(std::span<const std::uint8_t> stream,
                              std::span<const std::uint8_t> index) {
  if (index.size() < 6 || index[0] != 'i' || index[1] != 'x') {
    gIndexedStream = {};
    gIndex = {};
    return;
  }
  gIndexedStream = stream;
  gIndex = index;
}

std::vector<std::uint8_t> WriteStoredImageIndex(
    std::span<const std::uint8_t> stream,
    const std::vector<std::span<const std::uint8_t>>& blocks) {
  std::vector<std::uint8_t> out{'i', 'x'};
  base::AppendLE(out, blocks.size(), 4);
  for (std::span<const std::uint8_t> block : blocks) {
    if (block.data() < stream.data() || block.data() + block.size() > stream.data() + stream.size())
      throw std::invalid_argument("an image-list block outside its stream");
    if (block.size() < kHeaderSize) Fail("truncated header");
    const std::uint32_t count = base::GetLE32(block.data() + 2);
    base::AppendLE(out, static_cast<std::size_t>(block.data() - stream.data()), 4);
    base::AppendLE(out, block.size(), 4);
    base::AppendLE(out, count, 4);
    std::size_t pos = kHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (block.size() - pos < 4) Fail("truncated at image " + std::to_string(i));
      const std::uint32_t length = base::GetLE32(block.data() + pos);
      pos += 4;
      if (length > block.size() - pos) Fail("truncated in image " + std::to_string(i));
      base::AppendLE(out, pos, 4);
      pos += length;
    }
    if (pos != block.size()) Fail("bytes after the last image");
  }
  return out;
}

void ReadImageListData(std::span<const std::uint8_t> data, TImageList& list,
                       TImageReading reading) {
  list.Clear();
  if (data.size() < 2 || data[0] != 'l' || data[1] != 'i') Fail("wrong signature");
  if (data.size() < kHeaderSize) Fail("truncated header");
  const std::uint32_t count = base::GetLE32(data.data() + 2);
  const int width = NominalSide(base::GetLE32(data.data() + 6), "width");
  const int height = NominalSide(base::GetLE32(data.data() + 10), "height");
  // Each record takes at least its length field.
  if (count > (data.size() - kHeaderSize) / 4)
    Fail("truncated: " + std::to_string(count) + " images announced");
  list.Width = width;
  list.Height = height;
  list.Reserve(static_cast<int>(std::min<std::uint32_t>(count, 1u << 16)));

  if (reading == TImageReading::OnFirstUse) {
    std::uint32_t indexed = 0;
    const std::uint8_t* offsets = nullptr;
    if (IndexedBlock(data, indexed, offsets) && AddIndexed(data, indexed, offsets, list)) return;
  }
  std::size_t pos = kHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (data.size() - pos < 4) Fail("truncated at image " + std::to_string(i));
    const std::uint32_t length = base::GetLE32(data.data() + pos);
    pos += 4;
    if (length > data.size() - pos) Fail("truncated in image " + std::to_string(i));
    const std::string_view document(reinterpret_cast<const char*>(data.data() + pos), length);
    pos += length;
    if (reading == TImageReading::AtOnce) {
      list.AddRead(document);
    } else {
      list.AddStored(document);
    }
  }
  if (pos != data.size()) Fail(std::to_string(data.size() - pos) + " bytes after the last image");
}

std::vector<std::uint8_t> WriteImageListData(int width, int height,
                                             const std::vector<std::string>& documents) {
  std::size_t size = kHeaderSize;
  for (const std::string& d : documents) {
    if (d.size() > std::numeric_limits<std::uint32_t>::max())
      throw std::length_error("image document too long");
    size += 4 + d.size();
  }
  std::vector<std::uint8_t> out;
  out.reserve(size);
  out.push_back('l');
  out.push_back('i');
  base::AppendLE(out, documents.size(), 4);
  base::AppendLE(out, static_cast<std::uint32_t>(width), 4);
  base::AppendLE(out, static_cast<std::uint32_t>(height), 4);
  for (const std::string& d : documents) {
    base::AppendLE(out, d.size(), 4);
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

}  // namespace imaging
