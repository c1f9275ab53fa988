#pragma once

#include <cstddef>
#include <string>

#include "base/file_handle.h"

// What the portable side of TOutputFile shares with its POSIX and Windows
// sides.
namespace base {

// Writes every byte, retrying interrupted writes; 0, or the error that
// stopped it (the disk-full code for a write that takes nothing).
int WriteFully(TNativeHandle file, const void* data, std::size_t size);

// How messages name the output: a path in quotes, standard output as such.
std::string Quoted(const std::string& path);

// The scratch name beside path: ".<name>-" and six random letters, in the
// folder path names, spelt as path spells it.
std::string ScratchName(const std::string& path);

}  // namespace base
