#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/image_list.h"

namespace imaging {

// The stored form of an image list, little-endian:
//   "li", u32 image count N, u32 nominal width, u32 nominal height,
//   then N records of u32 length L and L bytes of one XPM document.
// Nothing follows the last record.

enum class TImageReading {
  AtOnce,      // every document is read now; data need only live for the call
  OnFirstUse,  // each document is read when its image is first used; data
               // must outlive the list
};

// Removes the list's images, sets its nominal size and appends the stored
// images in order, each at its own size. Raises EReadError on a wrong
// signature, truncated or trailing bytes, or a document that does not read;
// read on first use, a document that does not read raises it there.
void ReadImageListData(std::span<const std::uint8_t> data, TImageList& list,
                       TImageReading reading = TImageReading::AtOnce);

std::vector<std::uint8_t> WriteImageListData(int width, int height,
                                             const std::vector<std::string>& documents);

}  // namespace imaging
