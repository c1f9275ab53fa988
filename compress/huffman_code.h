#pragma once

#include <cstdint>
#include <vector>

namespace compress {

// The code lengths for count symbols of the given frequencies (count is at
// most 286): at most limit bits each, a rarer symbol never shorter than a
// more frequent one, and always a complete code (a lone symbol gets a
// partner, since decoders refuse an incomplete code for the code lengths).
void BuildCodeLengths(const std::uint32_t* freq, int count, int limit, std::uint8_t* lengths);

// Canonical codes for lengths, bit-reversed as deflate sends them.
void BuildCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes);

// BuildCodeLengths for a list of any size up to 286.
std::vector<std::uint8_t> HuffmanCodeLengths(const std::vector<std::uint32_t>& freq, int limit);

}  // namespace compress
