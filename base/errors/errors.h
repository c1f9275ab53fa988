#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// The exception kinds the widget layer and the units raise. The application's
// error handler reports any of them by its message.
namespace base {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // A line of detail shown after the message, when not empty: which file, and
  // the system's reason.
  std::string Note;
};

// Raises error with note as its line of detail.
template <class E>
[[noreturn]] void RaiseWithNote(E error, std::string note) {
  error.Note = std::move(note);
  throw error;
}

// An open, read or close of a file failed; ErrorCode is the run-time error number.
class EInOutError : public Exception {
 public:
  EInOutError(const std::string& message, int errorCode)
      : Exception(message), ErrorCode(errorCode) {}
  int ErrorCode;
};

// Text that is not an integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file could not be created.
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
};

// A file could not be written to the end.
class EWriteError : public Exception {
 public:
  using Exception::Exception;
};

// An output path that names a file other than an old picture.
class ENotAPictureError : public Exception {
 public:
  using Exception::Exception;
};

// An output path that reaches the map file.
class EOutputIsMapError : public Exception {
 public:
  using Exception::Exception;
};

// A picture that would be written to a terminal.
class ETerminalOutputError : public Exception {
 public:
  using Exception::Exception;
};

// A picture that would be written to a block device, or to a character
// device that keeps what it is given.
class EDeviceOutputError : public Exception {
 public:
  using Exception::Exception;
};

// A link, FIFO or descriptor that another user or process could use to turn
// a run elsewhere: a link planted in a shared folder, another user's FIFO, a
// link into another process's descriptors.
class EUnsafePathError : public Exception {
 public:
  using Exception::Exception;
};

// A map that would be read from a block device, a socket or a character
// device other than the null, zero and full devices.
class EDeviceInputError : public Exception {
 public:
  using Exception::Exception;
};

// A map that would be read from a terminal.
class ETerminalInputError : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// Malformed stored data (component stream, image-list data).
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace base
