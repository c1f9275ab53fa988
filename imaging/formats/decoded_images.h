#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace imaging {

class TBitmap;

// The stored images of one stream as the XPM reader makes them, worked out
// at build time beside the stream and its index (see image_list_data.h):
// a run then copies an image's pixels instead of reading its document,
// which costs a hundred times as much. Little-endian:
//   "dx", u32 entry count D, then D directory entries sorted by their first
//   field: u32 the document's offset in the stream, u32 its length, u32 the
//   offset of its image in this table, u32 width, u32 height, u32 flags
//   (1: the image has a mask);
//   each image: the pixels as the bitmap holds them (rows bottom-up, each
//   padded to 4 bytes), then the mask if any, one byte per pixel, rows from
//   the top.
// The directory says all that a lookup needs, so that finding an image
// touches none of the images' own pages: those are read when drawn.
// A document that does not read has no entry: it raises at its use as ever.
std::vector<std::uint8_t> WriteDecodedImages(std::span<const std::uint8_t> stream,
                                             std::span<const std::uint8_t> index);

// Registers the table of stream, both of which must live as long as the
// program, in place of any registered before; an empty table, or one
// without its signature, leaves none registered.
void RegisterDecodedImages(std::span<const std::uint8_t> stream,
                           std::span<const std::uint8_t> table);

// Whether the registered table holds the image of document, a span of the
// registered stream, and has room for all of it.
bool HasDecodedImage(std::string_view document);
// Gives into the image of document from the registered table: what reading
// the document gives, mask included. False, leaving into alone, when the
// table has no such image.
bool ReadDecodedImage(std::string_view document, TBitmap& into);

}  // namespace imaging
