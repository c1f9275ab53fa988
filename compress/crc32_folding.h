#pragma once

#include <cstddef>
#include <cstdint>

namespace compress {

// The CRC-32 of crc32.h over whole 16-byte blocks, by carry-less
// multiplication where the processor has it: 64 bytes are folded into the
// running remainder at a time, about four times as fast as the tables.
//
// FoldsCrc32 says whether it does here; FoldCrc32 then carries state over
// blocks * 16 bytes of data, blocks at least 4. Where it does not (another
// processor, or one without the instruction), Crc32Update uses the tables.
bool FoldsCrc32();
std::uint32_t FoldCrc32(std::uint32_t state, const std::uint8_t* data, std::size_t blocks);

}  // namespace compress
