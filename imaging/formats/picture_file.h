#pragma once

#include <string>

namespace base {
class TOutputTarget;
}  // namespace base

namespace imaging {

class TBandSource;
class TBitmap;

// True for a path whose name ends in ".png", in any mix of cases.
bool NamesPngFile(const std::string& path);

// Writes bitmap to path as a PNG file when the name says so, and as a BMP
// file otherwise; of the spellings of standard output, "png:-" gets the PNG,
// "-" and "bmp:-" the BMP.
void WritePictureFile(const TBitmap& bitmap, const std::string& path);
void WritePictureFile(const TBandSource& source, const std::string& path);
// The same into the output that was judged and cleared before: only its last
// name is looked at again, in the folder it holds (base::TOutputFile).
void WritePictureFile(const TBitmap& bitmap, const base::TOutputTarget& cleared);
void WritePictureFile(const TBandSource& source, const base::TOutputTarget& cleared);

}  // namespace imaging
