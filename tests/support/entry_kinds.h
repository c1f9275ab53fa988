#pragma once

#include <string>

// Entries of kinds that not every system has, made inside a scratch folder.
// Each is false where the system cannot make one (Windows: no FIFOs or
// Unix sockets, and links made only with a privilege), and the test skips
// that case.
namespace testing_support {

bool MakeFifo(const std::string& path);
bool MakeUnixSocket(const std::string& path);
// A symbolic link at link whose text is target.
bool MakeSymlink(const std::string& target, const std::string& link);

}  // namespace testing_support
