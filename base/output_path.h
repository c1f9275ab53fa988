#pragma once

#include <string>

// What an output path names before a picture is written to it, and clearing
// it of an old picture.
namespace base {

// "-" as a path stands for the standard streams: standard input as the map
// to read, standard output as the picture to write.
constexpr const char* kStandardStream = "-";
inline bool IsStandardStream(const std::string& path) {
  return path == kStandardStream;
}

enum class TOutputKind {
  Nothing,         // no entry at the path, or the empty path
  StandardOutput,  // "-"
  OldPicture,      // a regular file that is empty or begins with "BM"
  FileLink,        // a symbolic link that dangles or reaches a regular file
  NotAPicture,     // any other regular file: never deleted, never written
  Stream,          // a device, pipe or socket, a link to one, or a link to an
                   // open descriptor (/proc/self/fd/N): written through
  Folder,          // a folder, or a link to one
};

TOutputKind ClassifyOutputPath(const std::string& path);

// Deletes an old picture (or a link to a file) at path before the map is read,
// so that a failed run leaves no stale picture that a caller could take for
// its result. Anything else is left as it is; a failed deletion is not
// reported. Raises ENotAPictureError for a regular file that is not a picture.
void ClearOutputPath(const std::string& path);

// Raises ETerminalOutputError when the picture would go to standard output
// and that is a terminal.
void RefuseTerminalOutput(const std::string& path);

}  // namespace base
