// TOutputFile: what is decided alike on every system. The ways a file comes
// into place are in output_file_posix.cpp and output_file_win32.cpp.
#include "base/output/output_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "base/output/missing_folder.h"
#include "base/output/output_file_shared.h"
#include "base/output/output_path.h"
#include "base/output/output_target.h"
#include "base/output/scratch_cleanup.h"
#include "base/process/standard_streams.h"
#include "base/rtl/copy_bytes.h"
#include "base/rtl/text.h"

namespace base {
namespace {

TWriteFunction gWrite = nullptr;

std::ptrdiff_t DoWrite(TNativeHandle file, const void* data, std::size_t size) {
  return gWrite ? gWrite(file, data, size) : WriteToHandle(file, data, size);
}

}  // namespace

int WriteFully(TNativeHandle file, const void* data, std::size_t size) {
  return WriteEveryByte(file, data, size, DoWrite);
}

std::string Quoted(const std::string& path) {
  return IsStandardOutput(path) ? std::string("standard output") : "\"" + path + "\"";
}

namespace {

// What "Unable to write" and "Unable to create" go on with: "file "x"", or
// "to standard output", which is not a file of a name.
std::string Target(const std::string& path) {
  return IsStandardOutput(path) ? std::string("to standard output") : "file " + Quoted(path);
}

}  // namespace

std::string ScratchName(const std::string& path) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::minstd_rand random(static_cast<std::uint32_t>(std::random_device{}()));
  const std::string name = NameOf(path);
  std::string scratch = path.substr(0, path.size() - name.size());
  scratch += "." + name + "-";
  for (int i = 0; i < 6; ++i) scratch += kLetters[random() % (sizeof kLetters - 1)];
  return scratch;
}

void SetWriteFunctionForTesting(TWriteFunction write) {
  gWrite = write;
}

TOutputFile::TOutputFile(const std::string& path) : TOutputFile(TOutputTarget::Inspect(path)) {}

TOutputFile::TOutputFile(const TOutputTarget& cleared)
    // The last name is judged again here, on what is there now: the map was
    // read since it was cleared. Its folder is the one opened then.
    : FPath(cleared.Path()), FTarget(TOutputTarget::InspectAgain(cleared)) {
  const TOutputTarget& target = FTarget;
  const std::string& path = FPath;
  RefuseUnusableOutput(path, target);
  switch (target.Kind()) {
    case TOutputKind::StandardOutput:
    case TOutputKind::OwnStream:
    case TOutputKind::Stream: {
      TResult<TFileHandle> opened = target.OpenForWriting();
      if (!opened.Ok()) FailCreate(opened.Error);
      FFile = opened.Value.Release();
      return;
    }
    case TOutputKind::Folder:
      FailCreate(SystemErrorCode(TFailure::IsFolder));
    case TOutputKind::ProtectedPicture:
      FailCreate(SystemErrorCode(TFailure::AccessDenied),
                 Quoted(path) + " is write-protected; it is left as it is");
    default:
      break;
  }
  if (OpenUnnamed()) return;
  TResult<TFileHandle> scratch = OpenScratch();
  if (scratch.Ok()) {
    FFile = scratch.Value.Release();
    FMode = TMode::Scratch;
    return;
  }
  const int error = scratch.Error;
  // A folder that takes no new file: an old picture of this user's is
  // rewritten in place, and nothing else.
  if (IsRefusedByFolder(error) && target.Kind() == TOutputKind::OldPicture) {
    TResult<TFileHandle> inPlace = OpenOldPictureInPlace(target);
    if (inPlace.Ok()) {
      FFile = inPlace.Value.Release();
      FMode = TMode::InPlace;
      return;
    }
    const std::string& why = inPlace.Reason;
    FailCreate(error, why.empty() ? std::string()
                                  : Quoted(path) + " is not rewritten in place: " + why +
                                        "; it is left as it is");
  }
  FailCreate(error);
}

TOutputFile::~TOutputFile() {
  if (!FDone) Discard();
}

void TOutputFile::DropScratchName() noexcept {
  if (!FScratchPath.empty()) ForgetScratchFile();
  FScratchPath.clear();
}

void TOutputFile::FailCreate(int error, const std::string& note) {
  Discard();
  FDone = true;  // nothing left to clean up
  EFCreateError failure("Unable to create " + Target(FPath) + ": " + SystemErrorText(error));
  failure.Note = note.empty() ? MissingFolderNote(FPath, error) : note;
  throw failure;
}

void TOutputFile::FailWrite(int error) {
  Discard();
  FDone = true;
  throw EWriteError("Unable to write " + Target(FPath) + ": " + SystemErrorText(error));
}

namespace {

// A large write whose bytes lie slowly apart from the file's (see
// copy_bytes.h; a 145 KB picture took 75 us more so) is first copied into a
// buffer that lies 64 bytes further into its page than the file's bytes
// do, a piece at a time: apart from both the file and the bytes by more
// than that, for about a tenth of what it saves.
constexpr std::size_t kBounceAhead = 64;
constexpr std::size_t kBounceAtLeast = 16 * 1024;
constexpr std::size_t kBouncePiece = 256 * 1024;

bool SlowlyPlaced(std::uint64_t offset, const void* data) {
  return SlowlyApart(static_cast<std::uintptr_t>(offset), reinterpret_cast<std::uintptr_t>(data));
}

}  // namespace

void TOutputFile::Write(const void* data, std::size_t size) {
  if (size >= kBounceAtLeast && SlowlyPlaced(FWritten, data)) {
    WriteInPlace(static_cast<const std::uint8_t*>(data), size);
  } else if (const int error = WriteFully(FFile, data, size)) {
    FailWrite(error);
  }
  FWritten += size;
}

void TOutputFile::WriteInPlace(const std::uint8_t* data, std::size_t size) {
  if (!FBounce)
    FBounce = std::make_unique_for_overwrite<std::uint8_t[]>(kBouncePiece + 2 * kPageBytes);
  // Pieces of whole pages keep the place of the next one.
  std::uint8_t* const bounce =
      PlacedInPage(FBounce.get(), static_cast<std::size_t>((FWritten + kBounceAhead) % kPageBytes));
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min(kBouncePiece, size - done);
    std::memcpy(bounce, data + done, n);
    if (const int error = WriteFully(FFile, bounce, n)) FailWrite(error);
    done += n;
  }
}

}  // namespace base
