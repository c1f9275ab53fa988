#pragma once

#include <string>

namespace umain {

// Shows a foreseen failure of the run in the modal error dialog.
void ShowRunError(const std::string& text);

// Raises an error when the output path reaches the map file, so that clearing
// the output path can never destroy the map before it is read.
void RefuseOutputOverMap(const std::string& mapPath, const std::string& outputPath);

}  // namespace umain
