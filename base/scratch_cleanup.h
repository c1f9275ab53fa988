#pragma once

#include <string>

// A scratch file beside the output is removed when the run is stopped by
// SIGINT, SIGTERM or SIGHUP while it exists; the signal then ends the run as
// it would have. SIGKILL cannot be caught: the file then stays.
namespace base {

// Watches path until ForgetScratchFile; one file at a time.
void WatchScratchFile(const std::string& path);
void ForgetScratchFile() noexcept;

}  // namespace base
