#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/process/file_handle.h"

namespace base {

enum class TInputKind { Missing, Folder, Readable };

// A path judged as a file to read, with what the judging reached held open
// (on POSIX the folder of its last name and the entry itself), so that
// reading it opens only what was judged and never looks the path up again.
// Movable, not copyable.
class TJudgedInput {
 public:
  struct TNative;  // what one system holds of it

  TJudgedInput();
  ~TJudgedInput();
  TJudgedInput(TJudgedInput&& other) noexcept;
  TJudgedInput& operator=(TJudgedInput&& other) noexcept;

  TInputKind Kind() const { return FKind; }
  const std::string& Path() const { return FPath; }
  // The caller's words for the file (map file "x").
  const std::string& Name() const { return FName; }
  const TNative& Native() const { return *FNative; }
  TNative& Native() { return *FNative; }

 private:
  friend TJudgedInput JudgeInput(const std::string& path, const std::string& name);
  TInputKind FKind = TInputKind::Missing;
  std::string FPath;
  std::string FName;
  std::unique_ptr<TNative> FNative;
};

// Judges path as a file to read, before anything is opened: on POSIX the
// path is walked once, name by name, with the shared-folder rule for links,
// and what it reaches judged by its kind. Read are regular files, the null,
// zero and full devices, the user's own FIFOs, and the run's own pipes and
// sockets (/dev/stdin, /dev/fd/N); "-" is standard input. A regular file
// with more than one link, in a folder that users other than the running one
// may write to, is read only when every user may read it, and such a FIFO
// not at all: the link may have been planted there. Raises EUnsafePathError
// for a link the rule refuses, for another user's FIFO, a FIFO reached
// through another user's link and the hard links above,
// ETerminalInputError for a terminal, EDeviceInputError for any other device
// or socket, and EInOutError for "-" when standard input was closed when the
// run began; name is the caller's words for the file (map file "x"),
// capitalised where it begins a sentence.
TJudgedInput JudgeInput(const std::string& path, const std::string& name);

// The kind of what JudgeInput(path, name) judges, with its refusals.
TInputKind JudgeInputPath(const std::string& path, const std::string& name);

// The first size bytes of what judged reached, read ahead when it is a
// regular file (for "-", standard input redirected from one, from where its
// reading starts), so that a run can learn what the file's start says before it
// clears anything: the bytes read (fewer where the file is shorter), or -1
// when the file is not a regular file or cannot be read now. A stream is
// never read ahead: its bytes would be lost to the reading that follows.
// Nothing of the judged input changes; the reading still starts at byte 0.
long long PeekRegularFileHead(const TJudgedInput& judged, std::uint8_t* buffer, std::size_t size);

// A file read strictly forward, open for as long as the object lives, and
// opened without sharing it: while it is open no other program can open it
// (on Windows; POSIX has no such lock). "-" is standard input, read through a
// handle of its own, in binary.
//
// Every failure raises the run-time I/O error of the system's error code
// (IoError), with a note that names the file and gives the system's reason:
// "Cannot open <name>: <reason>", "Cannot read <name>: ..." or "Cannot close
// <name>: ...", name being the caller's words for the file (map file "x").
// Only what a judging reached is opened; a FIFO is waited on until its
// writer comes.
class TInputFile {
 public:
  // Opens what judged reached; raises the open error of a missing file or a
  // folder.
  explicit TInputFile(TJudgedInput judged);
  // Judges path first, as JudgeInput does, with its refusals.
  TInputFile(const std::string& path, const std::string& name);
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
  // The note gives reason, or where it is empty the system's text of error.
  [[noreturn]] void Raise(int error, const char* doing, const std::string& reason = {}) const;

  std::string FPath;
  std::string FName;
  TFileHandle FFile;
};

}  // namespace base
