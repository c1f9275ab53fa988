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
  // The failure of another step, passed on as this one's.
  template <class U>
  static TResult FailureOf(const TResult<U>& failed) {
    return Failure(failed.Error, failed.Reason);
  }
};

// A step that gives back nothing but whether it failed, and why.
template <>
struct TResult<void> {
  int Error = 0;
  std::string Reason;

  bool Ok() const { return Error == 0; }

  static TResult Success() { return TResult{}; }
  static TResult Failure(int error, std::string reason = std::string()) {
    return TResult{error, std::move(reason)};
  }
  template <class U>
  static TResult FailureOf(const TResult<U>& failed) {
    return Failure(failed.Error, failed.Reason);
  }
};

using TStatus = TResult<void>;

}  // namespace base
