#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/errors/result.h"
#include "base/output/output_target.h"
#include "base/process/file_handle.h"

namespace base {

// A file being written to replace whatever is at a path, so that no reader
// ever sees it half written. Every step works in the folder that was opened
// when the path was first judged (TOutputTarget): renaming or swapping a
// folder of the path meanwhile changes nothing the run touches.
// - normally the bytes go to an unnamed file in the target's folder, which is
//   linked in under the target's name once every byte is written; a run
//   killed at any moment leaves nothing behind;
// - where the file system has no unnamed files, or the name was taken
//   meanwhile (two runs writing one output), a scratch file named
//   ".<name>-XXXXXX" beside the target is renamed over it instead;
// - on Windows, which has no unnamed files, always so: the scratch file is
//   marked for deletion from its creation until it is renamed, so that a run
//   killed at any moment leaves nothing behind either;
// - a pipe, socket or discarding device at the path or reached through links,
//   a link to the run's own standard output, and standard output itself
//   ("-", "png:-", "bmp:-"), are written through directly and never
//   replaced; the file written to is the one that was judged, whatever is at
//   the path by then;
// - terminals, block devices and other character devices are refused;
// - where the folder takes no new file, or lets the file at the path be
//   written but not replaced (a read-only or sticky folder), an old picture
//   of this user's with a single link is rewritten in place; a run killed
//   then leaves it partly written.
class TOutputFile {
 public:
  // Raises EFCreateError naming the path when the file cannot be created.
  // The path is walked, and its last name judged, once.
  explicit TOutputFile(const std::string& path);
  // The same for the target that cleared the path before the map was read:
  // only its last name is judged again, in the folder it holds, on what is
  // there now; the path itself is never looked up again.
  explicit TOutputFile(const TOutputTarget& cleared);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Raises EWriteError naming the path when not every byte can be written.
  void Write(const void* data, std::size_t size);
  // Puts the written file in place; raises EWriteError or EFCreateError.
  void Commit();

 private:
  enum class TMode { Direct, Unnamed, Scratch, InPlace };

  bool OpenUnnamed();
  // The scratch file, created beside the target in its folder; the system's
  // error when it cannot be.
  TResult<TFileHandle> OpenScratch();
  void LinkUnnamed();
  void ReplaceTarget();
  bool CopyInPlace(std::string& why);
  void Discard() noexcept;
  void DropScratchName() noexcept;
  // Raises EFCreateError naming the path, with note as its line of detail.
  [[noreturn]] void FailCreate(int error, const std::string& note = std::string());
  [[noreturn]] void FailWrite(int error);
  // Writes through FBounce, placed in memory as the bytes go into the file.
  void WriteInPlace(const std::uint8_t* data, std::size_t size);

  std::string FPath;
  // What was judged at the path, with its folder: every step works in it.
  TOutputTarget FTarget;
  TMode FMode = TMode::Direct;
  // Scratch mode: the named file beside the target (POSIX: its name in the
  // target's folder).
  std::string FScratchPath;
  TNativeHandle FFile = kNoHandle;
  bool FDeletePending = false;  // Windows: the scratch file goes when closed
  bool FDone = false;
  std::uint64_t FWritten = 0;  // where the next byte goes in the file
  std::unique_ptr<std::uint8_t[]> FBounce;
};

// Replaces the system's write (WriteToHandle) used by TOutputFile, so tests
// can make writes fail part-way: -1 fails with the code the function left
// for LastSystemError. Pass nullptr to restore it.
void SetWriteFunctionForTesting(TWriteFunction write);

// With false, TOutputFile acts as on a file system without unnamed files and
// writes through a named scratch file. Pass true to restore it. Windows
// always writes so.
void SetUnnamedFilesForTesting(bool allowed);

}  // namespace base
