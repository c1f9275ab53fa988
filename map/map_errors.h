#pragma once

#include <string>

#include "imaging/errors.h"

namespace umap {

// A map file whose header declares a size the grid cannot hold.
class EMapSizeError : public imaging::Exception {
 public:
  using imaging::Exception::Exception;
};

// The I/O error for a failed open, read or close of the map file at path,
// by the platform error number.
imaging::EInOutError IoError(int error, const std::string& path);

// Raises EMapSizeError for a header the grid cannot hold: more than 220
// columns or rows, or no columns but some rows.
void CheckMapSize(const std::string& path, int width, int height);

}  // namespace umap
