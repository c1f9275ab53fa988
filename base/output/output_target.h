#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/errors/result.h"
#include "base/process/file_handle.h"

// What an output path names, judged once on what was opened there, never on
// the path looked at again: another user can swap the entry at any moment,
// so every decision and every write go to the descriptor that was judged.
namespace base {

class TJudgedInput;

enum class TOutputKind {
  Nothing,           // no entry at the path, or the empty path
  StandardOutput,    // "-", "png:-", "bmp:-" (IsStandardOutput)
  OldPicture,        // a regular file that holds an old picture (IsOldPictureHead)
  ProtectedPicture,  // an old picture whose owner may not write it: kept
  FileLink,          // a link that dangles or reaches a file that is not a stream:
                     // the link itself is replaced, what it reaches never opened
  NotAPicture,       // any other regular file: never deleted, never written
  Stream,            // a pipe, a socket, or a discarding device (null, zero, full),
                     // named or reached through links: written through
  OwnStream,         // a link that reaches the run's own standard output (or
                     // error): the picture goes to that descriptor itself
  Folder,            // a folder, or a link to one
  Terminal,          // a terminal, named or reached through links: refused
  BlockDevice,       // refused: a picture never goes onto a disk
  OtherDevice,       // any other character device: refused
  RefusedLink,       // a folder of the path is a link that another user planted in a
                     // shared folder, or one into another process's descriptors: refused
  ForeignFifo,       // a FIFO of another user: refused before any open that could wait
  LinkedFifo,        // a FIFO with more than one link in a folder that users other than
                     // the running one may write to (POSIX): refused, as it may be planted
  StandardError,     // reaches the run's standard error and not its standard output: refused
};

// True for the first bytes of a file that an earlier run may have left: none
// at all (an empty file), a BMP file header with a known information header
// size, or the PNG signature. headSize is how many bytes were read, up to
// kOldPictureHeadSize.
constexpr std::size_t kOldPictureHeadSize = 18;
bool IsOldPictureHead(const std::uint8_t* head, std::size_t headSize);

class TOutputTarget {
 public:
  struct TNative;  // what one system holds of the target

  TOutputTarget();
  ~TOutputTarget();
  TOutputTarget(TOutputTarget&& other) noexcept;
  TOutputTarget& operator=(TOutputTarget&& other) noexcept;

  // Looks at path once, walking it name by name. Never raises: a refusal is
  // a kind.
  static TOutputTarget Inspect(const std::string& path);
  // Looks again at the last name that earlier judged, in the folder earlier
  // holds: what is there now, for the file that replaces it. The path is not
  // walked again; no folder of it can have been swapped meanwhile.
  static TOutputTarget InspectAgain(const TOutputTarget& earlier);

  TOutputKind Kind() const { return FKind; }
  // The path as the caller gave it.
  const std::string& Path() const { return FGivenPath; }
  // The entry at the path is a link (the kind is of what it reaches).
  bool ThroughLink() const { return FThroughLink; }
  // For the refused kinds: what it is, for a message ("a block device (7:0)").
  std::string What() const;
  // For RefusedLink: the link as the path spells it, whose it is, and whether
  // it leads into another process's descriptors. For ForeignFifo: Owner.
  const std::string& RefusedLinkSpelled() const { return FRefusedLink; }
  unsigned Owner() const { return FOwner; }
  bool ByOtherProcess() const { return FByOtherProcess; }
  // For LinkedFifo: how many links it has.
  unsigned long long LinkCount() const { return FLinkCount; }
  // Why a target of kind Nothing has no entry: the system's error, 0 when
  // the last name is merely free.
  int WalkError() const { return FError; }

  // True when what this target would write to or remove is the file that
  // input judged: compared on what both judgings hold, never by looking
  // either path up again. A link at the last name that is replaced (FileLink)
  // is compared as itself, never followed.
  bool IsFileOf(const TJudgedInput& input) const;

  // For StandardOutput, OwnStream and Stream: a new handle for writing to
  // exactly what was judged, blocking, not inherited; the system's error
  // when it cannot be had.
  TResult<TFileHandle> OpenForWriting() const;

  // Removes the entry judged (the name only, never what a link there
  // reaches), in the folder that was opened when it was judged; false when
  // the system refuses.
  bool RemoveEntry() const;

  // The folder that holds the path's last name, opened once when the path was
  // judged and worked in relative to from then on (POSIX; on Windows held
  // open so that no folder of the path can be renamed meanwhile), and the
  // last name in it. kNoHandle when the folder cannot be reached.
  TNativeHandle Folder() const;
  const std::string& Name() const { return FName; }

 private:
  TOutputKind FKind = TOutputKind::Nothing;
  bool FThroughLink = false;
  int FStandardFd = -1;  // StandardOutput, OwnStream: 1 or 2
  TFileHandle FHandle;   // Stream: a handle on the judged file itself
  int FError = 0;        // why a link that names a descriptor reaches nothing
  std::string FGivenPath;
  std::string FName;
  std::string FRefusedLink;
  unsigned FOwner = 0;
  bool FByOtherProcess = false;
  unsigned long long FLinkCount = 0;
  std::unique_ptr<TNative> FNative;
};

// Opens the old picture that target judged to rewrite it in place, for a
// folder that takes no new file. Only a regular file with a single link, owned by the user who
// runs the program, writable by its owner and still an old picture once open
// is taken (on Windows, where the file's permissions say who may write it,
// one without the read-only attribute); it is then emptied. On refusal: the
// system's error, and a Reason that names why for a note ("it belongs to
// another user"), empty when the file could not even be looked at.
TResult<TFileHandle> OpenOldPictureInPlace(const TOutputTarget& target);

}  // namespace base
