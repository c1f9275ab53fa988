#pragma once

#include "base/process/file_handle.h"

namespace base {

// Closes the handle on a thread of its own, one after another in the order
// given, so that the caller does not wait for what the system does when the
// last handle of a removed file goes: the largest old picture takes about a
// millisecond to free. The thread is joined when the process ends.
void CloseInBackground(TFileHandle handle);

}  // namespace base
