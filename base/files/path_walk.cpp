/*
 * Words the refusal of a link met on a path, with one of two reasons.
 */
#include "base/files/path_walk.h"

namespace base {

// With byOtherProcess set, owner does not appear in the text.
std::string RefusedLinkText(const std::string& path, const std::string& link, unsigned owner,
                            bool byOtherProcess) {
  return "\"" + path + "\": the link \"" + link + "\" " +
         (byOtherProcess
              ? std::string("leads to a descriptor of another process")
              : "belongs to user " + std::to_string(owner) + " in a folder that all may write to") +
         "; it is not followed";
}

}  // namespace base
