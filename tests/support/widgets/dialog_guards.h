#pragma once

#include "support/base/state_guards.h"
#include "widgets/dialogs.h"

// The guards of the widgets' state: the dialog backend and the termination
// request (see support/base/state_guards.h).
namespace testing_support {

// Dialogs go to backend while the guard lives, to the console again after.
class TDialogBackendGuard : TGuard {
 public:
  explicit TDialogBackendGuard(widgets::TDialogBackend& backend) {
    widgets::SetDialogBackend(&backend);
  }
  ~TDialogBackendGuard() { widgets::SetDialogBackend(nullptr); }
};

// No termination is requested when the guard starts, nor once it ends.
class TTerminationGuard : TGuard {
 public:
  TTerminationGuard() { widgets::ResetTermination(); }
  ~TTerminationGuard() { widgets::ResetTermination(); }
};

}  // namespace testing_support
