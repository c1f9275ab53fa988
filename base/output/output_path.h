#pragma once

#include <string>

#include "base/output/output_target.h"

// What an output path names before a picture is written to it, and clearing
// it of an old picture.
namespace base {

TOutputKind ClassifyOutputPath(const std::string& path);

// Deletes an old picture (or a link to a file) at path before the map is read,
// so that a failed run leaves no stale picture that a caller could take for
// its result. A write-protected picture and anything else are left as they
// are; a failed deletion is not reported. Raises ENotAPictureError for a
// regular file that is not a picture, and the errors of RefuseUnusableOutput.
// True when it removed an old picture (or link), so that a run that fails
// afterwards can say so.
bool ClearOutputPath(const std::string& path);
// The same on a target judged already; the folder it holds stays held.
bool ClearOutputPath(const TOutputTarget& target);

// Raises ETerminalOutputError for a terminal and EDeviceOutputError for a
// block device, a character device that does not discard, or standard error,
// whether named or reached through links: nothing is ever written to them.
// Raises EUnsafePathError for another user's FIFO and for a folder of the
// path that is a link the shared-folder rule refuses.
void RefuseUnusableOutput(const std::string& path, const TOutputTarget& target);

// Raises ETerminalOutputError when the picture would go to standard output
// (IsStandardOutput) and that is a terminal, and EFCreateError when standard
// output was closed when the run started.
void RefuseTerminalOutput(const std::string& path);

}  // namespace base
