/*
 * Turns the 256 palette colours into one-pixel XPM texts, one per entry and in index order, so
 * that a document's place in the result is its palette index.
 */
#include "palette.h"

#include <iterator>

namespace formc {

namespace {

constexpr std::uint32_t kPaletteEntries[] = {
#include "assets/palette.inc"
};

}  // namespace

// The array above takes its length from the included list, so a list of more or fewer than 256
// entries does not compile.
const std::array<std::uint32_t, 256> kPalette = std::to_array(kPaletteEntries);

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Each 8-bit channel is written as a 16-bit one with both bytes equal.
std::string SixteenBitHex(std::uint32_t colour) {
  std::string hex = "#";
  // Shifts 16, 8 and 0 take red, green and blue in turn: 0x12AB00 becomes #1212ABAB0000.
  for (int shift = 16; shift >= 0; shift -= 8) {
    const unsigned byte = (colour >> shift) & 0xFF;
    for (int copy = 0; copy < 2; ++copy) {
      hex += kHexDigits[byte >> 4];
      hex += kHexDigits[byte & 0xF];
    }
  }
  return hex;
}

}  // namespace

std::string PaletteDocument(int index) {
  // The index must lie in 0 to 255, as the array access does not check it.
  const std::string colour =
      index == kBlackEntry ? "black" : SixteenBitHex(kPalette[static_cast<std::size_t>(index)]);
  // The first blank of the colour line is the key and the second separates it from the c; the
  // pixel row must repeat that key.
  return "/* XPM */\n"
         "static char *[] = {\n"
         "/* columns rows colors chars-per-pixel */\n"
         "\"1 1 1 1\",\n"
         "\"  c " +
         colour +
         "\",\n"
         "/* pixels */\n"
         "\" \"\n"
         "};\n";
}

std::vector<std::string> PaletteDocuments() {
  std::vector<std::string> documents;
  documents.reserve(kPalette.size());
  for (int i = 0; i < static_cast<int>(kPalette.size()); ++i)
    documents.push_back(PaletteDocument(i));
  return documents;
}

}  // namespace formc
