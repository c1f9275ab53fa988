#pragma once

#include <string>

// What the walk of a path says of a link it does not follow, alike on every
// system.
namespace base {

// The message of a link that is not followed: "<path>": the link "<link>"
// belongs to user <owner> in a folder that all may write to; it is not
// followed (or, with byOtherProcess, leads to a descriptor of another
// process).
std::string RefusedLinkText(const std::string& path, const std::string& link, unsigned owner,
                            bool byOtherProcess);

}  // namespace base
