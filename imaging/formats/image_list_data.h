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

// The index of the image-list blocks of one stream, made at build time
// beside it, little-endian:
//   "ix", u32 block count B, then for each block: u32 its offset in the
//   stream, u32 its size, u32 its image count N, then N u32 offsets of the
//   documents within the block (each just after its length field).
// With it, reading a block of that stream on first use takes the documents'
// places from the index instead of walking every record: a run then touches
// only the pages of the images it draws.
std::vector<std::uint8_t> WriteStoredImageIndex(
    std::span<const std::uint8_t> stream, const std::vector<std::span<const std::uint8_t>>& blocks);
// Registers the index of stream, both of which must live as long as the
// program, in place of any registered before; an index that does not
// describe a block is not used for it (the block is then walked). An empty
// index, or one without its signature, leaves none registered.
void RegisterStoredImageIndex(std::span<const std::uint8_t> stream,
                              std::span<const std::uint8_t> index);

}  // namespace imaging
