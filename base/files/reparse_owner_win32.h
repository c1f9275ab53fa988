#pragma once

#include <windows.h>

#include <string>

// Whether a reparse point on a path may be followed: the Windows form of the
// rule that a link planted in a shared folder is not followed. A junction,
// symbolic link or mount point is followed only when its owner is the user
// who runs the program, SYSTEM, the Administrators group or TrustedInstaller:
// anyone else's could lead a run that reads or writes in a shared folder
// (C:\Users\Public, C:\ProgramData) to any file. Only the Windows files of
// base/ and their tests include this.
namespace base {

struct TReparsePoint {
  // The entry is a junction, symbolic link or mount point (a reparse point
  // that stands for another name); other reparse points (a cloud file, a
  // deduplicated file) are the entry itself.
  bool Redirects = false;
  // Its owner is the running user or the system's own.
  bool Trusted = false;
  // The owner, as the system names it ("DOMAIN\name", or its SID).
  std::string Owner;
};

// What the system says of the entry open on handle, opened without
// following a reparse point there (with READ_CONTROL and
// FILE_READ_ATTRIBUTES).
TReparsePoint LookUpReparsePoint(HANDLE handle);

// The owner of what handle stands for, and whether it is trusted as above;
// false when the system cannot say (then it is not trusted).
bool LookUpOwner(HANDLE handle, bool& trusted, std::string& owner);

// Replaces the system's answer, for tests on systems that keep no reparse
// points or no real owners (Wine); nullptr restores it.
using TReparseLookup = TReparsePoint (*)(HANDLE handle);
void SetReparseLookupForTesting(TReparseLookup lookup);

// The words a refusal uses for a reparse point that is not followed:
// reached through the reparse point "<point>" of <owner>, who is neither ...
std::string RefusedReparseText(const std::string& point, const std::string& owner);

}  // namespace base
