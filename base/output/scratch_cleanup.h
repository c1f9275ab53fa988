#pragma once

#include <string>

#include "base/files/file_handle.h"

// A scratch file beside the output is removed when the run is stopped by a
// signal whose default is to end it (HUP, INT, QUIT, TERM, USR1, USR2, ALRM,
// VTALRM, PROF, XCPU, XFSZ, PIPE) while the file exists; the signal then ends
// the run as it would have. A signal ignored when the watching begins stays
// ignored. SIGKILL cannot be caught: the file then stays.
namespace base {

// Blocks those signals in the calling thread while it lives. Create the
// scratch file and watch it under one, so that no signal comes between; a
// thread started under one keeps them blocked for its whole life, so that
// they always reach a thread that knows the file.
class TStopSignalsBlocked {
 public:
  TStopSignalsBlocked();
  ~TStopSignalsBlocked();
  TStopSignalsBlocked(const TStopSignalsBlocked&) = delete;
  TStopSignalsBlocked& operator=(const TStopSignalsBlocked&) = delete;
};

// Watches the file name in folder (a handle the caller keeps open) until
// ForgetScratchFile; one file at a time.
void WatchScratchFile(TNativeHandle folder, const std::string& name);
void ForgetScratchFile() noexcept;

}  // namespace base
