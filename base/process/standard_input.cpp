/*
 * Turns down a map typed at a terminal by throwing.
 */
#include "base/process/standard_input.h"

#include "base/errors/errors.h"
#include "base/process/standard_streams.h"

namespace base {

void RefuseTerminalInput(const std::string& mapPath) {
  // The path is tested first, so a named map file never causes a look at standard input.
  if (IsStandardStream(mapPath) && IsConsole(TStandardStream::Input))
    throw ETerminalInputError(
        "Standard input is a terminal; no map is read from it (redirect it from a file or a pipe, "
        "or name a map file)");
}

}  // namespace base
