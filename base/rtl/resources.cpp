#include "base/rtl/resources.h"

#include <utility>
#include <vector>

#include "base/rtl/text.h"

namespace base {
namespace {

struct TResource {
  std::string Name, Type;
  std::span<const std::uint8_t> Data;
};

// Function-local so that it exists before the first static initialiser that
// registers something, whatever the order in which units initialise.
std::vector<TResource>& Resources() {
  static std::vector<TResource> resources;
  return resources;
}

TResource* Find(std::string_view name, std::string_view type) {
  for (TResource& r : Resources())
    if (SameTextAscii(r.Name, name) && SameTextAscii(r.Type, type)) return &r;
  return nullptr;
}

}  // namespace

void RegisterResource(std::string name, std::string type, std::span<const std::uint8_t> data) {
  if (TResource* existing = Find(name, type)) {
    existing->Data = data;
    return;
  }
  Resources().push_back({std::move(name), std::move(type), data});
}

std::optional<std::span<const std::uint8_t>> FindResource(std::string_view name,
                                                          std::string_view type) {
  if (const TResource* r = Find(name, type)) return r->Data;
  return std::nullopt;
}

}  // namespace base
