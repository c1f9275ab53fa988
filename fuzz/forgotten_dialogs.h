#pragma once

#include "widgets/dialogs.h"

namespace fuzzing {

// Forgets the dialogs, notes and warnings an input left in the backend as it
// ends: what an input allocates is freed within it, so the fuzzer has no
// leak to look for.
class TDialogsForgotten {
 public:
  explicit TDialogsForgotten(widgets::TRecordingDialogBackend& dialogs) : FDialogs(dialogs) {}
  TDialogsForgotten(const TDialogsForgotten&) = delete;
  TDialogsForgotten& operator=(const TDialogsForgotten&) = delete;
  ~TDialogsForgotten() {
    FDialogs.Dialogs = {};
    FDialogs.Notes = {};
    FDialogs.Warnings = {};
  }

 private:
  widgets::TRecordingDialogBackend& FDialogs;
};

}  // namespace fuzzing
