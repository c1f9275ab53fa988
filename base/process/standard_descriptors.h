#pragma once

#include "base/process/standard_streams.h"

// The standard descriptors 0, 1 and 2 are never left free: a run started
// with one of them closed would otherwise get that number for the next file
// it opens, and take that file for its own standard stream.
namespace base {

// Opens the null device on each of standard input, output and error that is
// closed, as careful programs do, and remembers which were. Called once at
// start-up, before any file is opened. Nothing on Windows, where a missing
// standard handle is no free number.
void TakeClosedStandardDescriptors();

// True when stream was closed when TakeClosedStandardDescriptors ran.
bool WasClosedAtStart(TStandardStream stream);

}  // namespace base
