#pragma once

#include <string>

#include "base/errors/errors.h"

namespace umap {

// A map file whose header declares a size the grid cannot hold, or one the
// minimap has no pixel of.
class EMapSizeError : public base::Exception {
 public:
  using base::Exception::Exception;
};

// The map's name in messages and notes: map file "<path>", or the map on
// standard input for "-" (never a bare "-", which reads as a typo).
std::string MapName(const std::string& path);
// The same, to begin a sentence: Map file "<path>", The map on standard input.
std::string MapNameCapitalised(const std::string& path);

// Raises EMapSizeError for a header the grid cannot hold: more than 220
// columns or rows, or no columns but some rows.
void CheckMapSize(const std::string& path, int width, int height);

}  // namespace umap
