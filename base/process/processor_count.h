#pragma once

namespace base {

// How many processors this process may run on: those of its affinity, so
// that a run bound to two of them (taskset, start /affinity) counts two; at
// least 1.
int UsableProcessors();

}  // namespace base
