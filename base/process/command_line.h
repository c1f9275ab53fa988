#pragma once

#include <string>
#include <vector>

namespace base {

// The program's parameters, argv[0] first, in UTF-8 on Windows (taken from
// the UTF-16 command line, which main's argv would have cut to the ANSI code
// page); as they were passed on POSIX.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The name a program's messages go under, from the file name it was started
// by: on Windows without its ".exe", so that the texts are the same on every
// system.
std::string ProgramName(const std::string& fileName);

}  // namespace base
