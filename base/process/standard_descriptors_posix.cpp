#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/process/standard_descriptors.h"

namespace base {
namespace {

bool gClosed[3] = {false, false, false};

}  // namespace

void TakeClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    gClosed[fd] = true;
    // The lowest free number is fd itself, as the ones below it are taken.
    int null = -1;
    do null = ::open("/dev/null", O_RDWR | O_NOCTTY);
    while (null < 0 && errno == EINTR);
    // Without even the null device the run cannot keep its own files off
    // these numbers: it stops at once, before it opens anything.
    if (null != fd) std::_Exit(1);
  }
}

bool WasClosedAtStart(TStandardStream stream) {
  switch (stream) {
    case TStandardStream::Input:
      return gClosed[STDIN_FILENO];
    case TStandardStream::Output:
      return gClosed[STDOUT_FILENO];
    case TStandardStream::Error:
      break;
  }
  return gClosed[STDERR_FILENO];
}

}  // namespace base
