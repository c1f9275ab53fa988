#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The binary component stream from which forms are created:
//
//   stream     = "TPF0" component
//   component  = class-name name { property } 0 { component } 0
//   property   = name value
//   name       = short string: a length byte and that many bytes
//   value      = a type byte and its data (see component_stream.cpp)
//
// All numbers are little-endian.
namespace base {

enum class TValueKind { Integer, Boolean, String, Ident, Set, Binary };

struct TStreamValue {
  TValueKind Kind = TValueKind::Integer;
  std::int64_t Integer = 0;
  bool Boolean = false;
  std::string Text;                      // String or Ident
  std::vector<std::string> SetItems;     // Set
  std::span<const std::uint8_t> Binary;  // Binary: points into the stream's bytes (zero-copy)
};

struct TStreamProperty {
  std::string Name;
  TStreamValue Value;
};

struct TStreamComponent {
  std::string ClassName, Name;
  std::vector<TStreamProperty> Properties;
  std::vector<TStreamComponent> Children;
};

// Components nest at most this deep below the root.
constexpr int kMaxStreamNesting = 16;

// Raises base::EReadError on any malformed stream; never reads outside data.
TStreamComponent ReadComponentStream(std::span<const std::uint8_t> data);

// Binary values are copied in, so their bytes need only live for the call.
std::vector<std::uint8_t> WriteComponentStream(const TStreamComponent& root);

}  // namespace base
