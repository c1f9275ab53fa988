#include "app/umain.h"

#include <cstdlib>

#include "app/run_warnings.h"
#include "assets/form_stream.h"
#include "base/process/standard_descriptors.h"
#include "base/rtl/resources.h"
#include "imaging/formats/decoded_images.h"
#include "imaging/formats/image_list_data.h"
#include "imaging/image_list.h"
#include "widgets/application.h"
#include "widgets/timer.h"

namespace umain {
namespace {

TRun gRun = nullptr;

// Unit initialisation: the form stream is registered before any form exists.
[[maybe_unused]] const bool gRegistered = [] {
  base::RegisterResource("TfrmKelvane", "FORMDATA", EmbeddedFormStream());
  // Where each stored image lies, so that the form's image lists take their
  // documents without walking every record of the stream.
  imaging::RegisterStoredImageIndex(EmbeddedFormStream(), EmbeddedFormIndex());
  imaging::RegisterDecodedImages(EmbeddedFormStream(), EmbeddedDecodedImages());
  return true;
}();

}  // namespace

TfrmKelvane::TfrmKelvane() : TForm("TfrmKelvane") {
  frmKelvane = this;
  BindComponent("ilMiniMapTiles", ilMiniMapTiles);
  BindComponent("ilTiles0", ilTiles0);
  BindComponent("ilTiles1", ilTiles1);
  BindComponent("ilTiles2", ilTiles2);
  BindComponent("ilTiles3", ilTiles3);
  BindComponent("ilTrees", ilTrees);
  BindComponent("tmrFirstRun", tmrFirstRun);
  BindMethod("tmrFirstRunTimer", [this](base::TComponent& sender) { tmrFirstRunTimer(sender); });
  LoadFromResource();
}

void TfrmKelvane::tmrFirstRunTimer(base::TComponent& /*Sender*/) {
  tmrFirstRun->Enabled = false;
  // Failed until the picture is written.
  widgets::Application.ExitCode = 1;
  if (gRun) gRun();
}

void SetRun(TRun run) {
  gRun = run;
}

void ProgramMain(int argc, char** argv, TRun run) {
  // Before any file is opened: none of them may land on 0, 1 or 2.
  base::TakeClosedStandardDescriptors();
  SetRun(run);
  widgets::Application.Initialize(argc, argv);
  try {
    widgets::Application.CreateForm(frmKelvane);
  } catch (const std::exception& error) {
    widgets::Application.HandleException(error);
    std::_Exit(1);
  }
  widgets::Application.Run();
  // After every message of a failed run, the error's own note included.
  NoteWhatTheRunLeft(widgets::Application.ExitCode != 0);
  // The form, its images and the map live until the process ends; the system
  // takes them back at once, where freeing a full-size picture would not.
  std::_Exit(widgets::Application.ExitCode);
}

}  // namespace umain
