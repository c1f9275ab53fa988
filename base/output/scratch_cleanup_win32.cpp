// On Windows the scratch file needs no watching: it is marked for deletion
// from its creation until it is renamed into place (output_file_win32.cpp),
// and the system deletes it when its handle closes, however the run ends,
// killed (TerminateProcess, Ctrl+C, closing the console) included.
#include "base/output/scratch_cleanup.h"

namespace base {

void WatchScratchFile(TNativeHandle /*folder*/, const std::string& /*name*/) {}
void ForgetScratchFile() noexcept {}

}  // namespace base
