// TInputFile: how its failures are told, alike on every system. Opening,
// reading and closing are in input_file_posix.cpp and input_file_win32.cpp.
#include "base/files/input_file.h"

#include "base/errors/io_error.h"
#include "base/errors/system_error.h"

namespace base {

void TInputFile::RaiseReadError(int error) const {
  Raise(error, "read");
}

void TInputFile::Raise(int error, const char* doing, const std::string& reason) const {
  RaiseWithNote(IoError(error, FPath), std::string("Cannot ") + doing + " " + FName + ": " +
                                           (reason.empty() ? SystemErrorText(error) : reason));
}

}  // namespace base
