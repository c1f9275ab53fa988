/*
 * Keeps a table of byte blocks, each found by name and type without regard to ASCII case.
 * Registering and finding both go through one linear search, so a pair of name and type has at
 * most one entry.
 */
#include "app/resources.h"

#include <utility>
#include <vector>

namespace widgets {
namespace {

struct TResource {
  std::string Name, Type;
  // A view, not a copy: whoever registers the bytes must keep them alive for as long as they may
  // be looked up.
  std::span<const std::uint8_t> Data;
};

// Function-local so that it exists before the first static initialiser that
// registers something, whatever the order in which units initialise.
std::vector<TResource>& Resources() {
  static std::vector<TResource> resources;
  return resources;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The pointer holds only until the next registration, which may move the vector's elements.
TResource* Find(std::string_view name, std::string_view type) {
  for (TResource& r : Resources())
    if (SameNoCase(r.Name, name) && SameNoCase(r.Type, type)) return &r;
  return nullptr;
}

}  // namespace

void RegisterResource(std::string name, std::string type, std::span<const std::uint8_t> data) {
  if (TResource* existing = Find(name, type)) {
    // The later registration wins; the entry keeps its first spelling and its place.
    existing->Data = data;
    return;
  }
  Resources().push_back({std::move(name), std::move(type), data});
}

std::optional<std::span<const std::uint8_t>> FindResource(std::string_view name,
                                                          std::string_view type) {
  // Hands out a copy of the span, which later registrations do not disturb. An entry with no bytes
  // gives an empty span, not nullopt.
  if (const TResource* r = Find(name, type)) return r->Data;
  return std::nullopt;
}

}  // namespace widgets
