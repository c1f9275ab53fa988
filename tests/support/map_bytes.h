#pragma once

#include <algorithm>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/output/output_target.h"

namespace testing_support {

// One cell record of a map file; the bytes nobody reads are filled with a
// marker so that a reader taking the wrong offset shows up.
struct TCellBytes {
  std::uint8_t TileIndex = 0;
  std::uint8_t TileSet = 0;
  std::uint8_t TreeType = 255;
};

// Builds the bytes of a map file: the 8-byte header, then records row by row.
class TMapBytes {
 public:
  TMapBytes(int width, int height) {
    FBytes = {static_cast<std::uint8_t>(width),  0xEE, 0xEE, 0xEE,
              static_cast<std::uint8_t>(height), 0xEE, 0xEE, 0xEE};
  }
  TMapBytes& Cell(const TCellBytes& c) {
    std::uint8_t record[23];
    for (auto& b : record) b = 0xEE;
    record[0] = c.TileIndex;
    record[3] = c.TileSet;
    record[5] = c.TreeType;
    FBytes.insert(FBytes.end(), record, record + 23);
    return *this;
  }
  // count cells of the same record.
  TMapBytes& Cells(int count, const TCellBytes& c) {
    for (int i = 0; i < count; ++i) Cell(c);
    return *this;
  }
  TMapBytes& Raw(std::vector<std::uint8_t> bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Cuts the file to its first size bytes.
  TMapBytes& CutTo(std::size_t size) {
    if (size < FBytes.size()) FBytes.resize(size);
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

  void WriteTo(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(FBytes.data()),
              static_cast<std::streamsize>(FBytes.size()));
  }

 private:
  std::vector<std::uint8_t> FBytes;
};

// A map whose cell (x, y) has TileIndex (x + 10 * y) mod 256, TileSet y mod 4
// and TreeType 255.
inline TMapBytes NumberedMap(int width, int height) {
  TMapBytes map(width, height);
  for (int y = 1; y <= height; ++y)
    for (int x = 1; x <= width; ++x)
      map.Cell(
          {static_cast<std::uint8_t>((x + 10 * y) % 256), static_cast<std::uint8_t>(y % 4), 255});
  return map;
}

// A scratch folder removed with everything in it at the end of a test.
class TScratchDir {
 public:
  // A new folder of a random name, made (as mkdtemp does) only if no entry
  // has that name.
  TScratchDir() {
    static std::mt19937_64 random{std::random_device{}()};
    const auto temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      FPath = temporary / ("kelvane-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(FPath, error)) {
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, error);
        return;
      }
    }
    throw std::runtime_error("no scratch folder can be made in " + temporary.string());
  }
  ~TScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }

 private:
  std::filesystem::path FPath;
};

// The names in a folder, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

}  // namespace testing_support
