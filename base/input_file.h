#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_handle.h"

namespace base {

// A file read strictly forward, open for as long as the object lives, and
// opened without sharing it: while it is open no other program can open it
// (on Windows; POSIX has no such lock). "-" is standard input, read through a
// handle of its own, in binary.
//
// Every failure raises the run-time I/O error of the system's error code
// (IoError), with a note that names the file and gives the system's reason:
// "Cannot open <name>: <reason>", "Cannot read <name>: ..." or "Cannot close
// <name>: ...", name being the caller's words for the file (map file "x").
class TInputFile {
 public:
  TInputFile(const std::string& path, std::string name);
  ~TInputFile() = default;
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // Reads into buffer until it is full or the file ends; returns the bytes
  // read. A read that fails sets failed to the system's error code and ends
  // the filling: the caller keeps the bytes it did get, then raises it with
  // RaiseReadError.
  std::size_t Fill(std::uint8_t* buffer, std::size_t size, int& failed);
  [[noreturn]] void RaiseReadError(int error) const;

  // Closes the file, raising the error of a failed close.
  void Close();

 private:
  [[noreturn]] void Raise(int error, const char* doing) const;

  std::string FPath;
  std::string FName;
  TFileHandle FFile;
};

}  // namespace base
