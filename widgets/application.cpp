/*
 * Drives the program from one global object, whose timer list timers join when built and leave
 * when destroyed. Run calls handlers one after another until termination is requested or no timer
 * is due; a std::exception from a handler goes to HandleException, which reports it and requests
 * termination. The request itself is kept with the dialogs, which record it too.
 */
#include "widgets/application.h"

#include <algorithm>

#include "base/errors/errors.h"
#include "base/process/command_line.h"
#include "widgets/dialogs.h"
#include "widgets/timer.h"

namespace widgets {

TApplication Application;

void TApplication::Initialize(int argc, char** argv) {
  FParams = base::CommandLineArguments(argc, argv);
  if (!FParams.empty()) widgets::SetProgramPath(FParams.front());
}

void TApplication::Run() {
  while (!Terminated()) {
    // The search restarts at the front, so of two enabled timers the one registered first keeps
    // firing until it is disabled. Interval is tested for being positive, not waited for.
    auto due = std::find_if(FTimers.begin(), FTimers.end(), [](const TTimer* t) {
      return t->Enabled && t->Interval > 0 && t->OnTimer;
    });
    if (due == FTimers.end()) break;
    // Bound before the call, because a handler may create timers and a growing FTimers would
    // invalidate the iterator.
    TTimer& timer = **due;
    try {
      timer.OnTimer(timer);
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }
}

int TApplication::ParamCount() const {
  // Entry 0 is the program path and is not counted, so three entries give 2.
  return FParams.empty() ? 0 : static_cast<int>(FParams.size()) - 1;
}

std::string TApplication::ParamStr(int i) const {
  if (i < 0 || i >= static_cast<int>(FParams.size())) return std::string();
  return FParams[static_cast<std::size_t>(i)];
}

void TApplication::RemoveLeadingParams(int count) {
  const int n = std::clamp(count, 0, ParamCount());
  FParams.erase(FParams.begin() + 1, FParams.begin() + 1 + n);
}

void TApplication::Terminate() {
  widgets::RequestTermination();
}
bool TApplication::Terminated() const {
  return widgets::TerminationRequested();
}

void TApplication::HandleException(const std::exception& error) {
  ExitCode = 1;
  widgets::MessageDlg(error.what(), widgets::mtError, widgets::Buttons(widgets::mbOK));
  if (const auto* own = dynamic_cast<const base::Exception*>(&error); own && !own->Note.empty())
    widgets::ShowNote(own->Note);
  // Comes last, since an earlier request would mark the dialog above as closed at once.
  Terminate();
}

void TApplication::AddTimer(TTimer* timer) {
  FTimers.push_back(timer);
}
void TApplication::RemoveTimer(TTimer* timer) {
  std::erase(FTimers, timer);
}

TTimer::TTimer() {
  Application.AddTimer(this);
}
TTimer::~TTimer() {
  Application.RemoveTimer(this);
}

}  // namespace widgets
