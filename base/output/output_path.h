#pragma once

#include <string>

#include "base/output/output_target.h"

// What an output path names before a picture is written to it, and clearing
// it of an old picture.
namespace base {

TOutputKind ClassifyOutputPath(const std::string& path);

// The message of a link that is not followed: "<path>": the link "<link>"
// belongs to user <owner> in a folder that all may write to; it is not
// followed.
std::string RefusedLinkText(const std::string& path, const std::string& link, unsigned owner,
                            bool byOtherProcess);

// Deletes an old picture (or a link to a file) at path before the map is read,
// so that a failed run leaves no stale picture that a caller could take for
// its result. A write-protected picture and anything else are left as they
// are; a failed deletion is not reported. Raises ENotAPictureError for a
// regular file that is not a picture, and the errors of RefuseUnusableOutput.
// True when it removed an old picture (or link), so that a run that fails
// afterwards can say so.
bool ClearOutputPath(const std::string& path);

// Raises ETerminalOutputError for a terminal and EDeviceOutputError for a
// block device, a character device that does not discard, or standard error,
// whether named or reached through links: nothing is ever written to them.
// Raises EUnsafePathError for another user's FIFO and for a folder of the
// path that is a link the shared-folder rule refuses.
void RefuseUnusableOutput(const std::string& path, const TOutputTarget& target);

// Raises ETerminalOutputError when the picture would go to standard output
// (IsStandardOutput) and that is a terminal.
void RefuseTerminalOutput(const std::string& path);

}  // namespace base
