/*
 * Shows a run's error text in a modal dialog, and refuses by exception an output path that is the
 * same file as the map, so the caller's next steps are skipped.
 */
#include "app/run_checks.h"

#include "base/sysutils.h"
#include "widgets/dialogs.h"
#include "base/errors.h"

namespace umain {

void ShowRunError(const std::string& text) {
  widgets::MessageDlg(text, widgets::mtError, widgets::Buttons(widgets::mbOK));
}

void RefuseOutputOverMap(const std::string& mapPath, const std::string& outputPath) {
  if (base::SameFile(mapPath, outputPath))
    throw base::Exception("Output file \"" + outputPath + "\" is the map file \"" + mapPath +
                             "\"; the map file is left as it is and no picture is written");
}

}  // namespace umain
