/*
 * Passes the arguments and the program's name through byte for byte, converting nothing.
 */
#include "base/process/command_line.h"

namespace base {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string ProgramName(const std::string& fileName) {
  return fileName;
}

}  // namespace base
