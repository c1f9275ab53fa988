/*
 * Throws when the map path names standard input and that is a terminal; named files, pipes and
 * redirected input pass.
 */
#include "base/standard_input.h"

#include <unistd.h>

#include "base/errors.h"
#include "base/output_path.h"

namespace base {

void RefuseTerminalInput(const std::string& mapPath) {
  if (IsStandardStream(mapPath) && ::isatty(STDIN_FILENO))
    throw ETerminalInputError(
        "Standard input is a terminal; no map is read from it (redirect it from a file or a pipe, "
        "or name a map file)");
}

}  // namespace base
