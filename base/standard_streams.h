#pragma once

#include <string_view>

// The process's standard streams as text: help, version and dialogs. A
// terminal (a Windows console) is written to as it wants its text; a pipe or
// a file gets the text's UTF-8 bytes, with CRLF line ends on Windows.
namespace base {

enum class TStandardStream { Input, Output, Error };

// The whole text at once, so that lines of parallel runs never interleave;
// false when the stream takes no more.
bool WriteStandardText(TStandardStream stream, std::string_view text);

// True when the stream is a terminal: on Windows, a console, told by
// GetConsoleMode (the NUL device passes _isatty, but is none).
bool IsConsole(TStandardStream stream);

}  // namespace base
