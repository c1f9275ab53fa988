#pragma once

#include <string>

namespace imaging {

// The base of everything a form stream can create: a named object owned by
// its form.
class TComponent {
 public:
  virtual ~TComponent() = default;
  std::string Name;
};

}  // namespace imaging
