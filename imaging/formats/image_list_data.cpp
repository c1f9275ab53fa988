#include "imaging/formats/image_list_data.h"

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

}  // namespace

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
