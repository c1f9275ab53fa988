// A system call's handle as a result: a call that gave no handle is always a
// failure, with the code it left, even when it left none.
#include <gtest/gtest.h>

#include "base/errors/system_error.h"
#include "base/process/handle_result.h"

namespace {

using base::SystemErrorCode;
using base::TFailure;

TEST(HandleOrLastError, NoHandleIsAFailureWithTheCodeLeftOrARefusal) {
  const struct {
    int Left;
    int Expected;
  } cases[] = {
      {SystemErrorCode(TFailure::NameTaken), SystemErrorCode(TFailure::NameTaken)},
      {SystemErrorCode(TFailure::NoSuchFolder), SystemErrorCode(TFailure::NoSuchFolder)},
      // No code left: still no success, for the caller would then write to
      // no file at all.
      {0, SystemErrorCode(TFailure::AccessDenied)},
  };
  for (const auto& c : cases) {
    base::SetLastSystemError(c.Left);
    const auto opened = base::HandleOrLastError(base::kNoHandle);
    EXPECT_FALSE(opened.Ok()) << c.Left;
    EXPECT_EQ(opened.Error, c.Expected) << c.Left;
    EXPECT_FALSE(opened.Value) << c.Left;
  }
}

// A failure passed on from one step to the next keeps its code and its
// reason, whatever each step gives back.
TEST(TResult, AFailurePassedOnKeepsItsCodeAndReason) {
  const auto refused = base::TResult<int>::Failure(SystemErrorCode(TFailure::AccessDenied),
                                                   "it belongs to another user");
  const auto status = base::TStatus::FailureOf(refused);
  const auto text = base::TResult<std::string>::FailureOf(status);
  EXPECT_FALSE(text.Ok());
  EXPECT_EQ(text.Error, SystemErrorCode(TFailure::AccessDenied));
  EXPECT_EQ(text.Reason, "it belongs to another user");
  EXPECT_TRUE(base::TStatus::Success().Ok());
}

}  // namespace
