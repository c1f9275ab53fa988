#pragma once

// A map file for the map targets: it lives in memory and is reached through
// its /proc/self/fd path, so that LoadMap opens and reads it as any file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzing {

class TMemoryFile {
 public:
  TMemoryFile() : FFd(::memfd_create("fuzz-map", MFD_CLOEXEC)) {
    if (FFd < 0) std::abort();
    FPath = "/proc/self/fd/" + std::to_string(FFd);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  const std::string& Path() const { return FPath; }

  // The file then holds exactly these bytes.
  void Replace(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(FFd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(FFd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int FFd;
  std::string FPath;
};

}  // namespace fuzzing
