#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

// A file read strictly forward, open for as long as the object lives. "-" is
// standard input, read through a descriptor of its own.
//
// Every failure raises the run-time I/O error of the system's error number
// (IoError), with a note that names the file and gives the system's reason:
// "Cannot open <name>: <reason>", "Cannot read <name>: ..." or "Cannot close
// <name>: ...", name being the caller's words for the file (map file "x").
class TInputFile {
 public:
  TInputFile(const std::string& path, std::string name);
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // Reads into buffer until it is full or the file ends; returns the bytes
  // read. A read that fails sets failed to the system's error number and
  // ends the filling: the caller keeps the bytes it did get, then raises it
  // with RaiseReadError.
  std::size_t Fill(std::uint8_t* buffer, std::size_t size, int& failed);
  [[noreturn]] void RaiseReadError(int error) const;

  // Closes the file, raising the error of a failed close.
  void Close();

 private:
  [[noreturn]] void Raise(int error, const char* doing) const;

  std::string FPath;
  std::string FName;
  int FFd;
};

}  // namespace base
