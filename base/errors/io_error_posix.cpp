/*
 * Turns the errno of a failed file call into a run-time library error: Meaning picks the kind and
 * IoError passes it on with the raw code, which shows only in the unknown kind.
 */
#include <sys/stat.h>

#include <cerrno>

#include "base/errors/io_error.h"
#include "base/rtl/text.h"

namespace base {
namespace {

bool FolderExists(const std::string& path) {
  // This stat may overwrite errno; the code being judged is unharmed, as it came in by value.
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TIoMeaning Meaning(int error, const std::string& path) {
  switch (error) {
    // With no folder /maps, /maps/a.map gives error 3; with the folder there, 2.
    case ENOENT:
      // A missing folder on the way makes the name itself wrong.
      return FolderExists(path) ? TIoMeaning::FileNotFound : TIoMeaning::InvalidFilename;
    case ENOTDIR:
      return TIoMeaning::InvalidFilename;
    case EMFILE:
    case ENFILE:
      return TIoMeaning::TooManyOpenFiles;
    case EACCES:
    case EPERM:
      return TIoMeaning::AccessDenied;
    case EBADF:
      return TIoMeaning::InvalidHandle;
    default:
      return TIoMeaning::Unknown;
  }
}

}  // namespace

EInOutError IoError(int error, const std::string& path) {
  return RunTimeIoError(Meaning(error, path), error);
}

}  // namespace base
