#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compress/bit_writer.h"
#include "compress/deflate_format.h"

namespace compress {

// Writes tokens as one block: with Huffman codes of their own, or stored
// where that is shorter (data that does not compress). freq counts the
// tokens' symbols; raw is the rawSize bytes they stand for.
void WriteBlock(const std::uint32_t* tokens, std::size_t tokenCount, TBlockFrequencies& freq,
                const std::uint8_t* raw, std::size_t rawSize, bool final, TBitWriter& writer,
                std::vector<std::uint8_t>& out);

// An empty stored block, which brings the output to a byte boundary.
void WriteEmptyStoredBlock(TBitWriter& writer, std::vector<std::uint8_t>& out);

}  // namespace compress
