#pragma once

#include <cstddef>
#include <string>

#include "base/process/file_handle.h"

// What the portable side of TOutputFile shares with its POSIX and Windows
// sides.
namespace base {

// Writes every byte of the picture (WriteEveryByte), through the write that
// tests may replace (SetWriteFunctionForTesting).
int WriteFully(TNativeHandle file, const void* data, std::size_t size);

// How messages name the output: a path in quotes, standard output as such.
std::string Quoted(const std::string& path);

// The scratch name beside path: ".<name>-" and six random letters, in the
// folder path names, spelt as path spells it.
std::string ScratchName(const std::string& path);

}  // namespace base
