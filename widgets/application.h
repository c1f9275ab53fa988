#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "widgets/forms.h"

namespace widgets {

class TTimer;

// The application object: the command line, the forms it created, the
// message loop and the report of errors that leave an event handler.
class TApplication {
 public:
  void Initialize(int argc, char** argv);

  // Creates a form of class T, which reads its registered stream, and keeps
  // it until the process ends; the first form created is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    if (!FMainForm) FMainForm = form.get();
    FForms.push_back(std::move(form));
  }
  TForm* MainForm() const { return FMainForm; }

  // Dispatches timer events until termination has been requested and the
  // running handler has returned. This platform has no desktop and no other
  // source of messages, so an enabled timer fires as soon as the loop reaches
  // it, and the loop also ends when no timer is left enabled.
  void Run();

  int ParamCount() const;
  // Parameter i counted from 1; the empty text for one that is not there.
  std::string ParamStr(int i) const;
  // Takes parameters 1 ... count off the command line, so that the one after
  // them becomes parameter 1.
  void RemoveLeadingParams(int count);

  void Terminate();
  bool Terminated() const;

  // Shows the standard error dialog with the error's message and ends the program.
  void HandleException(const std::exception& error);

  // 0 once the run has done its job; set by the run.
  int ExitCode = 0;

  void AddTimer(TTimer* timer);
  void RemoveTimer(TTimer* timer);

 private:
  std::vector<std::string> FParams;
  // Declared before the forms, which own timers that leave this list when destroyed.
  std::vector<TTimer*> FTimers;
  std::vector<std::unique_ptr<TForm>> FForms;
  TForm* FMainForm = nullptr;
};

extern TApplication Application;

}  // namespace widgets
