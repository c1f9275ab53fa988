/*
 * Encodes a picture as PNG or BMP into an output file. Overloads taking a bitmap wrap it as a band
 * source and forward to their band-source twin, which constructs the output file and hands it to
 * one shared routine that encodes and then commits. The BMP and PNG writers fix the format
 * whatever the path says; the picture writers derive it from the path.
 */
#include "imaging/formats/picture_file.h"

#include "base/output/output_file.h"
#include "base/output/output_target.h"
#include "base/process/standard_streams.h"
#include "base/rtl/text.h"
#include "imaging/band_source.h"
#include "imaging/formats/bmp_writer.h"
#include "imaging/formats/png_writer.h"

namespace imaging {
namespace {

// Encodes the picture into file, each piece written as soon as it is made,
// and puts the file in place.
void EncodeInto(base::TOutputFile& file, const TBandSource& source, bool png) {
  const TByteSink sink = [&file](const std::uint8_t* data, std::size_t size) {
    file.Write(data, size);
  };
  if (png)
    EncodePng(source, sink);
  else
    EncodeBmp(source, sink);
  // Reached only once the encoder has returned: if it throws, the file is never committed.
  file.Commit();
}

// "png:-" lacks the ".png" ending, so it needs its own comparison, which is exact in case.
bool WantsPng(const std::string& path) {
  return NamesPngFile(path) || path == base::kPngStandardOutput;
}

}  // namespace

bool NamesPngFile(const std::string& path) {
  static constexpr char kSuffix[] = ".png";
  // Leaves out the terminating zero: 5 - 1 = 4.
  constexpr std::size_t n = sizeof kSuffix - 1;
  // The length test comes first because path.size() - n would wrap around for a shorter path.
  return path.size() >= n &&
         base::SameTextAscii(std::string_view(path).substr(path.size() - n), kSuffix);
}

void WriteBmpFile(const TBitmap& bitmap, const std::string& path) {
  // The temporary band source lives until the call returns.
  WriteBmpFile(TBitmapBands(bitmap), path);
}

void WriteBmpFile(const TBandSource& source, const std::string& path) {
  base::TOutputFile file(path);
  EncodeInto(file, source, false);
}

void WritePngFile(const TBitmap& bitmap, const std::string& path) {
  WritePngFile(TBitmapBands(bitmap), path);
}

void WritePngFile(const TBandSource& source, const std::string& path) {
  base::TOutputFile file(path);
  EncodeInto(file, source, true);
}

void WritePictureFile(const TBitmap& bitmap, const std::string& path) {
  WritePictureFile(TBitmapBands(bitmap), path);
}

void WritePictureFile(const TBandSource& source, const std::string& path) {
  base::TOutputFile file(path);
  EncodeInto(file, source, WantsPng(path));
}

void WritePictureFile(const TBitmap& bitmap, const base::TOutputTarget& cleared) {
  WritePictureFile(TBitmapBands(bitmap), cleared);
}

void WritePictureFile(const TBandSource& source, const base::TOutputTarget& cleared) {
  base::TOutputFile file(cleared);
  EncodeInto(file, source, WantsPng(cleared.Path()));
}

}  // namespace imaging
