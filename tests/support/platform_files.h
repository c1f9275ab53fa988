#pragma once

#include <filesystem>
#include <memory>
#include <string>

// File features that one system has and the other has not, for tests that
// run on both and skip where a feature is missing.
namespace testing_support {

// True where a file can be written before it has a name (Linux's O_TMPFILE).
bool UnnamedFiles();

// True where paths take Windows' spellings: backslashes, drive letters,
// reserved device names (NUL, CON, ...), 8.3 short names.
bool WindowsPathSpellings();

// The 8.3 short name of an existing path; "" where the system gives none.
std::string ShortPathName(const std::string& path);

// A path as the programs take it: UTF-8, also for names that are not ASCII.
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Holds a file open without sharing it, as another program may, until it
// ends. Held() is false where the system has no such lock (POSIX).
class THeldOpen {
 public:
  explicit THeldOpen(const std::string& path);
  ~THeldOpen();
  THeldOpen(const THeldOpen&) = delete;
  THeldOpen& operator=(const THeldOpen&) = delete;
  bool Held() const { return FHandle != nullptr; }

 private:
  void* FHandle = nullptr;
};

// True when a file at path can be opened for reading now (by this process,
// as another program would).
bool CanOpenForReading(const std::string& path);

}  // namespace testing_support
