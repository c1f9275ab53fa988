#pragma once

#include "base/files/input_file.h"
#include "base/files/path_walk_posix.h"

namespace base {

// What a judging of a file to read holds on POSIX: the one walk of its path,
// with the folder of its last name and the entry reached open; for "-", a
// duplicate of standard input. A regular file read ahead keeps the handle
// that read it, checked to be the file judged, for the reading that follows:
// reopening it costs a lookup in /proc, which a short run feels.
struct TJudgedInput::TNative {
  TWalkedPath Walked;
  TFileHandle StandardInput;
  mutable TFileHandle ReadAhead;
};

}  // namespace base
