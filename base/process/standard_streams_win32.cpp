// The standard streams as text on Windows: a console takes UTF-16 through
// WriteConsoleW, so that any character shows whatever its code page; a pipe
// or a file takes UTF-8 with CRLF line ends, as Windows programs read text.
#include <windows.h>

#include <algorithm>
#include <string>

#include "base/process/file_handle.h"
#include "base/process/standard_streams.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

HANDLE StandardHandle(TStandardStream stream) {
  switch (stream) {
    case TStandardStream::Input:
      return ::GetStdHandle(STD_INPUT_HANDLE);
    case TStandardStream::Output:
      return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case TStandardStream::Error:
      break;
  }
  return ::GetStdHandle(STD_ERROR_HANDLE);
}

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

bool WriteConsoleText(HANDLE console, std::string_view text) {
  const std::wstring wide = Widen(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
    DWORD written = 0;
    if (!::WriteConsoleW(console, wide.data() + done, piece, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

}  // namespace

bool WriteStandardText(TStandardStream stream, std::string_view text) {
  const HANDLE handle = StandardHandle(stream);
  if (!handle || handle == INVALID_HANDLE_VALUE) return false;
  if (IsConsoleHandle(handle)) return WriteConsoleText(handle, text);
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  return WriteEveryByte(reinterpret_cast<TNativeHandle>(handle), lines.data(), lines.size()) == 0;
}

bool IsConsole(TStandardStream stream) {
  return IsConsoleHandle(StandardHandle(stream));
}

}  // namespace base
