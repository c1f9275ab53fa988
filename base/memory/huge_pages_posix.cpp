// huge_pages.h on POSIX systems, the memory under the arenas: anonymous
// mappings, marked for transparent huge pages where the system has them.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "base/memory/huge_pages.h"

namespace base {
namespace {

// The first bytes of a small system file, as a C string; empty when it does
// not read. No allocation: the arenas ask for this while a block is being
// allocated.
template <std::size_t N>
bool ReadSmallFile(const char* path, char (&text)[N]) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t length = 0;
  while (length < N - 1) {
    const ssize_t got = ::read(fd, text + length, N - 1 - length);
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text[length] = '\0';
  return length > 0;
}

// The decimal number at text, or 0.
std::size_t NumberAt(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  std::size_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const auto digit = static_cast<std::size_t>(*text - '0');
    if (value > (SIZE_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

bool PowerOfTwo(std::size_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

std::size_t ReadHugePageSize() {
#if defined(__linux__) && defined(__x86_64__)
  // The transparent huge page is a page of the second level of the page
  // tables, which on x86-64 is 2 MB whatever the kernel's settings: no run
  // needs to open a file of the system to know it.
  return std::size_t{2} << 20;
#endif
  // The size of the transparent huge pages that MADV_HUGEPAGE asks for.
  char text[4096];
  if (ReadSmallFile("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", text)) {
    const std::size_t size = NumberAt(text);
    if (PowerOfTwo(size)) return size;
  }
  // Older systems tell only the size of their reserved huge pages, which is
  // the same on the usual configurations.
  if (ReadSmallFile("/proc/meminfo", text)) {
    if (const char* line = std::strstr(text, "Hugepagesize:")) {
      const std::size_t kb = NumberAt(line + std::strlen("Hugepagesize:"));
      if (PowerOfTwo(kb) && kb <= SIZE_MAX / 1024) return kb * 1024;
    }
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 && PowerOfTwo(static_cast<std::size_t>(page)) ? static_cast<std::size_t>(page)
                                                                : 4096;
}

// The bytes a block of size takes: whole huge pages, at least one; 0 when
// that does not fit a size_t.
std::size_t Rounded(std::size_t size) {
  const std::size_t unit = HugePageSize();
  if (size == 0) return unit;
  return size > SIZE_MAX - (unit - 1) ? 0 : (size + unit - 1) & ~(unit - 1);
}

}  // namespace

std::size_t HugePageSize() noexcept {
  static const std::size_t size = ReadHugePageSize();
  return size;
}

void* MapAlignedPages(std::size_t size) noexcept {
  const std::size_t unit = HugePageSize();
  const std::size_t length = Rounded(size);
  if (length == 0 || length > SIZE_MAX - unit) return nullptr;
  // Map one huge page more than needed, then give back what lies outside the
  // aligned block.
  void* mapping =
      ::mmap(nullptr, length + unit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::uint8_t*>(mapping);
  const auto misalignment = reinterpret_cast<std::uintptr_t>(start) % unit;
  std::uint8_t* aligned = misalignment == 0 ? start : start + (unit - misalignment);
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  std::uint8_t* const end = start + length + unit;
  if (end > aligned + length)
    ::munmap(aligned + length, static_cast<std::size_t>(end - (aligned + length)));
  return aligned;
}

void MarkForHugePages(void* start, std::size_t size) noexcept {
  if (start && size > 0) ::madvise(start, size, MADV_HUGEPAGE);
}

void* MapHugePages(std::size_t size) noexcept {
  void* block = MapAlignedPages(size);
  MarkForHugePages(block, Rounded(size));
  return block;
}

void UnmapHugePages(void* block, std::size_t size) noexcept {
  if (block) ::munmap(block, Rounded(size));
}

}  // namespace base
