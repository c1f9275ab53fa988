#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_handle.h"

namespace base {

// A file read forward once, opened without sharing it: while it is open no
// other program can open it (on Windows; POSIX has no such lock). "-" reads
// standard input, through a handle of its own, in binary. Raises the
// run-time I/O error of IoError naming path when it cannot be opened.
class TInputFile {
 public:
  explicit TInputFile(const std::string& path);
  ~TInputFile() = default;
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // Fills buffer from the file until it is full or the file ends; returns the
  // bytes read. On a read failure, failed is set to the system's error code.
  std::size_t Fill(std::uint8_t* buffer, std::size_t size, int& failed);

  // Raises the I/O error when closing fails.
  void Close();

 private:
  std::string FPath;
  TFileHandle FFile;
};

}  // namespace base
