#pragma once

#include <stdexcept>

namespace formc {

// Anything that must stop the build; the message names the file at fault.
class TBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace formc
