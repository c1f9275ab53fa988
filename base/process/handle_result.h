#pragma once

#include "base/errors/result.h"
#include "base/errors/system_error.h"
#include "base/process/file_handle.h"

namespace base {

// The handle a call of the system gave, owned; or, when it gave none, the
// error code that call left for LastSystemError. A failure is never told as
// success: a call that failed without leaving a code counts as refused.
inline TResult<TFileHandle> HandleOrLastError(TNativeHandle handle) {
  if (handle != kNoHandle) return TResult<TFileHandle>::Success(TFileHandle(handle));
  const int error = LastSystemError();
  return TResult<TFileHandle>::Failure(error != 0 ? error
                                                  : SystemErrorCode(TFailure::AccessDenied));
}

}  // namespace base
