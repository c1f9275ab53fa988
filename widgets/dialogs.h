#pragma once

#include <string>
#include <vector>

// Message dialogs and the termination request. This platform has no desktop:
// a dialog is presented by a backend and never waits for a click.
namespace widgets {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons Buttons(TMsgDlgBtn b) {
  return 1u << b;
}
constexpr int mrOK = 1;

struct TDialog {
  std::string Caption;
  TMsgDlgType Type = mtInformation;
  std::string Text;
  // Termination was already requested, so the dialog closed at once.
  bool ClosedAtOnce = false;
};

class TDialogBackend {
 public:
  virtual ~TDialogBackend() = default;
  virtual void Present(const TDialog& dialog) = 0;
  // A line of detail that goes with the dialog just shown.
  virtual void Note(const std::string& text) = 0;
  // Something the user should know of that does not stop the run.
  virtual void Warning(const std::string& text) = 0;
};

// Writes each dialog and each note to standard error as one line,
// "<program>: <text>", and each warning as "<program>: warning: <text>".
class TConsoleDialogBackend final : public TDialogBackend {
 public:
  void Present(const TDialog& dialog) override;
  void Note(const std::string& text) override;
  void Warning(const std::string& text) override;
};

// Keeps every dialog, note and warning, for tests.
class TRecordingDialogBackend final : public TDialogBackend {
 public:
  void Present(const TDialog& dialog) override { Dialogs.push_back(dialog); }
  void Note(const std::string& text) override { Notes.push_back(text); }
  void Warning(const std::string& text) override { Warnings.push_back(text); }
  std::vector<TDialog> Dialogs;
  std::vector<std::string> Notes;
  std::vector<std::string> Warnings;
};

// The backend in use; the console one until another is set. The caller keeps
// the backend alive while it is set.
void SetDialogBackend(TDialogBackend* backend);

// The program's file name as started (argv[0]); the plain message's caption is
// its name without folder or extension.
void SetProgramPath(const std::string& path);
std::string ProgramFileName();
std::string ApplicationTitle();

// Modal error/confirmation dialog, caption "Error" for mtError.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// Plain message with the application's title as caption.
void ShowMessage(const std::string& text);
// A line of detail for the reader of the dialog just shown: not a dialog
// itself, it never waits.
void ShowNote(const std::string& text);
// A warning: the run goes on as if nothing had been said. Not a dialog
// either, so it never waits, nor closes at once when termination is requested.
void ShowWarning(const std::string& text);

// The termination request only marks the application; see TApplication.
void RequestTermination();
bool TerminationRequested();
void ResetTermination();

}  // namespace widgets
