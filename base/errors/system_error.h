#pragma once

#include <string>

// The system's error codes, as the failed call left them: errno on POSIX,
// GetLastError() on Windows. Code above the system calls decides by what a
// code means, never by its number.
namespace base {

int LastSystemError() noexcept;
void SetLastSystemError(int error) noexcept;

// The system's text for a code, in UTF-8, on one line.
std::string SystemErrorText(int error);

enum class TFailure {
  Interrupted,   // a call to try again (POSIX signals; Windows has none)
  NoSpace,       // the disk is full
  IoFailure,     // the device failed
  FileTooLarge,  // the file may grow no more
  IsFolder,      // a folder where a file was wanted
  AccessDenied,  // no permission
  NameTaken,     // a new file's name exists
  NoSuchFolder,  // a folder on the path is missing
  HeldOpen,      // another program has the file open without sharing it (Windows)
};

// The platform's code for failure, also for tests that fake one.
int SystemErrorCode(TFailure failure) noexcept;
bool IsFailure(int error, TFailure failure) noexcept;

// True for the codes of a folder that takes no new file: no permission,
// or a read-only file system.
bool IsRefusedByFolder(int error) noexcept;

}  // namespace base
