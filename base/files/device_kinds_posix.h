#pragma once

// Character devices by their numbers, as both the output and the input are
// judged on them.
namespace base {

// The memory device's null (1:3), zero (1:5) and full (1:7) take any bytes,
// keep none of them, and read as any file is.
inline bool IsDiscardingDevice(unsigned major, unsigned minor) {
  return major == 1 && (minor == 3 || minor == 5 || minor == 7);
}

// Terminal drivers by their major numbers: the virtual consoles and serial
// lines, /dev/tty and the console, the old and the new pseudo-terminals, and
// USB serial lines. Only messages depend on it: every character device but
// the ones above is refused.
inline bool IsTerminalDevice(unsigned major) {
  return (major >= 2 && major <= 5) || (major >= 136 && major <= 143) || major == 188;
}

}  // namespace base
