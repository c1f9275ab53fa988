#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace formc {

struct TNamedDocument {
  std::string Name;  // for messages: the file, or the palette entry
  std::string Text;
};

// The documents 000.xpm, 001.xpm, ... of folder, in order. The folder must
// hold exactly count .xpm files. Raises TBuildError naming what is missing.
std::vector<TNamedDocument> ReadImageFolder(const std::filesystem::path& folder, int count);

// Reads every document with the XPM reader the programs use; raises
// TBuildError naming the first that is malformed.
void CheckDocuments(const std::vector<TNamedDocument>& documents);

}  // namespace formc
