#include "imaging/formats/picture_file.h"

#include "base/process/standard_streams.h"
#include "imaging/band_source.h"
#include "imaging/formats/bmp_writer.h"
#include "imaging/formats/png_writer.h"

namespace imaging {

bool NamesPngFile(const std::string& path) {
  static constexpr char kSuffix[] = ".png";
  constexpr std::size_t n = sizeof kSuffix - 1;
  if (path.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = path[path.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSuffix[i]) return false;
  }
  return true;
}

void WritePictureFile(const TBitmap& bitmap, const std::string& path) {
  WritePictureFile(TBitmapBands(bitmap), path);
}

void WritePictureFile(const TBandSource& source, const std::string& path) {
  if (NamesPngFile(path) || path == base::kPngStandardOutput)
    WritePngFile(source, path);
  else
    WriteBmpFile(source, path);
}

}  // namespace imaging
