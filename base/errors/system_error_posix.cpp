/*
 * Reads, sets and words errno, and ties each TFailure to one errno value so that callers compare
 * meanings, not numbers.
 */
#include <cerrno>
#include <cstring>

#include "base/errors/system_error.h"

namespace base {

int LastSystemError() noexcept {
  return errno;
}

void SetLastSystemError(int error) noexcept {
  errno = error;
}

std::string SystemErrorText(int error) {
  // Copied into the string at once, since a later strerror call may overwrite its buffer.
  return std::strerror(error);
}

int SystemErrorCode(TFailure failure) noexcept {
  switch (failure) {
    case TFailure::Interrupted:
      return EINTR;
    case TFailure::NoSpace:
      return ENOSPC;
    case TFailure::IoFailure:
      return EIO;
    case TFailure::FileTooLarge:
      return EFBIG;
    case TFailure::IsFolder:
      return EISDIR;
    case TFailure::AccessDenied:
      return EACCES;
    case TFailure::NameTaken:
      return EEXIST;
    case TFailure::NoSuchFolder:
      return ENOENT;
    case TFailure::HeldOpen:  // POSIX has no such lock; the nearest words
      return EBUSY;
  }
  // Reached only by a value outside the enumeration: the switch covers every enumerator.
  return EIO;
}

bool IsFailure(int error, TFailure failure) noexcept {
  // The match is exact: EPERM is not AccessDenied here, though IsRefusedByFolder accepts it.
  return error == SystemErrorCode(failure);
}

bool IsRefusedByFolder(int error) noexcept {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace base
