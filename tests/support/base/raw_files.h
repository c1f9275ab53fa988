#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/files/input_file.h"
#include "base/output/output_file.h"
#include "base/output/output_target.h"
#include "base/rtl/bytes.h"

// Files read and written as raw bytes through base's own input and output
// files, so that base's tests need neither a map reader nor a picture writer.
namespace testing_support {

// A picture of width x height at 24 bits a pixel as a BMP file holds it:
// the file and information headers, then the rows of pixels, each padded to
// a multiple of 4 bytes. Every byte of the pixels is 0x56.
inline std::vector<std::uint8_t> RawPicture(int width, int height) {
  const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> bytes(54 + row * static_cast<std::size_t>(height), 0x56);
  std::uint8_t* p = bytes.data();
  p[0] = 'B';
  p[1] = 'M';
  base::PutLE32(p + 2, static_cast<std::uint32_t>(bytes.size()));
  base::PutLE32(p + 6, 0);
  base::PutLE32(p + 10, 54);
  base::PutLE32(p + 14, 40);
  base::PutLE32(p + 18, static_cast<std::uint32_t>(width));
  base::PutLE32(p + 22, static_cast<std::uint32_t>(height));
  base::PutLE16(p + 26, 1);
  base::PutLE16(p + 28, 24);
  for (int at = 30; at < 54; at += 4) base::PutLE32(p + at, 0);
  base::PutLE32(p + 34, static_cast<std::uint32_t>(bytes.size() - 54));
  return bytes;
}
inline std::vector<std::uint8_t> TinyPicture() {
  return RawPicture(2, 2);
}

// Writes bytes through file in pieces of at most piece bytes, then commits.
inline void WriteAndCommit(base::TOutputFile& file, const std::vector<std::uint8_t>& bytes,
                           std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    file.Write(bytes.data() + at, std::min(piece, bytes.size() - at));
  file.Commit();
}

// Writes bytes as the output file at path, or at what a clearing judged.
inline void WriteRawFile(const std::string& path,
                         const std::vector<std::uint8_t>& bytes = TinyPicture(),
                         std::size_t piece = SIZE_MAX) {
  base::TOutputFile file(path);
  WriteAndCommit(file, bytes, piece);
}
inline void WriteRawFile(const base::TOutputTarget& target,
                         const std::vector<std::uint8_t>& bytes = TinyPicture()) {
  base::TOutputFile file(target);
  WriteAndCommit(file, bytes, SIZE_MAX);
}

// What the map reader reads of path: its first limit bytes, through an
// input file named as the map is named.
inline std::vector<std::uint8_t> ReadRawFile(const std::string& path, std::size_t limit = 1 << 20) {
  base::TInputFile file(path,
                        path == "-" ? "the map on standard input" : "map file \"" + path + "\"");
  std::vector<std::uint8_t> bytes(limit);
  int failed = 0;
  bytes.resize(file.Fill(bytes.data(), bytes.size(), failed));
  if (failed != 0) file.RaiseReadError(failed);
  file.Close();
  return bytes;
}

}  // namespace testing_support
