/*
 * Maps each stream to its descriptor, then writes through the shared loop or asks isatty.
 */
#include <unistd.h>

#include "base/process/file_handle.h"
#include "base/process/standard_streams.h"

namespace base {
namespace {

int Descriptor(TStandardStream stream) {
  switch (stream) {
    case TStandardStream::Input:
      return STDIN_FILENO;
    case TStandardStream::Output:
      return STDOUT_FILENO;
    case TStandardStream::Error:
      break;
  }
  return STDERR_FILENO;
}

}  // namespace

bool WriteStandardText(TStandardStream stream, std::string_view text) {
  // An empty text succeeds without a write, even on a closed stream.
  return WriteEveryByte(Descriptor(stream), text.data(), text.size()) == 0;
}

bool IsConsole(TStandardStream stream) {
  return ::isatty(Descriptor(stream)) == 1;
}

}  // namespace base
