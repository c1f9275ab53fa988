/*
 * Loads a numbered set of XPM files into memory and checks documents before they are compiled into
 * a stream. The number of files is compared first and each expected name is then looked up, so a
 * surplus, a gap or a misnamed file ends in a TBuildError. Parsing is a separate pass over texts
 * already in memory, so documents that came from no file can be checked the same way.
 */
#include "images.h"

#include <algorithm>

#include "build_error.h"
#include "imaging/formats/xpm.h"
#include "read_file.h"

namespace formc {
namespace {

namespace fs = std::filesystem;

std::string ImageFileName(int index, int count) {
  std::string digits = std::to_string(index);
  // The width is that of the last index, but at least three: for index 7, count 12 gives 007.xpm
  // and count 1001 gives 0007.xpm.
  const std::size_t width =
      std::max<std::size_t>(3, std::to_string(count > 0 ? count - 1 : 0).size());
  // The min keeps the unsigned subtraction from wrapping when the index has more digits than the
  // width.
  return std::string(width - std::min(width, digits.size()), '0') + digits + ".xpm";
}

}  // namespace

std::vector<TNamedDocument> ReadImageFolder(const fs::path& folder, int count) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw TBuildError(folder.string() + ": no such folder");
  int found = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".xpm") ++found;
  // As found starts at zero and grows, a negative count also stops here, before the cast to size_t
  // below.
  if (found != count)
    throw TBuildError(folder.string() + ": " + std::to_string(found) + " .xpm files where " +
                      std::to_string(count) + " are expected");

  std::vector<TNamedDocument> documents;
  documents.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const fs::path path = folder / ImageFileName(i, count);
    if (!fs::is_regular_file(path, error)) throw TBuildError(path.string() + ": missing");
    documents.push_back({path.string(), ReadFile(path)});
  }
  return documents;
}

void CheckDocuments(const std::vector<TNamedDocument>& documents) {
  for (const TNamedDocument& d : documents) {
    try {
      imaging::ParseXpm(d.Text);
    } catch (const imaging::EXpmError& e) {
      throw TBuildError(d.Name + ": " + e.what());
    }
  }
}

}  // namespace formc
