#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace imaging {

// Where an encoder puts the bytes of a picture, piece by piece in order: a
// file, a buffer, a checksum. Called once for each piece (a header, a band
// of rows, a chunk), never for each pixel.
using TByteSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

}  // namespace imaging
