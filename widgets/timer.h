#pragma once

#include <functional>

#include "base/rtl/component.h"

namespace widgets {

// A timer whose OnTimer the application's message loop calls while it is
// enabled.
class TTimer : public base::TComponent {
 public:
  TTimer();
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval = 1000;  // milliseconds
  bool Enabled = true;
  std::function<void(base::TComponent& sender)> OnTimer;
};

}  // namespace widgets
