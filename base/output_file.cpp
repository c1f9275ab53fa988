#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "base/text.h"

namespace base {
namespace {

TWriteFunction gWrite = nullptr;

ssize_t DoWrite(int fd, const void* data, std::size_t size) {
  return gWrite ? gWrite(fd, data, size) : ::write(fd, data, size);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

mode_t CreationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

void SetWriteFunctionForTesting(TWriteFunction write) { gWrite = write; }

TOutputFile::TOutputFile(const std::string& path) : FPath(path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) FailCreate(EISDIR);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      FFd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (FFd < 0) FailCreate(errno);
      return;
    }
  }
  std::string temp = FolderOf(path) + "/.bmp-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  FFd = ::mkostemp(name.data(), O_CLOEXEC);
  if (FFd < 0) FailCreate(errno);
  FTempPath = name.data();
}

TOutputFile::~TOutputFile() {
  if (!FCommitted) Discard();
}

void TOutputFile::Discard() noexcept {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTempPath.empty()) ::unlink(FTempPath.c_str());
  FTempPath.clear();
}

void TOutputFile::FailCreate(int error) {
  Discard();
  FCommitted = true;  // nothing left to clean up
  throw EFCreateError("Unable to create file " + Quoted(FPath) + ": " + std::strerror(error));
}

void TOutputFile::FailWrite(int error) {
  Discard();
  FCommitted = true;
  throw EWriteError("Unable to write file " + Quoted(FPath) + ": " + std::strerror(error));
}

void TOutputFile::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = DoWrite(FFd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FailWrite(n < 0 ? errno : ENOSPC);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void TOutputFile::Commit() {
  if (FTempPath.empty()) {
    int fd = FFd;
    FFd = -1;
    FCommitted = true;
    if (::close(fd) != 0) FailWrite(errno);
    return;
  }
  if (::fchmod(FFd, CreationMode()) != 0) FailCreate(errno);
  int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) FailWrite(errno);
  if (::rename(FTempPath.c_str(), FPath.c_str()) != 0) FailCreate(errno);
  FTempPath.clear();
  FCommitted = true;
}

}  // namespace base
