#pragma once

#include <string>
#include <string_view>

// The process's standard streams as text: help, version and dialogs. A
// terminal (a Windows console) is written to as it wants its text; a pipe or
// a file gets the text's UTF-8 bytes, with CRLF line ends on Windows.
namespace base {

// "-" as a path stands for the standard streams: standard input as the map
// to read, standard output as the picture to write.
constexpr const char* kStandardStream = "-";
inline bool IsStandardStream(const std::string& path) {
  return path == kStandardStream;
}

// As the output, "png:-" also writes the picture to standard output, as PNG,
// and "bmp:-" as BMP, as image tools spell them; "-" gets the BMP. Only these
// exact lower-case spellings: "./png:-" and "PNG:-" are file names, and as the
// map both are file names too.
constexpr const char* kPngStandardOutput = "png:-";
constexpr const char* kBmpStandardOutput = "bmp:-";
inline bool IsStandardOutput(const std::string& path) {
  return IsStandardStream(path) || path == kPngStandardOutput || path == kBmpStandardOutput;
}

enum class TStandardStream { Input, Output, Error };

// The whole text at once, so that lines of parallel runs never interleave;
// false when the stream takes no more.
bool WriteStandardText(TStandardStream stream, std::string_view text);

// True when the stream is a terminal: on Windows, a console, told by
// GetConsoleMode (the NUL device passes _isatty, but is none).
bool IsConsole(TStandardStream stream);

}  // namespace base
