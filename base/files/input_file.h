#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/files/file_handle.h"

namespace base {

enum class TInputKind { Missing, Folder, Readable };

// Judges path as a file to read, before anything is opened: on POSIX the
// path is walked name by name with the shared-folder rule for links, and
// what it reaches judged by its kind. Read are regular files, the null, zero
// and full devices, the user's own FIFOs, and the run's own pipes and sockets
// (/dev/stdin, /dev/fd/N); "-" is standard input. Raises EUnsafePathError for
// a link the rule refuses, for another user's FIFO or a FIFO reached through
// another user's link, ETerminalInputError for a terminal and
// EDeviceInputError for any other device or socket; name is the caller's
// words for the file to begin a sentence (Map file "x").
TInputKind JudgeInputPath(const std::string& path, const std::string& name);

// A file read strictly forward, open for as long as the object lives, and
// opened without sharing it: while it is open no other program can open it
// (on Windows; POSIX has no such lock). "-" is standard input, read through a
// handle of its own, in binary.
//
// Every failure raises the run-time I/O error of the system's error code
// (IoError), with a note that names the file and gives the system's reason:
// "Cannot open <name>: <reason>", "Cannot read <name>: ..." or "Cannot close
// <name>: ...", name being the caller's words for the file (map file "x").
// What is opened is judged first as JudgeInputPath judges, with its
// refusals; a FIFO is waited on until its writer comes.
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
