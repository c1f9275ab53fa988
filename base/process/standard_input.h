#pragma once

#include <string>

namespace base {

// Raises ETerminalInputError when the map would be read from standard input
// ("-") and that is a terminal: a run would wait for a user who has no way to
// type a binary map, so it refuses at once, as it refuses to write a picture
// to a terminal.
void RefuseTerminalInput(const std::string& mapPath);

}  // namespace base
