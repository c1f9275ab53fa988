#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <stdlib.h>

#include "base/command_line.h"
#include "base/text.h"
#include "base/wide_text_win32.h"

namespace base {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // Only the process's own parameters come from its command line; others
  // (a test's) are taken as given, in UTF-8.
  if (argv != __argv) return std::vector<std::string>(argv, argv + argc);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

std::string ProgramName(const std::string& fileName) {
  constexpr std::string_view kExe = ".exe";
  if (fileName.size() > kExe.size() &&
      SameTextAscii(std::string_view(fileName).substr(fileName.size() - kExe.size()), kExe))
    return fileName.substr(0, fileName.size() - kExe.size());
  return fileName;
}

}  // namespace base
