#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formc {

// 0xRRGGBB, indexed by tile index.
extern const std::array<std::uint32_t, 256> kPalette;

// The one entry stored by name ("black") rather than by its digits.
constexpr int kBlackEntry = 245;

// Image n of the minimap palette: a one-pixel document of palette colour n,
// in the tile-set dialect with the blank as its key.
std::string PaletteDocument(int index);
std::vector<std::string> PaletteDocuments();

}  // namespace formc
