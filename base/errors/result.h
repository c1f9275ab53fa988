#pragma once

#include <string>
#include <utility>

// What a step inside base gives back instead of raising: its value, or the
// system's error code and, where the code alone would not say it, the reason
// in words for a note ("it belongs to another user"). Exceptions are raised
// only at the public edge, from these.
namespace base {

template <class T>
struct TResult {
  T Value{};
  int Error = 0;       // the system's code; 0 when Value holds the result
  std::string Reason;  // why, for a note; may be empty

  bool Ok() const { return Error == 0; }

  static TResult Success(T value) { return TResult{std::move(value), 0, std::string()}; }
  static TResult Failure(int error, std::string reason = std::string()) {
    return TResult{T{}, error, std::move(reason)};
  }
};

}  // namespace base
