#include "base/output/missing_folder.h"

#include "base/errors/system_error.h"
#include "base/files/file_queries.h"
#include "base/process/standard_streams.h"
#include "base/rtl/text.h"

namespace base {

std::string MissingFolderNote(const std::string& path, int error) {
  if (!IsFailure(error, TFailure::NoSuchFolder) || IsStandardOutput(path)) return std::string();
  const std::string folder = FolderOf(path);
  // The same code also says that the file itself is missing where it was to be
  // opened; the note is only for a folder that is really not there.
  if (IsFolder(folder)) return std::string();
  return "the folder \"" + folder + "\" does not exist";
}

}  // namespace base
