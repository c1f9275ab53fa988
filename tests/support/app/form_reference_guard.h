#pragma once

#include "app/umain.h"
#include "support/base/state_guards.h"

// The guard of the program's form reference (see support/base/state_guards.h).
namespace testing_support {

// The form reference frmKelvane, which creating a form moves, is back where
// it was when the guard ends.
class TFormReferenceGuard : TGuard {
 public:
  TFormReferenceGuard() : FPrevious(umain::frmKelvane) {}
  ~TFormReferenceGuard() { umain::frmKelvane = FPrevious; }

 private:
  umain::TfrmKelvane* FPrevious;
};

}  // namespace testing_support
