#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The program's resource list: named blocks of constant data, such as form
// streams, registered by the units while they are initialised. Both calls may
// be made from static initialisers.
namespace base {

// The data is not copied: it must outlive the program's use of it. A second
// registration under the same name and type replaces the first.
void RegisterResource(std::string name, std::string type, std::span<const std::uint8_t> data);

// Names and types match without regard to ASCII case.
std::optional<std::span<const std::uint8_t>> FindResource(std::string_view name,
                                                          std::string_view type);

}  // namespace base
