#pragma once

#include <string>

namespace base {

// The base of everything a form stream can create: a named object owned by
// its form.
class TComponent {
 public:
  virtual ~TComponent() = default;
  std::string Name;
};

}  // namespace base
