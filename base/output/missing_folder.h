#pragma once

#include <string>

namespace base {

// The line of detail for a file at path that could not be created with error:
// where the folder it goes in does not exist, a note naming that folder
// ("the folder \"new/dir\" does not exist"), as the system's reason names no
// path. Empty for any other failure. Folders are never created: a run writes
// only the file it is given.
std::string MissingFolderNote(const std::string& path, int error);

}  // namespace base
