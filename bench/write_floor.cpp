// What writing a picture of SIZE bytes costs at the least, for the bench
// scripts to set kelvane against: remove the file at PATH, create it anew
// and write SIZE bytes from one buffer of PIECE bytes (default 1 MB, about
// what kelvane draws and writes at a time), the way a banded writer does.
//
//   write_floor PATH SIZE [PIECE]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: write_floor PATH SIZE [PIECE]\n");
    return 2;
  }
  const char* path = argv[1];
  unsigned long long left = std::strtoull(argv[2], nullptr, 10);
  const unsigned long long piece = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1u << 20;
  if (piece == 0) {
    std::fprintf(stderr, "write_floor: PIECE must be at least 1\n");
    return 2;
  }
  std::vector<unsigned char> buffer(static_cast<std::size_t>(piece), 0x5A);
  ::unlink(path);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  while (left > 0) {
    const std::size_t n = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
    const ssize_t done = ::write(fd, buffer.data(), n);
    if (done <= 0) {
      std::perror(path);
      return 1;
    }
    left -= static_cast<unsigned long long>(done);
  }
  if (::close(fd) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
