#pragma once

#include "support/zlib_api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp_reader.h"
#include "support/map_bytes.h"

namespace testing_support {

// A PNG file read back for checking with zlib, not with the writer's own
// code. Problem is empty when the file is what the writer must make: the
// signature; IHDR first, of 8-bit truecolour, deflate, no filter method
// other than 0, not interlaced; then one or more IDAT chunks one after
// another; then IEND, and nothing else; every chunk's CRC right; one zlib
// stream in the IDAT chunks, its Adler-32 right, with nothing after it;
// each row of filter type 0 (none); exactly as many bytes as the rows need.
struct TPngFile {
  std::string Problem;
  TPicture Picture;                 // Valid when Problem is empty
  std::vector<std::string> Chunks;  // the chunk types in file order
  int IdatChunks = 0;
};

inline std::uint32_t GetBE32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

inline TPngFile DecodePng(const std::vector<std::uint8_t>& b) {
  TPngFile png;
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || !std::equal(kSignature, kSignature + 8, b.begin())) {
    png.Problem = "no PNG signature";
    return png;
  }
  std::vector<std::uint8_t> stream;
  std::uint32_t width = 0, height = 0;
  for (std::size_t at = 8; at < b.size();) {
    if (b.size() - at < 12) {
      png.Problem = "a chunk cut short";
      return png;
    }
    const std::uint32_t length = GetBE32(b, at);
    if (length > b.size() - at - 12) {
      png.Problem = "a chunk longer than the file";
      return png;
    }
    const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::uint8_t* data = b.data() + at + 8;
    const uLong crc = crc32(crc32(0, b.data() + at + 4, 4), data, length);
    if (crc != GetBE32(b, at + 8 + length)) {
      png.Problem = "wrong CRC in " + type;
      return png;
    }
    png.Chunks.push_back(type);
    const std::size_t index = png.Chunks.size() - 1;
    if (type == "IHDR") {
      if (index != 0 || length != 13) {
        png.Problem = "IHDR not first, or not 13 bytes";
        return png;
      }
      width = GetBE32(b, at + 8);
      height = GetBE32(b, at + 12);
      if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        png.Problem = "IHDR fields other than 8-bit truecolour, deflate, filter 0, no interlace";
        return png;
      }
    } else if (type == "IDAT") {
      if (index == 0 || (png.Chunks[index - 1] != "IHDR" && png.Chunks[index - 1] != "IDAT")) {
        png.Problem = "IDAT chunks not together after IHDR";
        return png;
      }
      ++png.IdatChunks;
      stream.insert(stream.end(), data, data + length);
    } else if (type == "IEND") {
      if (length != 0 || at + 12 != b.size() || png.IdatChunks == 0) {
        png.Problem = "IEND not last, not empty, or without IDAT before it";
        return png;
      }
    } else {
      png.Problem = "a chunk of type " + type;
      return png;
    }
    at += 12 + length;
  }
  if (png.Chunks.empty() || png.Chunks.back() != "IEND") {
    png.Problem = "no IEND";
    return png;
  }

  // The rows: a filter byte, then 3 bytes a pixel. One byte more of room
  // shows a stream that holds too much.
  const std::size_t rowBytes = 1 + 3 * std::size_t{width};
  std::vector<std::uint8_t> rows(rowBytes * height + 1);
  z_stream z{};
  inflateInit(&z);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = rows.data();
  z.avail_out = static_cast<uInt>(rows.size());
  const int status = inflate(&z, Z_FINISH);  // checks the Adler-32 as well
  const std::size_t got = z.total_out;
  const bool allRead = z.avail_in == 0;
  inflateEnd(&z);
  if (status != Z_STREAM_END) {
    png.Problem = "the zlib stream does not decode: " + std::to_string(status);
    return png;
  }
  if (!allRead || got != rowBytes * height) {
    png.Problem = "the zlib stream has bytes after it, or the wrong number of bytes";
    return png;
  }
  // The Adler-32 once more, by hand: inflate checks it only when it reads it.
  if (GetBE32(stream, stream.size() - 4) != adler32(1, rows.data(), static_cast<uInt>(got))) {
    png.Problem = "wrong Adler-32";
    return png;
  }
  png.Picture.Width = static_cast<int>(width);
  png.Picture.Height = static_cast<int>(height);
  png.Picture.Pixels.resize(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = rows.data() + y * rowBytes;
    if (row[0] != 0) {
      png.Problem = "row " + std::to_string(y) + " has filter type " + std::to_string(row[0]);
      return png;
    }
    for (std::uint32_t x = 0; x < width; ++x)
      png.Picture.Pixels[std::size_t{y} * width + x] =
          std::uint32_t{row[1 + 3 * x]} << 16 | row[2 + 3 * x] << 8 | row[3 + 3 * x];
  }
  png.Picture.Valid = true;
  return png;
}

inline TPngFile ReadPng(const std::string& path) {
  return DecodePng(ReadFileBytes(path));
}

}  // namespace testing_support
