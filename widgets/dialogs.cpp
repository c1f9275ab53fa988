/*
 * Routes dialogs, notes and warnings to one replaceable backend and holds the program path and the
 * termination flag as shared globals, without locking. Dialogs pass through the local Present,
 * which records the flag as it stands at that moment; notes and warnings go to the backend
 * directly.
 */
#include "widgets/dialogs.h"

#include "base/process/command_line.h"
#include "base/process/standard_streams.h"
#include "base/rtl/text.h"

namespace widgets {
namespace {

TConsoleDialogBackend gConsole;
TDialogBackend* gBackend = &gConsole;
std::string gProgramPath;
bool gTerminating = false;

const char* CaptionFor(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirmation";
    case mtCustom:
      break;
  }
  return "";
}

void Present(std::string caption, TMsgDlgType type, const std::string& text) {
  gBackend->Present(TDialog{std::move(caption), type, text, gTerminating});
}

}  // namespace

void TConsoleDialogBackend::Present(const TDialog& dialog) {
  // The caption, the type and ClosedAtOnce are dropped, so on the console an error and a plain
  // message look alike.
  Note(dialog.Text);
}

void TConsoleDialogBackend::Note(const std::string& text) {
  // One write, so that lines of parallel runs never interleave.
  base::WriteStandardText(base::TStandardStream::Error,
                          base::ProgramName(ProgramFileName()) + ": " + text + "\n");
}

void TConsoleDialogBackend::Warning(const std::string& text) {
  Note("warning: " + text);
}

void SetDialogBackend(TDialogBackend* backend) {
  // Null brings the console backend back, so gBackend is never null and its users need no check.
  gBackend = backend ? backend : &gConsole;
}

void SetProgramPath(const std::string& path) {
  gProgramPath = path;
}

std::string ProgramFileName() {
  return base::NameOf(gProgramPath);
}

std::string ApplicationTitle() {
  std::string name = ProgramFileName();
  auto dot = name.find_last_of('.');
  // The last dot counts, unless it comes first: tool.exe gives tool and a.b.exe gives a.b, but
  // .tool stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Nobody is asked, so the answer is mrOK even for a dialog whose buttons do not include mbOK.
// Callers cannot take it as a user's consent.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons /*buttons*/) {
  Present(CaptionFor(type), type, text);
  return mrOK;
}

void ShowMessage(const std::string& text) {
  Present(ApplicationTitle(), mtInformation, text);
}

void ShowNote(const std::string& text) {
  gBackend->Note(text);
}

void ShowWarning(const std::string& text) {
  gBackend->Warning(text);
}

void RequestTermination() {
  gTerminating = true;
}
bool TerminationRequested() {
  return gTerminating;
}
void ResetTermination() {
  gTerminating = false;
}

}  // namespace widgets
