#pragma once

#include <string>

#include "base/process/file_handle.h"
#include "base/process/stop_signals.h"

// A scratch file beside the output is removed when the run is stopped by a
// signal whose default is to end it (HUP, INT, QUIT, TERM, USR1, USR2, ALRM,
// VTALRM, PROF, XCPU, XFSZ, PIPE; process/stop_signals.h) while the file
// exists; the signal then ends the run as it would have. A signal ignored when the watching begins
// stays ignored. SIGKILL cannot be caught: the file then stays.
namespace base {

// Watches the file name in folder (a handle the caller keeps open) until
// ForgetScratchFile; one file at a time.
void WatchScratchFile(TNativeHandle folder, const std::string& name);
void ForgetScratchFile() noexcept;

}  // namespace base
