#pragma once

#include "widgets/forms.h"

// The form holds pointers to its components alone; their classes are
// declared where they are used.
namespace imaging {
class TImageList;
}
namespace widgets {
class TTimer;
}

// Unit umain: the program's one form, its timer handler and the runs.
namespace umain {

class TfrmKelvane : public widgets::TForm {
 public:
  TfrmKelvane();

  imaging::TImageList* ilMiniMapTiles = nullptr;
  imaging::TImageList* ilTiles0 = nullptr;
  imaging::TImageList* ilTiles1 = nullptr;
  imaging::TImageList* ilTiles2 = nullptr;
  imaging::TImageList* ilTiles3 = nullptr;
  imaging::TImageList* ilTrees = nullptr;
  widgets::TTimer* tmrFirstRun = nullptr;

  void tmrFirstRunTimer(base::TComponent& Sender);
};

// The program-wide form reference, set when the form is created.
extern TfrmKelvane* frmKelvane;

// The work the handler does; each program names its own.
using TRun = void (*)();
void KelvaneRun();
void SorbenilRun();

// The program: initialise the application, create the form, run the loop.
// Ends the process with status 0 once the picture is written, 1 otherwise.
[[noreturn]] void ProgramMain(int argc, char** argv, TRun run);

// The run ProgramMain installed; tests set it directly.
void SetRun(TRun run);

}  // namespace umain
