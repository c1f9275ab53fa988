#pragma once

#include <string>

// What is at a path, asked of the system without opening it for use.
namespace base {

// True for an existing entry that is not a folder; the empty path names none.
// "-", standard input, always exists.
bool FileExists(const std::string& path);

// True when path names a folder, or a link to one.
bool IsFolder(const std::string& path);

// True when both paths reach the same file, by any spelling or link.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace base
