/*
 * Counts the bits set in the process's affinity mask: binary 1011 gives 3.
 */
#include <windows.h>

#include <bit>
#include <cstdint>

#include "base/process/processor_count.h"

namespace base {

int UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
    return std::popcount(static_cast<std::uintptr_t>(process));
  // The mask is zero for a process with threads in several processor groups.
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace base
