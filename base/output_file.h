#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace base {

// A file being written to replace whatever is at a path. The bytes go to a
// fresh file beside the target, which takes the target's place only once every
// byte is written, so a failed write never leaves a partial file behind.
// A device or pipe at the path (for example /dev/null) is written directly
// and never replaced.
class TOutputFile {
 public:
  // Raises EFCreateError naming the path when the file cannot be created.
  explicit TOutputFile(const std::string& path);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Raises EWriteError naming the path when not every byte can be written.
  void Write(const void* data, std::size_t size);
  // Puts the written file in place; raises EWriteError or EFCreateError.
  void Commit();

 private:
  void Discard() noexcept;
  [[noreturn]] void FailCreate(int error);
  [[noreturn]] void FailWrite(int error);

  std::string FPath;
  std::string FTempPath;  // empty when writing the target directly
  int FFd = -1;
  bool FCommitted = false;
};

// Replaces the write(2) used by TOutputFile, so tests can make writes fail
// part-way. Pass nullptr to restore it.
using TWriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
void SetWriteFunctionForTesting(TWriteFunction write);

}  // namespace base
