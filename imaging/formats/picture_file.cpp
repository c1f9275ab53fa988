#include "imaging/formats/picture_file.h"

#include "base/output/output_file.h"
#include "base/output/output_target.h"
#include "base/process/standard_streams.h"
#include "base/rtl/text.h"
#include "imaging/formats/bmp_writer.h"
#include "imaging/formats/png_writer.h"

namespace imaging {
namespace {

// Encodes bitmap into file, each piece written as soon as it is made, and
// puts the file in place.
void EncodeInto(base::TOutputFile& file, const TBitmap& bitmap, bool png) {
  const TByteSink sink = [&file](const std::uint8_t* data, std::size_t size) {
    file.Write(data, size);
  };
  if (png)
    EncodePng(bitmap, sink);
  else
    EncodeBmp(bitmap, sink);
  file.Commit();
}

bool WantsPng(const std::string& path) {
  return NamesPngFile(path) || path == base::kPngStandardOutput;
}

}  // namespace

bool NamesPngFile(const std::string& path) {
  static constexpr char kSuffix[] = ".png";
  constexpr std::size_t n = sizeof kSuffix - 1;
  return path.size() >= n &&
         base::SameTextAscii(std::string_view(path).substr(path.size() - n), kSuffix);
}

void WriteBmpFile(const TBitmap& bitmap, const std::string& path) {
  base::TOutputFile file(path);
  EncodeInto(file, bitmap, false);
}

void WritePngFile(const TBitmap& bitmap, const std::string& path) {
  base::TOutputFile file(path);
  EncodeInto(file, bitmap, true);
}

void WritePictureFile(const TBitmap& bitmap, const std::string& path) {
  base::TOutputFile file(path);
  EncodeInto(file, bitmap, WantsPng(path));
}

void WritePictureFile(const TBitmap& bitmap, const base::TOutputTarget& cleared) {
  base::TOutputFile file(cleared);
  EncodeInto(file, bitmap, WantsPng(cleared.Path()));
}

}  // namespace imaging
