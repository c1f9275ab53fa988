#pragma once

#include <string>

#include "base/errors.h"

namespace umap {

// A map file whose header declares a size the grid cannot hold, or one the
// minimap has no pixel of.
class EMapSizeError : public base::Exception {
 public:
  using base::Exception::Exception;
};

// Raises EMapSizeError for a header the grid cannot hold: more than 220
// columns or rows, or no columns but some rows.
void CheckMapSize(const std::string& path, int width, int height);

}  // namespace umap
