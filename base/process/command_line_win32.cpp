#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "base/process/command_line.h"
#include "base/rtl/text.h"
#include "base/rtl/wide_text_win32.h"

namespace base {

namespace {

// A wide argument as the ANSI code page spells it, as main's argv has it.
std::string Ansi(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string ansi(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi.data(), length, nullptr, nullptr);
  ansi.pop_back();  // the terminating zero
  return ansi;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  const std::vector<std::string> given(argv, argv + argc);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return given;
  // Only the process's own parameters come from its command line: argv as
  // main has them, in the ANSI code page. Others (a test's) are taken as
  // given, in UTF-8.
  bool own = count == argc;
  for (int i = 1; own && i < count; ++i) own = Ansi(wide[i]) == given[static_cast<std::size_t>(i)];
  std::vector<std::string> arguments;
  if (own)
    for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  ::LocalFree(wide);
  return own ? arguments : given;
}

std::string ProgramName(const std::string& fileName) {
  constexpr std::string_view kExe = ".exe";
  if (fileName.size() > kExe.size() &&
      SameTextAscii(std::string_view(fileName).substr(fileName.size() - kExe.size()), kExe))
    return fileName.substr(0, fileName.size() - kExe.size());
  return fileName;
}

}  // namespace base
