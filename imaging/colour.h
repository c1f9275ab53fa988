#pragma once

#include <cstdint>

namespace imaging {

// A colour is an RGB value written 0xRRGGBB; 0 is black.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor RGBToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (TColor{r} << 16) | (TColor{g} << 8) | TColor{b};
}
constexpr std::uint8_t Red(TColor c) {
  return static_cast<std::uint8_t>(c >> 16);
}
constexpr std::uint8_t Green(TColor c) {
  return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t Blue(TColor c) {
  return static_cast<std::uint8_t>(c);
}

}  // namespace imaging
